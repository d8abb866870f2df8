// Fuzzes the markup reader and line layout: any text, bars and tags included, is split into
// characters and tags inside its bounds and laid out into lines that cover it in order.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "resources/fonts.h"
#include "resources/text_layout.h"
#include "resources/text_markup.h"

namespace {

int ImageWidth(const char* source) { return source[0] ? static_cast<int>(strlen(source)) : -1; }

// A Latin-1 font of 256 glyphs: advance = code % 13, no images.
Font& TestFont() {
  static Font font;
  if (!font.glyphs) {
    font.glyphs = static_cast<Glyph*>(calloc(256, sizeof(Glyph)));
    font.glyph_count = 256;
    for (int i = 0; i < 256; ++i) font.glyphs[i].code = i, font.glyphs[i].advance = static_cast<short>(i % 13);
    font.size = font.line_height = 12;
    font.draw_scale = 1.0f;
  }
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<unsigned> text(data + 1, data + size);
  for (size_t p = 0; p < text.size();) {
    MarkupToken token = OVI_NextMarkupToken(text.data(), text.size(), p);
    if (token.next <= p || token.next > text.size()) __builtin_trap();
    if (token.is_tag) {
      if (token.tag_begin > token.tag_end || token.tag_end > text.size()) __builtin_trap();
      MarkupTag tag;
      OVI_ParseMarkupTag(text.data(), token.tag_begin, token.tag_end, data[0] & 1, &tag);
      if (strlen(tag.source) >= TAG_VALUE_SIZE || strlen(tag.shader) >= TAG_VALUE_SIZE) __builtin_trap();
    }
    p = token.next;
  }
  LayoutRules rules = {};
  rules.line_limit = 1024;
  rules.image_width = ImageWidth;
  std::vector<TextLine> lines = OVI_LayOutText(&TestFont(), text.data(), text.size(), data[0] * 4, rules);
  size_t previous_end = 0;
  for (const TextLine& line : lines) {
    if (line.begin < previous_end || line.end < line.begin || line.end > text.size()) __builtin_trap();
    previous_end = line.end;
  }
  return 0;
}
