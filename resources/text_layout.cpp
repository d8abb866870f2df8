#include "resources/text_layout.h"

#include <stdint.h>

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

// Reads the text's tokens into the layout's items, one at a time: characters with their glyphs,
// tags read into TextTagItem records. The caller holds the font mutex.
class TokenReader {
 public:
  TokenReader(Font* font, const unsigned* text, size_t length, const LayoutRules& rules, TextLayout* layout)
      : font_(font), text_(text), length_(length), rules_(rules), layout_(layout) {}

  // The next token; false at the end of the text.
  bool Read() {
    if (position_ >= length_) return false;
    unsigned c = text_[position_];
    if (c == '|' && !(position_ + 1 < length_ && text_[position_ + 1] == '|')) {
      ReadTag();
      return true;
    }
    TextItem item;
    item.position = position_;
    position_ += c == '|' ? 2 : 1;  // "||" is one literal bar
    item.glyph = Separator(c) ? TEXT_ITEM_SEPARATOR : GlyphIndex(c);
    item.code = c;
    layout_->items.push_back(item);
    return true;
  }

  // The tokens up to the next separator (or the end of the text): the word that follows one.
  void ReadWord() {
    while (position_ < length_ && !Separator(text_[position_])) Read();
  }

  // A character's glyph index (-1 when the font has none). The font is asked once per code of the
  // text below 256 (a UTF-8 font may add the character then); the answer is kept for the rest.
  int GlyphIndex(unsigned code) {
    if (code >= 256) return FontGlyphIndex(code);
    uint64_t bit = uint64_t(1) << (code & 63);
    if (known_[code >> 6] & bit) return low_[code];
    known_[code >> 6] |= bit;
    return low_[code] = FontGlyphIndex(code);
  }

 private:
  int FontGlyphIndex(unsigned code) {
    Glyph* glyph = OVI_FindGlyphHeld(font_, static_cast<int>(code));
    return glyph ? static_cast<int>(glyph - font_->glyphs) : -1;
  }

  void ReadTag() {
    MarkupToken token = OVI_NextMarkupToken(text_, length_, position_);
    TextItem item;
    item.position = position_;
    position_ = token.next;
    MarkupTag tag;
    OVI_ParseMarkupTag(text_, token.tag_begin, token.tag_end, rules_.utf8, &tag);
    TextTagItem read = {tag.kind, token.tag_begin, token.tag_end, -1, tag.scale, tag.scale_value};
    if (tag.kind == TAG_IMAGE) read.image_width = ImageWidth(tag, rules_);
    item.glyph = TEXT_ITEM_TAG;
    item.code = static_cast<unsigned>(layout_->tags.size());
    layout_->tags.push_back(read);
    layout_->items.push_back(item);
  }

  Font* font_;
  const unsigned* text_;
  size_t length_;
  const LayoutRules& rules_;
  TextLayout* layout_;
  size_t position_ = 0;
  uint64_t known_[4] = {};  // codes below 256 already looked up, and their glyph indices
  int low_[256];
};

// The width of the word in items [begin, end): its characters' advances with their kerning inside
// the word, and its images; font units. The sum is taken in floats, as an image's width has a
// fraction.
int FloatWordWidth(const Font* font, const TextLayout& layout, size_t begin, size_t end, float d) {
  float width = 0;
  int previous = -1;
  for (size_t i = begin; i < end; ++i) {
    const TextItem& item = layout.items[i];
    if (item.glyph == TEXT_ITEM_TAG) {
      const TextTagItem& tag = layout.tags[item.code];
      if (tag.kind == TAG_IMAGE && tag.image_width > 0) width += tag.image_width * tag.scale / d;
      continue;
    }
    if (item.glyph >= 0) {
      const Glyph& glyph = font->glyphs[item.glyph];
      width += glyph.advance + OVI_TextKerning(glyph, previous);
    }
    previous = item.glyph;
  }
  return OVI_TextUnits(width);
}

// A word as measured at the separator before it.
struct Word {
  int width;  // font units
  // Nothing in the word but characters and tags that leave the layout alone (colours, shaders),
  // and its width exact in integers: a line that takes the word adds its width, corrected by the
  // kerning of its first character at the line's previous one, without walking it again.
  bool plain;
  bool has_character;
  int first_glyph;  // the glyph of its first character (-1 when the font has none)
  int last_glyph;   // the previous glyph after it
};

