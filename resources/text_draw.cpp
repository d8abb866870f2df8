#include "resources/text.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/text.h"
#include "base/threads.h"
#include "render/bitmap.h"
#include "render/colour.h"
#include "render/draw_2d.h"
#include "render/drawing_state.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/text_layout.h"

namespace {

TextSettings settings = {0.0f, 0, 1.0f, 1.0f, 0.0f};

// Each thread formats into its own buffer, so a worker measuring text never overwrites the text
// the main thread is drawing.
thread_local char format_buffer[TEXT_FORMAT_BUFFER];
thread_local std::vector<unsigned> code_buffer;

// Text longer than the buffer is cut; for a UTF-8 font a character the cut split is left out, so
// that the rest still decodes.
const char* Format(const Font* font, const char* format, va_list arguments) {
  int length = vsnprintf(format_buffer, sizeof format_buffer, format, arguments);
  if (font->utf8 && length >= static_cast<int>(sizeof format_buffer))
    format_buffer[OVI_Utf8CutLength(format_buffer, sizeof format_buffer - 1)] = 0;
  return format_buffer;
}

// Texts whose conversion failed, each reported once: text drawn every frame fails every frame.
// Guarded by the "PRINT" mutex; forgotten wholesale when it grows large.
std::unordered_set<std::string> unconvertible;
enum { UNCONVERTIBLE_REMEMBERED = 1024 };

void ReportUnconvertible(const char* text) {
  {
    MutexGuard lock(MUTEX_PRINT);
    if (unconvertible.size() >= UNCONVERTIBLE_REMEMBERED) unconvertible.clear();
    if (!unconvertible.insert(text).second) return;
  }
  OV_LogLevel(LOG_ERROR, "error converting %s\n", text);
}

float DrawScale(const Font* font) { return font->draw_scale > 0.0f ? font->draw_scale : 1.0f; }

LayoutRules Rules(const Font* font, bool drawing) {
  LayoutRules rules = {};
  rules.utf8 = font->utf8;
  // Drawing Latin-1 and measuring UTF-8 keep one line fewer.
  rules.line_limit = (drawing != font->utf8) ? 1023 : 1024;
  rules.warn_scale = !font->utf8 && core.developer_mode;
  return rules;
}

// Where a point of the text lands: untransformed it is the point itself; transformed it is scaled
// by (sx, sy) and turned by the text angle about the origin.
struct Placement {
  bool transformed;
  float ox, oy, sx, sy, c, s;
  void Decide(float angle) {
    transformed = angle != 0.0f || fabsf(sx - 1.0f) > 0.0001f || fabsf(sy - 1.0f) > 0.0001f;
    c = cosf(angle);
    s = sinf(angle);
  }
  void Map(float px, float py, float* x, float* y) const {
    if (!transformed) {
      *x = px;
      *y = py;
      return;
    }
    float dx = sx * (px - ox), dy = sy * (py - oy);
    *x = ox + c * dx - s * dy;
    *y = oy + s * dx + c * dy;
  }
};

// The glyph quads of a run of characters (the items up to the next tag or the end of the line),
// written straight into the batch; the colour, alpha, depth and placement stay the same for the
// whole run. The pen kerns each glyph at the last glyph drawn. Returns the item after the run.
// Instantiated for untransformed text, the usual case, and for transformed text.
template <bool transformed>
size_t DrawGlyphRun(const Font* font, const TextItem* items, size_t i, size_t end, const Placement& place,
                    float line_y, float* pen, int* previous_glyph) {
  Bitmap* atlas = font->atlas;
  const Glyph* glyphs = font->glyphs;  // the layout added every glyph the text needs
  bool visible = OVI_Alpha() > 0.0f && OVI_BitmapDrawable(atlas);
  float z = OVI_2DDepth();
  unsigned colour = OVI_PackedColour();
  float pen_x = *pen;
  int previous = *previous_glyph;
  for (; i < end && items[i].glyph != TEXT_ITEM_TAG; ++i) {
    int index = items[i].glyph;
    if (index < 0) continue;  // a character the font has no glyph for
    const Glyph& glyph = glyphs[index];
    pen_x += OVI_TextKerning(glyph, previous);
    previous = index;
    if (visible && glyph.pixels && glyph.placed && glyph.width > 0 && glyph.height > 0) {
      float x0 = pen_x + glyph.x_offset, y0 = line_y + glyph.y_offset;
      float x1 = x0 + glyph.width, y1 = y0 + glyph.height;
      float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
      if (transformed)
        for (int k = 0; k < 4; ++k) place.Map(xs[k], ys[k], &xs[k], &ys[k]);
      if (OV_Vertex* q = OVI_BeginQuad(atlas)) {
        q[0] = OV_Vertex{xs[0], ys[0], z, colour, glyph.left, glyph.top};
        q[1] = OV_Vertex{xs[1], ys[1], z, colour, glyph.right, glyph.top};
        q[2] = OV_Vertex{xs[2], ys[2], z, colour, glyph.left, glyph.bottom};
        q[3] = OV_Vertex{xs[3], ys[3], z, colour, glyph.right, glyph.bottom};
        OVI_CommitQuad();
      }
    }
    pen_x += glyph.advance;
  }
  *pen = pen_x;
  *previous_glyph = previous;
  return i;
}

void SelectTagShader(const MarkupTag& tag) {
  if (!tag.has_shader || !service_table.shaders) return;
  service_table.shaders->SetShader(tag.default_shader ? nullptr : service_table.shaders->GetShader(tag.shader));
}

void SetColour(const Rgba& colour) {
  if (!colour.valid) return;
  service_table.OV_SetColor(&colour.red, &colour.green, &colour.blue);
  if (colour.has_alpha) service_table.OV_SetAlpha(&colour.alpha);
}

// The image tag's vertical centre uses the letter a of the font, found by code (0 when it has none).
void LetterA(Font* font, int* height, int* y_offset) {
  int index = OVI_GlyphIndex(font, 'a');
  *height = index >= 0 ? font->glyphs[index].height : 0;
  *y_offset = index >= 0 ? font->glyphs[index].y_offset : 0;
}

// Draws an inline image at the pen; returns its advance in font units (0 when not found).
float DrawImageTag(Font* font, const MarkupTag& tag, float pen_x, float line_y, const Placement& place,
                   float text_angle, TextImages* images) {
  if (!tag.has_source) return 0.0f;
  Shader* shader_before = drawing.shader;
  SelectTagShader(tag);
  Bitmap* bitmap = images->Get(tag.source);
  float advance = 0.0f;
  if (bitmap && OVI_BitmapDrawable(bitmap)) {
    OV_Color colour_before;
    OV_GetColor(&colour_before);
    float alpha_before = OV_GetAlpha();
    SetColour(tag.colour);
    float d = DrawScale(font);
    float k = tag.scale / d;
    int h97, y97;
    LetterA(font, &h97, &y97);
    float v = static_cast<float>(OVI_TextUnits((h97 - y97) / 2 + 3.0f / d + y97 + tag.offset));
    float cx = pen_x + bitmap->width * k / 2, cy = line_y + v;
    if (place.transformed) {
      float x, y, angle = tag.angle + text_angle, scale = std::min(place.sx, place.sy) * k;
      place.Map(cx, cy, &x, &y);
      OV_DrawBitmapTransformed(bitmap, &x, &y, &angle, &scale);
    } else {
      OV_DrawBitmapTransformed(bitmap, &cx, &cy, &tag.angle, &k);
    }
    advance = bitmap->width * k;
    service_table.OV_SetColor(&colour_before.r, &colour_before.g, &colour_before.b);
    service_table.OV_SetAlpha(&alpha_before);
  }
  if (tag.has_shader && service_table.shaders) service_table.shaders->SetShader(shader_before);
  return advance;
}

// Acts on a tag while drawing a line: the pen and the previous glyph move past an image, the
// placement changes with the obsolete scale tag. Kept out of the glyph loop.
__attribute__((noinline)) void DrawTag(Font* font, const unsigned* text, const TextTagItem& read, float line_y,
                                       float* pen_x, int* previous, Placement* place, TextImages* images) {
  MarkupTag tag;
  OVI_ParseMarkupTag(text, read.begin, read.end, font->utf8, &tag);
  switch (tag.kind) {
    case TAG_SHADER:
      SelectTagShader(tag);
      break;
    case TAG_IMAGE: {
      float advance = DrawImageTag(font, tag, *pen_x, line_y, *place, settings.angle, images);
      if (advance > 0.0f) {
        *pen_x += advance;
        *previous = -1;
      }
      break;
    }
    case TAG_SCALE:
      if (font->utf8) {
        if (core.developer_mode) OV_Report(LOG_WARNING, "|scale=x| tag is deprecated. Remove all references to it.");
      } else if (tag.scale_value > 0.0f) {
        float d = DrawScale(font);
        place->sx = tag.scale_value * d * settings.scale_x;
        place->sy = tag.scale_value * d * settings.scale_y;
        place->Decide(settings.angle);
      }
      break;
    case TAG_COLOUR:
      SetColour(tag.tag_colour);
      break;
  }
}

// Each thread lays out into its own record, kept for its next text.
thread_local TextLayout draw_layout;

float Draw(Font* font, float x, float y, const std::vector<unsigned>& codes) {
  const unsigned* text = codes.data();
  size_t length = codes.size();
  float d = DrawScale(font);
  Placement place;
  place.ox = x;
  place.oy = font->utf8 ? y : y - 2.0f * settings.scale_y;
  place.sx = d * settings.scale_x;
  place.sy = d * settings.scale_y;
  place.Decide(settings.angle);
  LayoutRules rules = Rules(font, true);
  TextImages images;  // held until the text is drawn
  rules.images = &images;
  TextLayout& layout = draw_layout;
  OVI_LayOut(font, text, length, OVI_TextUnits(settings.wrap_width / (d * settings.scale_x)), rules, &layout);
  // Glyphs added from the TrueType font during layout are in the atlas before anything is drawn.
  if (OV_IsMainThread() && OVI_FontAtlasQueued(font)) OV_RecreateFontAtlas(font);

  float step = font->line_height / d;
  float line_y = place.oy;
  int count = static_cast<int>(layout.lines.size());
  if (settings.flags & TEXT_FLAG_BOTTOM) line_y -= count * step;
  else if (settings.flags & TEXT_FLAG_MIDDLE) line_y -= OVI_TextUnits(count * step * 0.5f);
  const TextItem* items = layout.items.data();
  int widest = 0;
  for (const TextLine& line : layout.lines) {
    widest = std::max(widest, line.width);
    float pen_x = place.ox;
    if (settings.flags & TEXT_FLAG_RIGHT) pen_x -= line.width;
    else if (settings.flags & TEXT_FLAG_CENTRE) pen_x -= line.width * 0.5f;
    // The glyphs found by the layout, in order; the pen kerns each at the last glyph drawn.
    int previous = -1;
    size_t i = line.first_item;
    while (i < line.end_item) {
      if (items[i].glyph == TEXT_ITEM_TAG) {
        DrawTag(font, text, layout.tags[items[i].code], line_y, &pen_x, &previous, &place, &images);
        ++i;
        continue;
      }
      i = place.transformed ? DrawGlyphRun<true>(font, items, i, line.end_item, place, line_y, &pen_x, &previous)
                            : DrawGlyphRun<false>(font, items, i, line.end_item, place, line_y, &pen_x, &previous);
    }
    line_y += step;
  }
  return widest * d * settings.scale_x;
}

TextSize Measure(Font* font, const char* format, va_list arguments) {
  TextSize none = {0.0f, 0.0f};
  if (!font || font->size == 0 || !format) return none;
  const char* text = Format(font, format, arguments);
  if (!*text || !OVI_TextCodes(font, text, &code_buffer)) return none;
  MutexGuard lock(MUTEX_GET_FONT);
  LayoutRules rules = Rules(font, false);
  TextImages images;  // held until the text is measured
  rules.images = &images;
  return OVI_MeasureText(font, code_buffer.data(), code_buffer.size(), settings.wrap_width, settings.scale_x,
                         settings.scale_y, rules);
}

}  // namespace

