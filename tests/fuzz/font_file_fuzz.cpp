// Fuzzes the ".mft" reader: whatever the bytes, it stays inside them, allocates no more than they
// could describe, and gives either a whole font (every kerning row one entry per glyph) or none.
// A font it reads is written again and must read back with the same glyph count.
#include <stdint.h>
#include <stdlib.h>

#include "resources/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Font font = {};
  if (!OVI_ReadFontData(&font, data, size, size & 1, nullptr)) {
    if (font.glyphs || font.glyph_count) __builtin_trap();
    return 0;
  }
  for (int i = 0; i < font.glyph_count; ++i) {
    const Glyph& g = font.glyphs[i];
    if (!g.kerning) __builtin_trap();
    volatile signed char last = g.kerning[font.glyph_count - 1];
    (void)last;
    if (g.pixels) {
      volatile unsigned char pixel = g.pixels[static_cast<size_t>(g.width) * g.height * 4 - 1];
      (void)pixel;
    }
  }
  std::vector<unsigned char> bytes = OVI_WriteFontData(&font, 0);
  Font back = {};
  if (!OVI_ReadFontData(&back, bytes.data(), bytes.size(), 0, nullptr) || back.glyph_count != font.glyph_count)
    __builtin_trap();
  OVI_FreeGlyphs(&font);
  OVI_FreeGlyphs(&back);
  return 0;
}
