// The ".mft" font file: version 6 (read and written) and the older versions 1 to 5 (read). Every
// count and size is checked against the bytes that remain before anything is allocated, so a
// short or damaged file fails cleanly, and what a file makes the reader allocate stays in
// proportion to its size: a glyph without a kerning row keeps none (its entries read as 0). Multi-byte fields are little-endian and assembled byte by
// byte, which reads them the same on any host.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "resources/fonts.h"

namespace {

enum { MAGIC_BOUND = 16, ENCODING_BOUND = 16, OLD_GLYPHS = 256 };

class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - position_; }
  bool Skip(size_t n) {
    if (n > Remaining()) return false;
    position_ += n;
    return true;
  }
  // A zero-terminated text of at most bound bytes (terminator included).
  bool Text(size_t bound, std::string* out) {
    size_t limit = bound < Remaining() ? bound : Remaining();
    const void* zero = memchr(data_ + position_, 0, limit);
    if (!zero) {
      out->assign(reinterpret_cast<const char*>(data_ + position_), limit);
      return false;
    }
    size_t length = static_cast<const unsigned char*>(zero) - (data_ + position_);
    out->assign(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length + 1;
    return true;
  }
  bool U8(unsigned* out) {
    if (Remaining() < 1) return false;
    *out = data_[position_++];
    return true;
  }
  bool U16(unsigned* out) {
    if (Remaining() < 2) return false;
    *out = data_[position_] | data_[position_ + 1] << 8;
    position_ += 2;
    return true;
  }
  bool I16(short* out) {
    unsigned value;
    if (!U16(&value)) return false;
    *out = static_cast<short>(value);
    return true;
  }
  bool I32(int* out) {
    if (Remaining() < 4) return false;
    const unsigned char* p = data_ + position_;
    *out = static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24);
    position_ += 4;
    return true;
  }
  // n bytes copied into fresh memory; null when they are not all there.
  unsigned char* Copy(size_t n) {
    if (n > Remaining()) return nullptr;
    unsigned char* copy = static_cast<unsigned char*>(malloc(n ? n : 1));
    if (copy) memcpy(copy, data_ + position_, n);
    position_ += n;
    return copy;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t position_ = 0;
};

void SwapRedBlue(unsigned char* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned char t = pixels[i * 4];
    pixels[i * 4] = pixels[i * 4 + 2];
    pixels[i * 4 + 2] = t;
  }
}

// The image of one glyph: width and height already read; the pixels when both are above 0.
bool ReadImage(Reader& in, Glyph* g, bool swap) {
  if (g->width <= 0 || g->height <= 0) return true;
  size_t bytes = static_cast<size_t>(g->width) * g->height * 4;
  if (bytes > in.Remaining()) return false;
  g->pixels = in.Copy(bytes);
  if (!g->pixels) return false;
  if (swap) SwapRedBlue(g->pixels, bytes / 4);
  return true;
}

bool ReadVersion6(Reader& in, Font* font, bool swap) {
  int count;
  if (!in.I32(&count) || count < 0) return false;
  // The smallest entry is 15 bytes: a count that the remaining bytes cannot hold is a lie.
  if (static_cast<size_t>(count) > in.Remaining() / 15) return false;
  font->glyphs = static_cast<Glyph*>(calloc(count > 0 ? count : 1, sizeof(Glyph)));
  if (!font->glyphs) return false;
  font->glyph_count = count;
  for (int i = 0; i < count; ++i) {
    Glyph* g = &font->glyphs[i];
    unsigned has_kerning, w, h;
    if (!in.I32(&g->code) || !in.I16(&g->y_offset) || !in.I16(&g->x_offset) || !in.I16(&g->advance) ||
        !in.U8(&has_kerning))
      return false;
    if (has_kerning > 1) return false;
    if (has_kerning) {
      g->kerning = reinterpret_cast<signed char*>(in.Copy(static_cast<size_t>(count)));
      if (!g->kerning) return false;
      g->kerning_length = count;
    }
    if (!in.U16(&w) || !in.U16(&h)) return false;
    g->width = static_cast<int>(w);
    g->height = static_cast<int>(h);
    if (!ReadImage(in, g, swap)) return false;
  }
  return true;
}

