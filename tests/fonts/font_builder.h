// Hand-made ".mft" files for the font and text tests: a small Latin-1 font of known metrics, and
// byte builders for damaged and older files.
#pragma once

#include <stdint.h>

#include <string>

// Bytes little-endian, as the files store them.
struct Bytes {
  std::string data;
  Bytes& Text(const std::string& text) {
    data += text;
    data += '\0';
    return *this;
  }
  Bytes& Raw(const std::string& raw) {
    data += raw;
    return *this;
  }
  Bytes& U8(unsigned v) {
    data += static_cast<char>(v);
    return *this;
  }
  Bytes& U16(unsigned v) { return U8(v & 0xff).U8(v >> 8 & 0xff); }
  Bytes& I32(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    return U16(u & 0xffff).U16(u >> 16);
  }
  Bytes& Fill(size_t n, char c = 0) {
    data.append(n, c);
    return *this;
  }
};

// The test font: Latin-1, size 12, line height 15. Every character advances 10 font units except
// the space (5); printable characters other than the space have an 8 x 12 image drawn at x offset
// 1, y offset 0, all white with alpha 255. Glyph 'A' kerns -2 after 'V'.
enum { HAND_SIZE = 12, HAND_LINE = 15, HAND_ADVANCE = 10, HAND_SPACE = 5, HAND_W = 8, HAND_H = 12 };

inline std::string HandFont() {
  Bytes b;
  b.Text("GLY_Font_v6").Text("LATIN-1").I32(3).I32(HAND_SIZE).I32(HAND_LINE).I32(256);
  for (int code = 0; code < 256; ++code) {
    bool image = code > 32 && code < 127;
    b.I32(code).U16(0).U16(image ? 1 : 0).U16(code == ' ' ? HAND_SPACE : HAND_ADVANCE);
    if (code == 'A') {
      b.U8(1);
      std::string row(256, '\0');
      row['V'] = static_cast<char>(-2);
      b.Raw(row);
    } else {
      b.U8(0);
    }
    if (image) b.U16(HAND_W).U16(HAND_H).Fill(HAND_W * HAND_H * 4, static_cast<char>(0xff));
    else b.U16(0).U16(0);
  }
  return b.data;
}

#include <stdio.h>

// A whole file of the host (the TrueType font the tests install as res://global.ttf); "" when absent.
inline std::string ReadHostFile(const char* path) {
  std::string bytes;
  FILE* in = fopen(path, "rb");
  if (!in) return bytes;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
  fclose(in);
  return bytes;
}

// A code point as UTF-8 (any value up to 0x10ffff, surrogates included, for decoder tests).
inline std::string Utf8(unsigned code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
  return out;
}
