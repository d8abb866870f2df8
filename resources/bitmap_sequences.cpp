// Bitmap sequences: the numbered-file search, loading frames and sequence files, frame selection,
// de-duplication and saving.
#include "resources/bitmap_sequences.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "base/text.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "resources/atlas_packing.h"
#include "resources/bitmaps.h"
#include "resources/bms_file.h"
#include "resources/image_loader.h"

namespace {

// Cap passed to OVFS_ReadWholeFile for one sequence file: 512 << 20 is 536,870,912 bytes, so a
// larger file is not read as a sequence.
enum { SEQUENCE_FILE_MAX_BYTES = 512 << 20 };

// Existence is probed by opening the file for reading; the handle is closed at once, so a file
// that exists but cannot be opened counts as missing.
bool Exists(const std::string& name) {
  FileHandle* file = OV_OpenFile(name.c_str(), "rb");
  if (!file) return false;
  OV_CloseFile(file);
  return true;
}

// Allocates count zeroed frame records and resets the shown frame to 0; when calloc fails,
// frame_count becomes 0 and null is returned, so OVI_IsSequence stays false.
Bitmap* NewFrames(Bitmap* b, int count) {
  b->frames = static_cast<Bitmap*>(calloc(static_cast<size_t>(count), sizeof(Bitmap)));
  b->frame_count = b->frames ? count : 0;
  b->current_frame = 0;
  return b->frames;
}

}  // namespace

// A null pattern gives an empty name, a pattern without '*' comes back unchanged, and only the
// first '*' is replaced. "%.4d" pads to at least four digits, so 3 gives "0003" and 12345 stays
// "12345".
std::string OVI_NumberedName(const char* pattern, int number) {
  std::string name = pattern ? pattern : "";
  size_t star = name.find('*');
  if (star == std::string::npos) return name;
  char digits[16];
  snprintf(digits, sizeof digits, "%.4d", number);
  return name.substr(0, star) + digits + name.substr(star + 1);
}

// Numbers 0..999 are probed in order. Before the first hit, misses are unlimited, so a run may
// start anywhere. After it, the search stops once consecutive misses exceed 5, or 100 once a gap
// has been seen. Example: files 0, 1 and 2 only: misses at 3..8 reach 6 > 5 and stop at 8. Files 0
// and 4: the hit at 4 follows three misses, so from then on up to 100 misses are allowed.
std::vector<int> OVI_FindNumberedFrames(const char* pattern) {
  std::vector<int> found;
  int misses = 0;
  bool gap_seen = false;
  for (int n = 0; n < SEQUENCE_SEARCH_END; ++n) {
    if (Exists(OVI_NumberedName(pattern, n))) {
      // A gap is a hit that follows at least one miss after an earlier hit.
      if (!found.empty() && misses > 0) gap_seen = true;
      misses = 0;
      found.push_back(n);
    } else if (!found.empty() && ++misses > (gap_seen ? SEQUENCE_SPARSE_GAP : SEQUENCE_RUN_GAP)) {
      break;
    }
  }
  return found;
}