bool ReadOldVersion(Reader& in, Font* font, int version, bool swap) {
  if (!in.Skip(256)) return false;
  font->glyphs = static_cast<Glyph*>(calloc(OLD_GLYPHS, sizeof(Glyph)));
  if (!font->glyphs) return false;
  font->glyph_count = OLD_GLYPHS;
  for (int i = 0; i < OLD_GLYPHS; ++i) {
    Glyph* g = &font->glyphs[i];
    g->code = i;
    if (!in.I16(&g->y_offset)) return false;
    if (version >= 2 && !in.I16(&g->x_offset)) return false;
    if (!in.Skip(2)) return false;
    if (version >= 4) {
      g->kerning = reinterpret_cast<signed char*>(in.Copy(OLD_GLYPHS));
      if (!g->kerning) return false;
      g->kerning_length = OLD_GLYPHS;
    }
    unsigned w, h;
    if (!in.U16(&w) || !in.U16(&h)) return false;
    g->width = static_cast<int>(w);
    g->height = static_cast<int>(h);
    if (version >= 3) {
      if (!in.I16(&g->advance)) return false;
    } else {
      g->advance = static_cast<short>(g->width + 1);
    }
    if (!ReadImage(in, g, swap)) return false;
  }
  return true;
}

void PutBytes(std::vector<unsigned char>& out, const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  out.insert(out.end(), p, p + n);
}
void Put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}
void Put32(std::vector<unsigned char>& out, unsigned value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

}  // namespace

bool OVI_ReadFontData(Font* font, const unsigned char* data, size_t size, int channel_order, std::string* header) {
  OVI_FreeGlyphs(font);
  Reader in(data, size);
  std::string magic, encoding;
  bool have_magic = in.Text(MAGIC_BOUND, &magic);
  if (header) *header = magic;
  int version = 0;
  if (have_magic && magic.size() == 11 && magic.compare(0, 10, "GLY_Font_v") == 0 && magic[10] >= '1' &&
      magic[10] <= '6')
    version = magic[10] - '0';
  if (!version) return false;
  bool ok = in.Text(ENCODING_BOUND, &encoding) && in.I32(&font->value_a) && in.I32(&font->size) &&
            in.I32(&font->line_height);
  if (ok) {
    font->utf8 = encoding == "UTF-8";
    // Version 6 and 5 store red, green, blue, alpha; older files blue, green, red, alpha.
    bool swap = version >= 5 ? channel_order == 1 : channel_order != 1;
    ok = version == 6 ? ReadVersion6(in, font, swap) : ReadOldVersion(in, font, version, swap);
  }
  if (!ok) {
    OVI_FreeGlyphs(font);
    return false;
  }
  font->file_value_a = font->value_a;
  font->file_size = font->size;
  font->file_line_height = font->line_height;
  return true;
}

std::vector<unsigned char> OVI_WriteFontData(const Font* font, int channel_order) {
  std::vector<unsigned char> out;
  PutBytes(out, "GLY_Font_v6", 12);
  if (font->utf8) PutBytes(out, "UTF-8", 6);
  else PutBytes(out, "LATIN-1", 8);
  Put32(out, static_cast<unsigned>(font->file_value_a));
  Put32(out, static_cast<unsigned>(font->file_size));
  Put32(out, static_cast<unsigned>(font->file_line_height));
  Put32(out, static_cast<unsigned>(font->glyph_count));
  for (int i = 0; i < font->glyph_count; ++i) {
    const Glyph& g = font->glyphs[i];
    Put32(out, static_cast<unsigned>(g.code));
    Put16(out, static_cast<unsigned short>(g.y_offset));
    Put16(out, static_cast<unsigned short>(g.x_offset));
    Put16(out, static_cast<unsigned short>(g.advance));
    out.push_back(g.kerning ? 1 : 0);
    if (g.kerning) {
      // One entry per glyph; a row shorter than the font (glyphs added since) ends in zeros.
      size_t kept = static_cast<size_t>(std::max(0, std::min(g.kerning_length, font->glyph_count)));
      PutBytes(out, g.kerning, kept);
      out.insert(out.end(), static_cast<size_t>(font->glyph_count) - kept, 0);
    }
    bool image = g.width > 0 && g.height > 0 && g.pixels;
    Put16(out, image ? static_cast<unsigned>(g.width) : 0);
    Put16(out, image ? static_cast<unsigned>(g.height) : 0);
    if (!image) continue;
    size_t start = out.size(), pixels = static_cast<size_t>(g.width) * g.height;
    PutBytes(out, g.pixels, pixels * 4);
    if (channel_order == 1) SwapRedBlue(out.data() + start, pixels);
  }
  return out;
}
