// orvel-fontgen: generates a font from its source description, as the engine's font loader does.
//   orvel-fontgen SOURCE.xml OUT.mft
// The font's name is SOURCE without ".xml"; file names inside the source (bitmap strips, TrueType
// files, language strings) are looked up beside it. Writes the version-6 font file with images in
// red, green, blue, alpha order, prints one line (glyph count and atlas size) and exits 0; on
// failure the engine's message goes to standard error, no file is written and the exit code is 1;
// 2 for a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "render/bitmap.h"
#include "resources/atlas_packing.h"
#include "resources/font_generation.h"
#include "resources/fonts.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: orvel-fontgen SOURCE.xml OUT.mft\n");
  return 2;
}

void ToStandardError(int level, const char* line) {
  if (level == LOG_WARNING || level == LOG_ERROR) fprintf(stderr, "%s\n", line);
}

// The atlas the engine would pack the glyph images into (0 x 0 without images or when none fits).
void AtlasSize(const Font& font, int* width, int* height) {
  std::vector<Bitmap> records;
  for (int i = 0; i < font.glyph_count; ++i) {
    const Glyph& g = font.glyphs[i];
    if (!g.pixels) continue;
    Bitmap record = {};
    record.width = record.image_width = g.width;
    record.height = record.image_height = g.height;
    record.pixels = g.pixels;
    records.push_back(record);
  }
  std::vector<Bitmap*> pointers;
  for (Bitmap& record : records) pointers.push_back(&record);
  Bitmap atlas = {};
  *width = *height = 0;
  if (!pointers.empty() && OVI_PackBitmaps(&atlas, pointers.data(), static_cast<int>(pointers.size()), 2048, 2048)) {
    *width = atlas.width;
    *height = atlas.height;
  }
  free(atlas.pixels);
}

int Generate(const char* source, const char* out) {
  std::string native = source;
  for (char& c : native)
    if (c == '\\') c = '/';
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
  std::string file = slash == std::string::npos ? native : native.substr(slash + 1);
  std::string name = file.substr(0, file.size() - 4);
  if (!OVFS_IsValidName(("res://" + file).c_str())) {
    fprintf(stderr, "orvel-fontgen: the engine does not accept the file name '%s' (letters, digits and _-.@() only)\n",
            file.c_str());
    return 2;
  }
  OVI_StartEngineState();
  core.unattended = true;  // reports are answered, never shown in a window
  OVI_SetLogSink(ToStandardError);
  OVFS_Start();
  OVFS_SetBaseFolder("res", folder.c_str());
  OV_AddSearchPath("res://", 0);
  Font font = {};
  font.name = const_cast<char*>(name.c_str());
  font.draw_scale = 1.0f;
  int code = 1;
  if (OVI_GenerateFontFromSource(&font)) {
    std::vector<unsigned char> bytes = OVI_WriteFontData(&font, core.bitmap_channel_order);
    FILE* output = fopen(out, "wb");
    bool written = output && fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
    if (output && fclose(output) != 0) written = false;
    if (written) {
      int images = 0, width, height;
      for (int i = 0; i < font.glyph_count; ++i) images += font.glyphs[i].pixels != nullptr;
      AtlasSize(font, &width, &height);
      printf("%s: %d glyphs (%d with images), size %dpx, atlas %dx%d\n", out, font.glyph_count, images, font.size, width,
             height);
      code = 0;
    } else {
      fprintf(stderr, "orvel-fontgen: cannot write '%s'\n", out);
      if (output) remove(out);
    }
  }
  OVI_FreeGlyphs(&font);
  OVFS_Stop();
  OVFS_ClearSearchPaths();
  OVI_SetLogSink(nullptr);
  OVI_ReleaseThreadsAndMutexes();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  size_t length = strlen(argv[1]);
  if (length < 5 || strcmp(argv[1] + length - 4, ".xml") != 0) return Usage();
  return Generate(argv[1], argv[2]);
}
