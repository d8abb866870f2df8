// The bitmap sequence file (".bms"): the frames' sizes, numbers, rates and rectangles, and one
// atlas image that holds every distinct frame, stored as PNG (written) or run-length (read too).
// These functions work on bytes in memory; the sequence loader and saver open the files.
#pragma once

#include <stddef.h>

#include <vector>

#include "render/bitmap.h"

// One frame entry of the file: its size, the number of the file it came from, its rate and its
// rectangle in the atlas (fractions of the atlas size).
struct SequenceFrameEntry {
  int width, height, number;
  float rate;
  float left, top, right, bottom;
};

// A sequence file as read: its frames, and the atlas pixels (malloc'd, the renderer's channel
// order) with their size. Free the pixels with free().
struct SequenceFileData {
  std::vector<SequenceFrameEntry> frames;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  bool alpha = false;
};

enum { SEQUENCE_MAGIC_BYTES = 13, SEQUENCE_FRAME_ENTRY_BYTES = 32, SEQUENCE_RUN_MAX = 255 };

// Reads a sequence file's bytes; label names it in the messages. Every count and size is checked
// against the bytes left before it is used. False (with the reason logged) for any damage; the
// output then holds no pixels.
bool OVI_ReadSequenceData(const unsigned char* data, size_t size, const char* label, SequenceFileData* out);

// The whole file for frames and their atlas (pixels in the renderer's channel order), the atlas
// stored as PNG. False when the atlas cannot be encoded.
bool OVI_WriteSequenceData(const std::vector<SequenceFrameEntry>& frames, const Bitmap* atlas,
                           std::vector<unsigned char>* out);

// The run-length atlas encoding (count byte 1..255, one pixel blue, green, red, alpha), for
// tools and tests that make such files; pixels in the renderer's channel order.
void OVI_AppendSequenceRle(const unsigned char* pixels, int width, int height, std::vector<unsigned char>* out);
