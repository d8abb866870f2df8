// One-colour image files for tests that load bitmaps from real files.
#pragma once

#include <string>

// An uncompressed 32-bit TGA, rows top to bottom, every pixel the given blue, green, red, alpha.
inline std::string Tga(int width, int height, unsigned char b, unsigned char g, unsigned char r,
                       unsigned char a = 255) {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(width & 0xff);
  file[13] = static_cast<char>(width >> 8);
  file[14] = static_cast<char>(height & 0xff);
  file[15] = static_cast<char>(height >> 8);
  file[16] = 32;
  file[17] = 0x28;  // 8 alpha bits, top-left origin
  for (int i = 0; i < width * height; ++i)
    file += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(a)};
  return file;
}
