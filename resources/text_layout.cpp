#include "resources/text_layout.h"

#include <algorithm>

#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "render/bitmap.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"

namespace {

bool Separator(unsigned c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

float DrawScale(const Font* font) { return font->draw_scale > 0.0f ? font->draw_scale : 1.0f; }

// The advance of a character plus its kerning at the previous glyph; the glyph's index goes to
// *index (-1 when the font has no glyph for it).
int Advance(Font* font, unsigned code, int previous, int* index) {
  Glyph* glyph = OVI_FindGlyphHeld(font, static_cast<int>(code));
  if (!glyph) {
    *index = -1;
    return 0;
  }
  *index = static_cast<int>(glyph - font->glyphs);
  return glyph->advance + OVI_Kerning(glyph, previous);
}

int ImageWidth(const MarkupTag& tag, const LayoutRules& rules) {
  if (!tag.has_source) return -1;
  if (rules.image_width) return rules.image_width(tag.source);
  return rules.images ? rules.images->Width(tag.source) : OVI_MarkupImageWidth(tag.source);
}

}  // namespace

int OVI_TextUnits(float value) {
  const float limit = 1.0e9f;
  if (!(value == value)) return 0;
  return static_cast<int>(value < -limit ? -limit : value > limit ? limit : value);
}

TextImages::~TextImages() {
  for (auto& held : held_)
    if (held.second) OV_ReleaseBitmap(held.second);
}

Bitmap* TextImages::Get(const char* source) {
  for (auto& held : held_)
    if (held.first == source) return held.second;
  held_.emplace_back(source, OV_LoadBitmap(source, CACHE_TEXTURE));
  return held_.back().second;
}

int TextImages::Width(const char* source) {
  Bitmap* bitmap = Get(source);
  if (!bitmap) return -1;
  return bitmap->state == BITMAP_STATE_DONE && (bitmap->pixels || bitmap->hardware.has_texture) ? bitmap->width : -1;
}

int OVI_MarkupImageWidth(const char* source) {
  Bitmap* bitmap = OV_LoadBitmap(source, CACHE_TEXTURE);
  if (!bitmap) return -1;
  int width = bitmap->state == BITMAP_STATE_DONE && (bitmap->pixels || bitmap->hardware.has_texture) ? bitmap->width : -1;
  OV_ReleaseBitmap(bitmap);
  return width;
}

namespace {

// The width of the word at position; the caller holds the font mutex.
int MeasureWordHeld(Font* font, const unsigned* text, size_t length, size_t position, const LayoutRules& rules) {
  float width = 0;
  int previous = -1;
  float d = DrawScale(font);
  while (position < length && !Separator(text[position])) {
    MarkupToken token = OVI_NextMarkupToken(text, length, position);
    position = token.next;
    if (!token.is_tag) {
      int index;
      width += Advance(font, token.code, previous, &index);
      previous = index;
      continue;
    }
    MarkupTag tag;
    OVI_ParseMarkupTag(text, token.tag_begin, token.tag_end, rules.utf8, &tag);
    if (tag.kind != TAG_IMAGE) continue;
    int image = ImageWidth(tag, rules);
    if (image > 0) width += image * tag.scale / d;
  }
  return OVI_TextUnits(width);
}

}  // namespace

int OVI_MeasureWord(Font* font, const unsigned* text, size_t length, size_t position, const LayoutRules& rules) {
  MutexGuard lock(MUTEX_GET_FONT);
  return MeasureWordHeld(font, text, length, position, rules);
}

std::vector<TextLine> OVI_LayOutText(Font* font, const unsigned* text, size_t length, int wrap_width,
                                     const LayoutRules& rules) {
  MutexGuard lock(MUTEX_GET_FONT);  // glyphs found here may be added from the TrueType font
  std::vector<TextLine> lines;
  float d = DrawScale(font);
  int space = 0;
  if (Glyph* glyph = OVI_FindGlyphHeld(font, ' ')) space = glyph->advance;
  int limit = rules.line_limit > 0 ? rules.line_limit : 1;
  int width = 0, previous = -1;
  size_t begin = 0, position = 0;
  while (position < length) {
    unsigned c = text[position];
    if (Separator(c)) {
      int word = MeasureWordHeld(font, text, length, position + 1, rules);
      if (c == '\n' || width + word + space >= wrap_width) {
        lines.push_back(TextLine{begin, position, width});
        begin = ++position;
        width = 0;
        previous = -1;
        if (static_cast<int>(lines.size()) >= limit) return lines;
        continue;
      }
    }
    MarkupToken token = OVI_NextMarkupToken(text, length, position);
    position = token.next;
    if (!token.is_tag) {
      int index;
      width += Advance(font, token.code, previous, &index);
      previous = index;
      continue;
    }
    MarkupTag tag;
    OVI_ParseMarkupTag(text, token.tag_begin, token.tag_end, rules.utf8, &tag);
    if (tag.kind == TAG_IMAGE) {
      int image = ImageWidth(tag, rules);
      if (image > 0) {
        width = OVI_TextUnits(width + image * tag.scale / d);
        previous = -1;
      }
    } else if (tag.kind == TAG_SCALE) {
      if (rules.warn_scale) OV_Report(LOG_WARNING, "|scale=x| tag is deprecated. Remove all references to it.");
      if (tag.scale_value > 0.0f) wrap_width = OVI_TextUnits(wrap_width / tag.scale_value);
    }
  }
  lines.push_back(TextLine{begin, length, width});
  return lines;
}

TextSize OVI_MeasureText(Font* font, const unsigned* text, size_t length, float wrap_width, float scale_x,
                         float scale_y, const LayoutRules& rules) {
  TextSize size = {0.0f, 0.0f};
  if (!font || font->size == 0 || !text || length == 0) return size;
  float d = DrawScale(font);
  std::vector<TextLine> lines = OVI_LayOutText(font, text, length, OVI_TextUnits(wrap_width / d), rules);
  int widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, line.width);
  size.width = widest * d * scale_x;
  size.height = ((static_cast<int>(lines.size()) - 1) * font->line_height + std::max(font->line_height, font->size)) *
                scale_y;
  return size;
}