bool OVI_TextCodes(const Font* font, const char* text, std::vector<unsigned>* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t length = strlen(text);
  out->resize(length);  // at most one code per byte
  unsigned* codes = out->data();
  if (!font->utf8) {
    for (size_t i = 0; i < length; ++i) codes[i] = p[i];
    return true;
  }
  size_t count = 0;
  while (*p) {
    if (*p < 0x80) {  // ASCII, the usual case, without the call
      codes[count++] = *p++;
      continue;
    }
    unsigned code;
    if (!OVI_DecodeUtf8(&p, &code)) {
      ReportUnconvertible(text);
      out->clear();
      return false;
    }
    codes[count++] = code;
  }
  out->resize(count);
  return true;
}

TextSettings OVI_GetTextSettings() { return settings; }
void OVI_SetTextSettings(const TextSettings& s) { settings = s; }
void OVI_ResetTextSettings() { settings = TextSettings{0.0f, 0, 1.0f, 1.0f, 0.0f}; }

void OV_CALL OV_SetTextFlags(int flags) { settings.flags = flags; }

void OV_CALL OV_SetTextWrapWidth(const float* width) {
  if (!width) return;
  settings.wrap_width = *width < 0.1f ? 64000.0f : *width;
}

void OV_CALL OV_SetTextScale(const float* x, const float* y, const float* angle) {
  if (x) settings.scale_x = *x < 0.000001f ? 0.000001f : *x;
  if (y) settings.scale_y = *y < 0.000001f ? 0.000001f : *y;
  if (angle) settings.angle = *angle;
}

