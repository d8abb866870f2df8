// Fuzzes the ".mft" reader: whatever the bytes, it stays inside them, allocates no more than they
// could describe, and gives either a whole font (every kerning row there is one entry per glyph)
// or none.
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
  // What the font holds: its glyph records, rows and images. Each glyph entry takes at least 15
  // bytes of the file and every row and image byte was read from it, so a font holding far more
  // than its file is a reader that makes things up (zero-filled rows for glyphs without one).
  size_t held = static_cast<size_t>(font.glyph_count) * sizeof(Glyph);
  for (int i = 0; i < font.glyph_count; ++i) {
    const Glyph& g = font.glyphs[i];
    held += static_cast<size_t>(g.kerning_length) + (g.pixels ? static_cast<size_t>(g.width) * g.height * 4 : 0);
  }
  if (held > 8 * size + 256 * sizeof(Glyph) + 65536) __builtin_trap();
  for (int i = 0; i < font.glyph_count; ++i) {
    const Glyph& g = font.glyphs[i];
    if (g.kerning) {
      if (g.kerning_length != font.glyph_count) __builtin_trap();
      volatile signed char last = g.kerning[g.kerning_length - 1];
      (void)last;
    }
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