// The word in items [begin, end), summed in integers while that gives the float sum's result:
// without images, and with partial sums within 2^24, where every float sum of the integers is exact.
Word MeasureWord(const Font* font, const TextLayout& layout, size_t begin, size_t end, float d) {
  const int exact = 1 << 24;
  Word word = {0, true, false, -1, -1};
  for (size_t i = begin; i < end; ++i) {
    const TextItem& item = layout.items[i];
    if (item.glyph == TEXT_ITEM_TAG) {
      const TextTagItem& tag = layout.tags[item.code];
      if (tag.kind == TAG_IMAGE && tag.image_width > 0) {
        word.width = FloatWordWidth(font, layout, begin, end, d);
        word.plain = false;
        return word;
      }
      if (tag.kind == TAG_IMAGE || tag.kind == TAG_SCALE) word.plain = false;
      continue;
    }
    if (!word.has_character) {
      word.has_character = true;
      word.first_glyph = item.glyph;
    }
    if (item.glyph >= 0) {
      const Glyph& glyph = font->glyphs[item.glyph];
      word.width += glyph.advance + OVI_TextKerning(glyph, word.last_glyph);
      if (word.width > exact || word.width < -exact) {
        word.width = FloatWordWidth(font, layout, begin, end, d);
        word.plain = false;
        return word;
      }
    }
    word.last_glyph = item.glyph;
  }
  return word;
}

}  // namespace

void OVI_LayOut(Font* font, const unsigned* text, size_t length, int wrap_width, const LayoutRules& rules,
                TextLayout* layout) {
  MutexGuard lock(MUTEX_GET_FONT);  // glyphs found here may be added from the TrueType font
  layout->items.clear();
  layout->tags.clear();
  layout->lines.clear();
  std::vector<TextItem>& items = layout->items;
  std::vector<TextLine>& lines = layout->lines;
  TokenReader reader(font, text, length, rules, layout);
  float d = DrawScale(font);
  int space = 0;
  if (Glyph* glyph = OVI_FindGlyphHeld(font, ' ')) space = glyph->advance;
  size_t limit = static_cast<size_t>(rules.line_limit > 0 ? rules.line_limit : 1);
  int width = 0, previous = -1;
  size_t begin = 0, first_item = 0;
  for (size_t i = 0; i < items.size() || reader.Read(); ++i) {
    TextItem item = items[i];  // a copy: reading the next word may move the items
    bool tag = item.glyph == TEXT_ITEM_TAG;
    if (item.glyph == TEXT_ITEM_SEPARATOR) {
      // The word after the separator, read and measured once; the items that follow are its.
      size_t word_begin = items.size();
      reader.ReadWord();
      size_t word_end = items.size();
      Word word = MeasureWord(font, *layout, word_begin, word_end, d);
      if (item.code == '\n' || width + word.width + space >= wrap_width) {
        lines.push_back(TextLine{begin, item.position, width, first_item, i});
        begin = item.position + 1;
        first_item = i + 1;
        width = 0;
        previous = -1;
        if (lines.size() >= limit) return;
        continue;
      }
      items[i].glyph = item.glyph = reader.GlyphIndex(item.code);  // it stays: a character of the line
      if (item.glyph >= 0) {
        const Glyph& glyph = font->glyphs[item.glyph];
        width += glyph.advance + OVI_TextKerning(glyph, previous);
      }
      previous = item.glyph;
      if (word.plain) {
        // The line takes the word as measured: in the line its first character kerns at the separator.
        if (word.has_character) {
          if (word.first_glyph >= 0) width += word.width + OVI_TextKerning(font->glyphs[word.first_glyph], previous);
          else width += word.width;
          previous = word.last_glyph;
        }
        i = word_end - 1;
      }
      continue;
    }
    if (!tag) {
      if (item.glyph >= 0) {
        const Glyph& glyph = font->glyphs[item.glyph];
        width += glyph.advance + OVI_TextKerning(glyph, previous);
      }
      previous = item.glyph;
      continue;
    }
    const TextTagItem& read = layout->tags[item.code];
    if (read.kind == TAG_IMAGE) {
      if (read.image_width > 0) {
        width = OVI_TextUnits(width + read.image_width * read.scale / d);
        previous = -1;
      }
    } else if (read.kind == TAG_SCALE) {
      if (rules.warn_scale) OV_Report(LOG_WARNING, "|scale=x| tag is deprecated. Remove all references to it.");
      if (read.scale_value > 0.0f) wrap_width = OVI_TextUnits(wrap_width / read.scale_value);
    }
  }
  lines.push_back(TextLine{begin, length, width, first_item, items.size()});
}

std::vector<TextLine> OVI_LayOutText(Font* font, const unsigned* text, size_t length, int wrap_width,
                                     const LayoutRules& rules) {
  TextLayout layout;
  OVI_LayOut(font, text, length, wrap_width, rules, &layout);
  return layout.lines;
}

TextSize OVI_MeasureText(Font* font, const unsigned* text, size_t length, float wrap_width, float scale_x,
                         float scale_y, const LayoutRules& rules) {
  TextSize size = {0.0f, 0.0f};
  if (!font || font->size == 0 || !text || length == 0) return size;
  float d = DrawScale(font);
  thread_local TextLayout layout;  // kept for the thread's next text
  OVI_LayOut(font, text, length, OVI_TextUnits(wrap_width / d), rules, &layout);
  int widest = 0;
  for (const TextLine& line : layout.lines) widest = std::max(widest, line.width);
  size.width = widest * d * scale_x;
  int lines = static_cast<int>(layout.lines.size());
  size.height = ((lines - 1) * font->line_height + std::max(font->line_height, font->size)) * scale_y;
  return size;
}
