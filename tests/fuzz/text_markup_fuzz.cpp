// Fuzzes the markup reader and line layout: any text, bars and tags included, is split into
// characters and tags inside its bounds and laid out into lines that cover it in order. The first
// byte chooses: bit 0 the UTF-8 fonts' tag rules; bit 1 the UTF-8 path, where the rest is text as
// a program hands it to a UTF-8 font (cut at the format buffer without splitting a character,
// then decoded; text that is not UTF-8 stops there), otherwise one code per byte as Latin-1.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "resources/fonts.h"
#include "resources/text.h"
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

// The codes of a UTF-8 text as the text operations read it; false when it is not UTF-8.
bool Utf8Codes(const uint8_t* data, size_t size, std::vector<unsigned>* codes) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, strlen(text.c_str()));  // a NUL ends a formatted text
  if (text.size() > TEXT_FORMAT_BUFFER - 1) text.resize(OVI_Utf8CutLength(text.c_str(), TEXT_FORMAT_BUFFER - 1));
  Font utf8 = {};
  utf8.utf8 = true;
  if (!OVI_TextCodes(&utf8, text.c_str(), codes)) return false;
  for (unsigned code : *codes)
    if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<unsigned> text;
  if (data[0] & 2) {
    if (!Utf8Codes(data + 1, size - 1, &text)) return 0;
  } else {
    text.assign(data + 1, data + size);
  }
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
  rules.utf8 = data[0] & 1;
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
