// Bitmap sequences: one bitmap holding several frames for animations, loaded from numbered image
// files (a name with '*', such as walk_*.png for walk_0000.png, walk_0001.png, ...) or from a
// sequence file (".bms") whose frames share one atlas image. OV_SetBitmapFrame (bitmaps.h) shows
// one frame through the parent bitmap.
//
// Ownership: the frames own their pixels and, without an atlas, their textures; with an atlas the
// atlas record owns the pixels and the one texture. The parent never owns what it shows: its
// pixels pointer and hardware block are copies of the current frame's, so freeing a sequence
// frees each buffer exactly once.
#pragma once

#include <string>
#include <vector>

#include "render/bitmap.h"

enum {
  SEQUENCE_SEARCH_END = 1000,      // numbers 0..999 are probed
  SEQUENCE_RUN_GAP = 5,            // misses allowed after the first hit...
  SEQUENCE_SPARSE_GAP = 100,       // ...and once a gap has been seen between two hits
  SEQUENCE_ATLAS_MAX = 2048,       // the atlas a sequence file is packed into
  SEQUENCE_SOURCE_FIRST_MAX = 20,  // first numbers tried for a sequence file's source frames
  SEQUENCE_SOURCE_FIRST_MAX_DEVELOPER = 120,
};

// The pattern with its '*' replaced by a four-digit number ("walk_*.png", 3 -> "walk_0003.png").
std::string OVI_NumberedName(const char* pattern, int number);
// The numbers of the existing files of a pattern, by the search and its stop rules.
std::vector<int> OVI_FindNumberedFrames(const char* pattern);

// Loads the numbered files of a pattern as the bitmap's frames (rate 30.0 each), then shows frame
// 0. False, with "Bitmap files '%s' not found.", when there is none.
bool OVI_LoadWildcardSequence(Bitmap* bitmap, const char* pattern);
// Loads a sequence file through the file API; false (the bitmap without frames) when it does not
// open or is damaged.
bool OVI_LoadSequenceFile(Bitmap* bitmap, const char* file);
// A ".bms" name: the file when it loads, else its numbered source frames beside it, which are
// de-duplicated, written as res://data/<file> and read back from there.
bool OVI_LoadSequenceName(Bitmap* bitmap, const char* file);

// Links every frame to the first earlier frame with matching pixels; logs what that saves.
void OVI_RemoveDuplicateFrames(Bitmap* bitmap, const char* label);
// Packs the distinct frames into an atlas of at most 2048 x 2048 and writes the sequence file to a
// native path. On success *atlas_out (when given) receives the atlas's size.
bool OVI_SaveBitmapSequence(Bitmap* bitmap, const char* native_path, int* atlas_width = nullptr,
                            int* atlas_height = nullptr);

// The frame whose pixels and texture a frame shows: links are followed to a frame without one
// (frames are linked from the last down, so a link may lead to a frame that is linked in turn).
inline const Bitmap* OVI_OriginalFrame(const Bitmap* frame) {
  while (frame->duplicate) frame = frame->duplicate;
  return frame;
}
// True when the bitmap is a sequence (it has frames).
inline bool OVI_IsSequence(const Bitmap* bitmap) { return bitmap && bitmap->frames && bitmap->frame_count > 0; }
inline Bitmap* OVI_SequenceAtlas(const Bitmap* bitmap) { return static_cast<Bitmap*>(bitmap->atlas); }
// The records that own a texture of the sequence: its atlas, or each frame that is not a duplicate.
std::vector<Bitmap*> OVI_SequenceTextureOwners(Bitmap* bitmap);
// Frees the frames' and the atlas's pixels (the parent's view of them is cleared).
void OVI_FreeSequencePixels(Bitmap* bitmap);
// Frees the frames and the atlas; their textures must be dropped first.
void OVI_FreeSequence(Bitmap* bitmap);
// Shows the current frame again (after uploads changed the textures).
void OVI_ShowCurrentFrame(Bitmap* bitmap);