// Each found number becomes one frame, in order, with the parent's edge mode. The first file that
// fails to load ends the run: that frame is reset and the count keeps only the frames loaded
// before it. With none loaded, the frame array is freed and false is returned.
bool OVI_LoadWildcardSequence(Bitmap* b, const char* pattern) {
  std::vector<int> numbers = OVI_FindNumberedFrames(pattern);
  if (numbers.empty()) {
    OV_LogLevel(LOG_WARNING, "Bitmap files '%s' not found.", pattern);
    return false;
  }
  // An allocation failure leaves frame_count 0 (set by NewFrames) and no frames.
  if (!NewFrames(b, static_cast<int>(numbers.size()))) return false;
  int loaded = 0;
  for (int number : numbers) {
    Bitmap* frame = &b->frames[loaded];
    std::string name = OVI_NumberedName(pattern, number);
    frame->name = OVI_DuplicateText(name.c_str());
    frame->frame_number = number;
    frame->frame_rate = 30.0f;
    frame->edge_mode = b->edge_mode;
    frame->state = BITMAP_STATE_DONE;
    if (!OVI_ImageLoader()->Load(frame, name.c_str())) {
      // The frames loaded so far stay; the rest of the run is given up.
      free(frame->name);
      *frame = Bitmap();
      break;
    }
    // Only the RELOADABLE bit is taken off the frame; the other flags the load set stay.
    frame->flags &= ~BITMAP_FLAG_RELOADABLE;
    ++loaded;
  }
  // The unused tail of the array stays allocated and zeroed inside the same block; only the count
  // shrinks.
  b->frame_count = loaded;
  if (loaded == 0) {
    free(b->frames);
    b->frames = nullptr;
    return false;
  }
  // The parent takes frame 0's size, alpha bit, pixels and hardware block.
  OV_SetBitmapFrame(b, 0);
  return true;
}

// The decoded file yields one pixel buffer, which becomes a calloc'd atlas record that owns it,
// and one entry per frame. Each frame holds no pixels of its own, only its rectangle in the
// hardware block and a pointer to the atlas. A read of zero bytes or an error returns false before
// anything is allocated.
bool OVI_LoadSequenceFile(Bitmap* b, const char* file) {
  std::vector<unsigned char> bytes;
  if (OVFS_ReadWholeFile(file, SEQUENCE_FILE_MAX_BYTES, &bytes) <= 0) return false;
  SequenceFileData data;
  if (!OVI_ReadSequenceData(bytes.data(), bytes.size(), file, &data)) return false;
  Bitmap* atlas = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
  // On failure the atlas record and the decoded pixels are both freed, so nothing of the file
  // stays behind.
  if (!atlas || !NewFrames(b, static_cast<int>(data.frames.size()))) {
    free(atlas);
    free(data.pixels);
    return false;
  }
  std::string atlas_name = std::string("atlas:") + file;
  atlas->name = OVI_DuplicateText(atlas_name.c_str());
  atlas->one = 1;
  atlas->pixels = data.pixels;
  atlas->width = atlas->image_width = data.width;
  atlas->height = atlas->image_height = data.height;
  // Edge mode 3 is the mode ApplyManifest sets for the pack mode "NO_PADDING".
  atlas->edge_mode = 3;
  atlas->state = BITMAP_STATE_DONE;
  if (data.alpha) atlas->flags |= BITMAP_FLAG_ALPHA;
  b->atlas = atlas;
  for (int i = 0; i < b->frame_count; ++i) {
    const SequenceFrameEntry& entry = data.frames[static_cast<size_t>(i)];
    Bitmap* frame = &b->frames[i];
    frame->atlas = atlas;
    frame->width = frame->image_width = entry.width;
    frame->height = frame->image_height = entry.height;
    frame->frame_number = entry.number;
    frame->frame_rate = entry.rate;
    // A frame gets only the atlas's alpha bit, so it is neither reloadable nor mipmapped.
    frame->flags = atlas->flags & BITMAP_FLAG_ALPHA;
    frame->edge_mode = 3;
    frame->state = BITMAP_STATE_DONE;
    // The rectangle is kept in atlas fractions; OV_SetBitmapFrame maps it into the atlas's texture
    // when there is one.
    frame->hardware.left = entry.left;
    frame->hardware.top = entry.top;
    frame->hardware.right = entry.right;
    frame->hardware.bottom = entry.bottom;
  }
  OV_SetBitmapFrame(b, 0);
  return true;
}

