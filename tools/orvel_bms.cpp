// orvel-bms: builds a bitmap sequence file from numbered frames, as the engine does for a ".bms"
// name with numbered frames beside it.
//   orvel-bms PATTERN OUT.bms
// PATTERN holds one '*' for the four-digit frame number: walk_*.png finds walk_0000.png,
// walk_0001.png, ... by the engine's search (misses before the first frame do not count; the
// search ends after more than 5 missing numbers in a row, or 100 once a gap has been seen). Equal
// frames are stored once; the distinct frames are packed into one atlas of at most 2048 x 2048.
// Prints one line (frames, distinct frames, atlas size, packing efficiency) and exits 0; on
// failure the engine's message goes to standard error, no file is written and the exit code is 1;
// 2 for a usage error.
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "render/bitmap.h"
#include "resources/bitmap_sequences.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: orvel-bms PATTERN OUT.bms   (PATTERN with one '*' for the frame number: walk_*.png)\n");
  return 2;
}

// The engine's warnings and errors are the tool's messages.
void ToStandardError(int level, const char* line) {
  if (level == LOG_WARNING || level == LOG_ERROR) fprintf(stderr, "%s\n", line);
}

int Build(const char* pattern, const char* out) {
  std::string native = pattern;
  for (char& c : native)
    if (c == '\\') c = '/';
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
  std::string name = "res://" + (slash == std::string::npos ? native : native.substr(slash + 1));
  if (!OVFS_IsValidName(OVI_NumberedName(name.c_str(), 0).c_str())) {
    fprintf(stderr, "orvel-bms: the engine does not accept the file names of '%s' (letters, digits and _-.@() only)\n",
            pattern);
    return 2;
  }
  OVI_StartEngineState();
  core.unattended = true;  // reports are answered, never shown in a window
  OVI_SetLogSink(ToStandardError);
  OVFS_Start();
  OVFS_SetBaseFolder("res", folder.c_str());
  Bitmap sequence = {};
  sequence.name = const_cast<char*>(pattern);
  int code = 1;
  int width = 0, height = 0;
  if (OVI_LoadWildcardSequence(&sequence, name.c_str())) {
    OVI_RemoveDuplicateFrames(&sequence, pattern);
    double used = 0;
    int distinct = 0;
    for (int i = 0; i < sequence.frame_count; ++i)
      if (!sequence.frames[i].duplicate) {
        ++distinct;
        used += static_cast<double>(sequence.frames[i].width) * sequence.frames[i].height;
      }
    if (OVI_SaveBitmapSequence(&sequence, out, &width, &height)) {
      printf("%s: %d frames, %d unique, atlas %dx%d, packing efficiency %.1f%%\n", out, sequence.frame_count, distinct,
             width, height, 100.0 * used / (static_cast<double>(width) * height));
      code = 0;
    }
  }
  sequence.name = nullptr;
  OVI_FreeSequence(&sequence);
  OVFS_Stop();
  OVI_SetLogSink(nullptr);
  OVI_ReleaseThreadsAndMutexes();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const char* star = strchr(argv[1], '*');
  if (!star || strchr(star + 1, '*')) return Usage();
  return Build(argv[1], argv[2]);
}
