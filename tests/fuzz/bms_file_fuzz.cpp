// Fuzzes the ".bms" reader: whatever the bytes, it stays inside them, allocates no more than they
// could describe and gives either whole frames with the atlas's pixels or nothing. A small atlas it
// reads is written again and must read back with the same frames and pixels.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "resources/bms_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SequenceFileData read;
  if (!OVI_ReadSequenceData(data, size, "fuzz.bms", &read)) {
    if (read.pixels || !read.frames.empty()) __builtin_trap();
    return 0;
  }
  if (read.frames.empty() || !read.pixels || read.width < 1 || read.height < 1) __builtin_trap();
  volatile unsigned char last = read.pixels[static_cast<size_t>(read.width) * read.height * 4 - 1];
  (void)last;
  if (read.width <= 256 && read.height <= 256) {
    Bitmap atlas = {};
    atlas.pixels = read.pixels;
    atlas.width = atlas.image_width = read.width;
    atlas.height = atlas.image_height = read.height;
    std::vector<unsigned char> bytes;
    SequenceFileData back;
    if (!OVI_WriteSequenceData(read.frames, &atlas, &bytes) ||
        !OVI_ReadSequenceData(bytes.data(), bytes.size(), "again.bms", &back) ||
        back.frames.size() != read.frames.size() || back.width != read.width || back.height != read.height ||
        memcmp(back.pixels, read.pixels, static_cast<size_t>(read.width) * read.height * 4) != 0)
      __builtin_trap();
    free(back.pixels);
  }
  free(read.pixels);
  return 0;
}