// The ".bms" suffix is stripped to find source frames: "anim/a.bms" gives the base "anim/a". For
// each first number from 0 up to 20 (120 in developer mode), the separators "-", "_" and "" are
// tried with tga, jpg and png, for example "anim/a-0000.tga", then "anim/a-0000.jpg", and on
// through "anim/a0000.png" before number 1. The first name that exists fixes the pattern.
bool OVI_LoadSequenceName(Bitmap* b, const char* file) {
  if (OVI_LoadSequenceFile(b, file)) return true;
  std::string base(file);
  if (OVI_EndsWith(base.c_str(), ".bms")) base.resize(base.size() - 4);
  int last_first = core.developer_mode ? SEQUENCE_SOURCE_FIRST_MAX_DEVELOPER : SEQUENCE_SOURCE_FIRST_MAX;
  std::string pattern;
  // The outer loop condition stops once a pattern is set; the inner break leaves the extension
  // loop and the check below leaves the separator loop.
  for (int first = 0; first <= last_first && pattern.empty(); ++first)
    for (const char* separator : {"-", "_", ""}) {
      for (const char* extension : {"tga", "jpg", "png"}) {
        std::string candidate = base + separator + "*." + extension;
        if (Exists(OVI_NumberedName(candidate.c_str(), first))) {
          pattern = candidate;
          break;
        }
      }
      if (!pattern.empty()) break;
    }
  // The wildcard load searches the pattern again from number 0, not from the first number found
  // here.
  if (pattern.empty() || !OVI_LoadWildcardSequence(b, pattern.c_str())) return false;
  OVI_RemoveDuplicateFrames(b, file);
  // Written under the data folder by the name without its prefix ("res://anim/a.bms" -> "anim/a.bms").
  const char* separator = strstr(file, "://");
  std::string saved = std::string("res://data/") + (separator ? separator + 3 : file);
  char native[OVFS_PATH_SIZE];
  OV_CreateDirectory(saved.substr(0, saved.rfind('/')).c_str());
  if (!OVFS_ResolveOrReport("OVI_SaveBitmapSequence", saved.c_str(), native, sizeof native) ||
      !OVI_SaveBitmapSequence(b, native))
    return true;  // the frames loaded from their files stay
  // The frames are read back from the new file, sharing its atlas.
  Bitmap fresh = {};
  if (!OVI_LoadSequenceFile(&fresh, saved.c_str())) return true;
  // The frames from the separate files are freed only after the read-back succeeded, so a failure
  // at any step still leaves a loaded sequence.
  OVI_FreeSequence(b);
  b->frames = fresh.frames;
  b->frame_count = fresh.frame_count;
  b->atlas = fresh.atlas;
  OV_SetBitmapFrame(b, 0);
  return true;
}

// Frames are visited from the last one down, and each is linked to the lowest earlier frame with
// pixels that match. Frames below it are not linked yet at that point, so they may be linked later
// and form chains. Matched frames keep their pixels; only the link is set. Frame 0 has no earlier
// frame, hence i > 0.
void OVI_RemoveDuplicateFrames(Bitmap* b, const char* label) {
  OV_Log("Optimizing sequence '%s'...", label);
  double saved = 0;
  for (int i = b->frame_count - 1; i > 0; --i) {
    Bitmap* frame = &b->frames[i];
    if (!frame->pixels) continue;
    for (int j = 0; j < i; ++j) {
      if (!b->frames[j].pixels || !BitmapPixelsMatch(frame, &b->frames[j])) continue;
      frame->duplicate = &b->frames[j];
      // The estimate is 4 bytes per logical pixel: a 256x128 frame adds 131072 bytes, logged as
      // 0.13MB after division by 1048576.
      saved += 4.0 * frame->width * frame->height;
      OV_Log("Frames #%.4d and #%.4d match.", i, j);
      break;
    }
  }
  if (saved > 0) OV_Log("Saved %.2fMB by removing similar frames from sequence %s.", saved / 1048576, label);
}