float OV_CALL OV_DrawText(Font* font, const float* x, const float* y, const char* format, ...) {
  if (!font || font->size < 1 || !format || !x || !y) return 0.0f;
  va_list arguments;
  va_start(arguments, format);
  const char* text = Format(font, format, arguments);
  va_end(arguments);
  if (!*text || !OVI_TextCodes(font, text, &code_buffer)) return 0.0f;
  MutexGuard lock(MUTEX_GET_FONT);
  return Draw(font, *x, *y, code_buffer);
}

void OV_CALL OV_GetTextSize(Font* font, float* width, float* height, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TextSize size = Measure(font, format, arguments);
  va_end(arguments);
  if (width) *width = size.width;
  if (height) *height = size.height;
}

float OV_CALL OV_GetTextWidth(Font* font, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TextSize size = Measure(font, format, arguments);
  va_end(arguments);
  return size.width;
}

float OV_CALL OV_GetTextHeight(Font* font, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TextSize size = Measure(font, format, arguments);
  va_end(arguments);
  return size.height;
}

void OVI_FillTextSlots(EngineServices* table) {
  table->OV_GetFont = OV_GetFont;
  table->OV_LoadFont = OV_LoadFont;
  table->OV_RecreateFontAtlas = OV_RecreateFontAtlas;
  table->OV_ReleaseFont = OV_ReleaseFont;
  table->OV_SaveFont = OV_SaveFont;
  table->OV_SetTextFlags = OV_SetTextFlags;
  table->OV_SetTextWrapWidth = OV_SetTextWrapWidth;
  table->OV_SetTextScale = OV_SetTextScale;
  table->OV_DrawText = OV_DrawText;
  table->OV_GetTextSize = OV_GetTextSize;
  table->OV_GetTextWidth = OV_GetTextWidth;
  table->OV_GetTextHeight = OV_GetTextHeight;
}
