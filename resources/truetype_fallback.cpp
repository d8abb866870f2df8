// The process-wide TrueType font ("global.ttf", else "fonts/global.ttf") that completes UTF-8 fonts
// with the characters they lack, rendered through FreeType at the font's pixel size.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <limits.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/log.h"
#include "base/threads.h"
#include "filesystem/file_api.h"
#include "os/ov_os.h"
#include "resources/fonts.h"

namespace {

struct GlobalFont {
  bool tried;
  FT_Library library;
  FT_Face face;
  std::vector<unsigned char> file;  // FreeType reads the face from this memory while it lives
  int pixel_size;
};

GlobalFont global;

}  // namespace

bool OVI_InitializeGlobalFont() {
  MutexGuard lock(MUTEX_GET_FONT);
  if (global.tried) return global.face != nullptr;
  global.tried = true;
  unsigned start = OVOS_Milliseconds();
  const char* path = "global.ttf";
  if (OVFS_ReadWholeFile(path, INT_MAX, &global.file) <= 0) {
    path = "fonts/global.ttf";
    OVFS_ReadWholeFile(path, INT_MAX, &global.file);
  }
  FT_Error error = FT_Init_FreeType(&global.library);
  if (error) {
    OV_LogLevel(LOG_WARNING, "InitializeGlobalFont::FT_Init_FreeType error %d", error);
    global.library = nullptr;
    return false;
  }
  error = FT_New_Memory_Face(global.library, global.file.data(), static_cast<FT_Long>(global.file.size()), 0,
                             &global.face);
  if (error) {
    OV_LogLevel(LOG_WARNING, "InitializeGlobalFont::FT_New_Face error %d. Does the font file and path '%s' exist?", error,
                path);
    global.face = nullptr;
    return false;
  }
  error = FT_Select_Charmap(global.face, FT_ENCODING_UNICODE);
  if (error) {
    OV_LogLevel(LOG_WARNING, "InitializeGlobalFont::FT_Select_Charmap error %d", error);
    FT_Done_Face(global.face);
    global.face = nullptr;
    return false;
  }
  OV_Log("TrueType font '%s' rendering initialized. (%d msecs)", path, static_cast<int>(OVOS_Milliseconds() - start));
  return true;
}

namespace {

// Sets the face's pixel size unless it has it already; the caller holds the font mutex and a face.
// On an error the face keeps its former size.
FT_Error UseSize(int pixel_size) {
  if (pixel_size == global.pixel_size) return 0;
  FT_Error error = FT_Set_Pixel_Sizes(global.face, 0, static_cast<FT_UInt>(pixel_size));
  if (!error) global.pixel_size = pixel_size;
  return error;
}

}  // namespace

bool OVI_RenderGlobalGlyph(int code, int pixel_size, Glyph* out) {
  MutexGuard lock(MUTEX_GET_FONT);
  if (!global.face || code < 0) return false;
  if (pixel_size < 1) pixel_size = 1;
  if (FT_Error error = UseSize(pixel_size)) {
    OV_LogLevel(LOG_WARNING, "GenerateGlobalFontGlyph::FT_Set_Pixel_Sizes error %d", error);
    return false;
  }
  // A character the face has no glyph for would render as its empty box: treat it as missing.
  FT_UInt index = FT_Get_Char_Index(global.face, static_cast<FT_ULong>(code));
  if (code != 0 && index == 0) return false;
  // The glyph found above, loaded and rendered (what loading the character does, without finding
  // it in the character map a second time).
  FT_Error error = FT_Load_Glyph(global.face, index, FT_LOAD_RENDER);
  if (error) {
    OV_LogLevel(LOG_WARNING, "GenerateGlobalFontGlyph::FT_Load_Char unicode %d error %d", code, error);
    return false;
  }
  FT_GlyphSlot slot = global.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  int ascender = static_cast<int>(global.face->size->metrics.ascender >> 6);
  *out = Glyph();
  out->code = code;
  out->x_offset = static_cast<short>(slot->bitmap_left);
  out->y_offset = static_cast<short>(ascender - slot->bitmap_top);
  out->advance = static_cast<short>((slot->advance.x + 32) >> 6);
  int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  if (w > 0 && h > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    out->width = w;
    out->height = h;
    out->pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(w) * h * 4));
    if (!out->pixels) return false;
    // White with the coverage as alpha: the same bytes in either channel order. Local pointers,
    // so that the stores need not be taken to change the glyph record or the rendered bitmap.
    unsigned char* to = out->pixels;
    for (int y = 0; y < h; ++y) {
      const unsigned char* from = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < w; ++x, to += 4) {
        to[0] = to[1] = to[2] = 255;
        to[3] = from[x];
      }
    }
  }
  return true;
}

// The face's line height at a pixel size (for fonts built wholly from it).
int OVI_GlobalFontLineHeight(int pixel_size) {
  MutexGuard lock(MUTEX_GET_FONT);
  if (!global.face) return pixel_size;
  UseSize(pixel_size);
  return static_cast<int>(global.face->size->metrics.height >> 6);
}

int OVI_GlobalFontAscender(int pixel_size) {
  MutexGuard lock(MUTEX_GET_FONT);
  if (!global.face) return pixel_size;
  UseSize(pixel_size);
  return static_cast<int>(global.face->size->metrics.ascender >> 6);
}

void OVI_CloseGlobalFont() {
  MutexGuard lock(MUTEX_GET_FONT);
  if (global.face) FT_Done_Face(global.face);
  if (global.library) FT_Done_FreeType(global.library);
  global = GlobalFont();
}