// Each distinct frame's hardware block is kept because the packer overwrites it. The frames are
// packed into at most 2048 x 2048 and the blocks are restored before the result is checked, so a
// failed pack also leaves the frames as they were. A non-duplicate frame without pixels fails
// before any packing.
bool OVI_SaveBitmapSequence(Bitmap* b, const char* native_path, int* atlas_width, int* atlas_height) {
  if (!OVI_IsSequence(b)) {
    OV_LogLevel(LOG_WARNING, "OVI_SaveBitmapSequence: trying to save invalid bitmap to '%s'.", native_path);
    return false;
  }
  OV_Log("Saving bitmap sequence '%s' to native file '%s'", b->name ? b->name : "NULL", native_path);
  std::vector<Bitmap*> distinct;
  for (int i = 0; i < b->frame_count; ++i)
    if (!b->frames[i].duplicate) {
      if (!b->frames[i].pixels) {
        OV_LogLevel(LOG_WARNING, "OVI_SaveBitmapSequence: frame %d of '%s' has no pixels.", i, native_path);
        return false;
      }
      distinct.push_back(&b->frames[i]);
    }
  Bitmap atlas = {};
  // The packer writes each frame's place into its hardware rectangle; keep the frames' own blocks.
  std::vector<BitmapHardware> kept;
  for (Bitmap* frame : distinct) kept.push_back(frame->hardware);
  bool packed = OVI_PackBitmaps(&atlas, distinct.data(), static_cast<int>(distinct.size()), SEQUENCE_ATLAS_MAX,
                                SEQUENCE_ATLAS_MAX);
  std::vector<SequenceFrameEntry> entries;
  if (packed) {
    for (int i = 0; i < b->frame_count; ++i) {
      const Bitmap* frame = &b->frames[i];
      // A duplicate stores the rectangle of the frame its chain ends at, so each distinct image is
      // in the file only once.
      const Bitmap* placed = OVI_OriginalFrame(frame);
      entries.push_back(SequenceFrameEntry{frame->width, frame->height, frame->frame_number, frame->frame_rate,
                                           placed->hardware.left, placed->hardware.top, placed->hardware.right,
                                           placed->hardware.bottom});
    }
  }
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i]->hardware = kept[i];
  if (!packed) {
    OV_LogLevel(LOG_WARNING, "OVI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '%s'.",
                native_path);
    return false;
  }
  std::vector<unsigned char> bytes;
  bool encoded = OVI_WriteSequenceData(entries, &atlas, &bytes);
  // The atlas size is reported once packing succeeded, even when encoding then fails; the atlas
  // pixels are freed either way.
  if (atlas_width) *atlas_width = atlas.width;
  if (atlas_height) *atlas_height = atlas.height;
  free(atlas.pixels);
  if (!encoded) return false;
  FILE* out = fopen(native_path, "wb");
  if (!out) {
    OV_LogLevel(LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'", b->name ? b->name : "NULL",
                native_path);
    return false;
  }
  OV_Log("Writing bitmap sequence atlas.");
  for (int i = 0; i < b->frame_count; ++i) OV_Log("Writing frame num %d - %d", i, b->frames[i].frame_number);
  // A short write or a failing fclose both count as failure, and the partly written file is
  // removed.
  bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (fclose(out) != 0) ok = false;
  if (!ok) {
    OV_LogLevel(LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'", b->name ? b->name : "NULL",
                native_path);
    remove(native_path);
  }
  return ok;
}

// With an atlas only the atlas record is returned, because the frames share its one texture;
// without one, each frame that is not a duplicate. A bitmap that is not a sequence gives an empty
// list.
std::vector<Bitmap*> OVI_SequenceTextureOwners(Bitmap* b) {
  std::vector<Bitmap*> owners;
  if (!OVI_IsSequence(b)) return owners;
  if (Bitmap* atlas = OVI_SequenceAtlas(b)) {
    owners.push_back(atlas);
    return owners;
  }
  for (int i = 0; i < b->frame_count; ++i)
    if (!b->frames[i].duplicate) owners.push_back(&b->frames[i]);
  return owners;
}

void OVI_FreeSequencePixels(Bitmap* b) {
  if (!OVI_IsSequence(b)) return;
  for (int i = 0; i < b->frame_count; ++i) {
    free(b->frames[i].pixels);
    b->frames[i].pixels = nullptr;
  }
  if (Bitmap* atlas = OVI_SequenceAtlas(b)) {
    free(atlas->pixels);
    atlas->pixels = nullptr;
  }
  // Only cleared, not freed: it aliased the current frame's pixels, which were freed in the loop;
  // for an atlas frame it was null.
  b->pixels = nullptr;  // it was the current frame's
}

// Textures are not touched here. The frames' names and source files, the frame array, and the
// atlas record with its name are freed. The parent is left with no frames, atlas or hardware
// block, so OVI_IsSequence is false afterwards; its own name stays. A null bitmap is ignored.
void OVI_FreeSequence(Bitmap* b) {
  if (!b) return;
  OVI_FreeSequencePixels(b);
  for (int i = 0; b->frames && i < b->frame_count; ++i) {
    free(b->frames[i].name);
    free(b->frames[i].source_file);
  }
  free(b->frames);
  if (Bitmap* atlas = OVI_SequenceAtlas(b)) {
    free(atlas->name);
    free(atlas);
  }
  b->frames = nullptr;
  b->frame_count = 0;
  b->atlas = nullptr;
  b->current_frame = 0;
  b->pixels = nullptr;
  memset(&b->hardware, 0, sizeof b->hardware);
}

// A null bitmap passes through to OV_SetBitmapFrame, which returns because it is not a sequence.
void OVI_ShowCurrentFrame(Bitmap* b) { OV_SetBitmapFrame(b, b ? b->current_frame : 0); }

// The index wraps: with 8 frames, 10 shows frame 2, and any negative index shows frame 0. Size and
// alpha come from the frame itself; pixels and hardware come from the end of its duplicate chain.
// For an atlas frame, the texture fields are the atlas's. Example: atlas placed at h.left 0.5 and
// h.right 1.0, frame left 0.2 and right 0.6, gives 0.6 and 0.8.
void OV_CALL OV_SetBitmapFrame(Bitmap* b, int frame_index) {
  if (!OVI_IsSequence(b)) return;
  int index = frame_index < 0 ? 0 : frame_index % b->frame_count;
  const Bitmap* frame = &b->frames[index];
  const Bitmap* holder = OVI_OriginalFrame(frame);
  b->current_frame = index;
  b->width = frame->width;
  b->height = frame->height;
  b->image_width = frame->image_width;
  b->image_height = frame->image_height;
  // Only the alpha bit changes; the parent's other flags, such as RELOADABLE, stay.
  b->flags = static_cast<unsigned char>((b->flags & ~BITMAP_FLAG_ALPHA) | (frame->flags & BITMAP_FLAG_ALPHA));
  // A view of the frame's pixels: the frame keeps owning them.
  b->pixels = holder->pixels;
  b->hardware = holder->hardware;
  const Bitmap* atlas = static_cast<const Bitmap*>(frame->atlas);
  if (atlas) {
    // The frame's rectangle is in atlas fractions; the renderer may have put the atlas inside a
    // larger texture, whose rectangle it maps into.
    const BitmapHardware& h = atlas->hardware;
    b->hardware.has_texture = h.has_texture;
    b->hardware.texture = h.texture;
    b->hardware.texture_width = h.texture_width;
    b->hardware.texture_height = h.texture_height;
    if (h.has_texture) {
      b->hardware.left = h.left + holder->hardware.left * (h.right - h.left);
      b->hardware.right = h.left + holder->hardware.right * (h.right - h.left);
      b->hardware.top = h.top + holder->hardware.top * (h.bottom - h.top);
      b->hardware.bottom = h.top + holder->hardware.bottom * (h.bottom - h.top);
    }
  }
}
