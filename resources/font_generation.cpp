// Font generation from a source description: the settings, the bitmap-strip scan, TrueType
// rendering through FreeType, spacing, automatic kerning, colour effects and the font values.
#include "resources/font_generation.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "render/bitmap.h"
#include "resources/fonts.h"
#include "resources/image_loader.h"

namespace {

// The kind of source named by the settings' INPUT node. OVI_GenerateFontFromSource picks INPUT_TTF
// when INPUT has a "ttf" parameter and INPUT_BITMAP when it has a "bitmap" parameter. INPUT_NONE
// builds nothing: existing glyphs are kept, or an empty array is made when there are none.
enum { INPUT_NONE, INPUT_BITMAP, INPUT_TTF };
// Byte limit passed to OVFS_ReadWholeFile when a TrueType file is loaded into memory; 64 << 20 is
// 64 MiB.
enum { SOURCE_FILE_MAX_BYTES = 64 << 20 };

// Logged through Fail when the settings array is missing or no INPUT node fits the output scale.
const char kSettingsReason[] = "Array 'settings' is missing or has bad parms - see specifications.";
// Logged when the bitmap strip scan fails, which includes the case of a missing glyphs array.
const char kGlyphsReason[] = "Array 'glyphs' is missing or has bad parms - see specifications.";

// Each value is read once in OVI_GenerateFontFromSource and keeps the default shown here when its
// node is missing or empty.
struct Settings {
  std::string tags;
  int spacing = 0;
  float kern_threshold = 0.75f;
  int y_safezone = 0;
  int line_padding = 0;
  float height_multiplier = 1.0f;
  int y_offset = 0;
  float scale = 1.0f;
  // SPACING scaled to the output and rounded with +0.4, and kept at least 1 when SPACING is
  // positive; for example spacing 3 at scale 0.5 gives int(1.9) = 1.
  int effective_spacing = 0;
  int input = INPUT_NONE;
};

// The generation of one font: its name, its source and what has been read from it.
struct Job {
  // The font being filled; the builders replace its glyph array.
  Font* font;
  const char* name;
  // The description file: the font name with ".xml" appended; it also appears in every Fail
  // message.
  std::string source;
  // Points at the DataManager on OVI_GenerateFontFromSource's stack, so it is valid only during
  // that call.
  DataManager* db;
  DataArray* settings;
  // May be null when the description has no glyphs array; every reader checks it before use.
  DataArray* glyphs;
  Settings s;
};

// Returns false so that callers can write return Fail(...).
bool Fail(const Job& job, const char* reason) {
  OV_LogLevel(LOG_WARNING, "Failed to generate font from source '%s': %s", job.source.c_str(), reason);
  return false;
}

// Returns null when the array, the node or the parameter is missing, so callers can chain it into
// IntOr and FloatOr.
const char* Value(const DataArray* array, const char* node, const char* parameter = "value") {
  const DataNode* n = array ? array->FindNode(node) : nullptr;
  return n ? n->GetParameter(parameter) : nullptr;
}

// Only a null or empty text gives the fallback; any other text goes through atoi, so "abc" gives
// 0.
int IntOr(const char* text, int fallback) { return text && *text ? atoi(text) : fallback; }
float FloatOr(const char* text, float fallback) { return text && *text ? static_cast<float>(atof(text)) : fallback; }

// Matches word only as a whole token bounded by the ends of the text, a space, a comma, '|' or a
// tab. For example "BOLD" is found in "ITALIC|BOLD" but not in "BOLDER". A null text never
// matches.
bool HasWord(const char* text, const char* word) {
  if (!text) return false;
  size_t n = strlen(word);
  // Each new search starts one byte past the previous hit, so a later token is still found after
  // an earlier partial match.
  for (const char* at = strstr(text, word); at; at = strstr(at + 1, word)) {
    bool starts = at == text || at[-1] == ' ' || at[-1] == ',' || at[-1] == '|' || at[-1] == '\t';
    char after = at[n];
    if (starts && (after == '\0' || after == ' ' || after == ',' || after == '|' || after == '\t')) return true;
  }
  return false;
}

// Probes for a file by opening it for reading and closing it at once.
bool Exists(const std::string& name) {
  FileHandle* file = OV_OpenFile(name.c_str(), "rb");
  if (!file) return false;
  OV_CloseFile(file);
  return true;
}

// Allocates at least one slot so that calloc never gets a zero size. When allocation fails,
// glyph_count becomes 0, so loops over the glyphs do nothing.
void ResetGlyphs(Font* font, int count) {
  OVI_FreeGlyphs(font);
  font->glyphs = static_cast<Glyph*>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(Glyph)));
  font->glyph_count = font->glyphs ? count : 0;
}

// Pixels are 4 bytes with alpha in the fourth, and any alpha below 255 counts as transparency,
// including partial coverage.
bool HasTransparency(const unsigned char* pixels, int width, int height) {
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    if (pixels[i * 4 + 3] != 255) return true;
  return false;
}

// ---- the bitmap strip ---------------------------------------------------------------------------

struct Strip {
  const unsigned char* pixels;
  int width, height;
  // Any nonzero alpha counts as ink, however faint.
  bool Ink(int x, int y) const { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0; }
  // ScanStrip uses these column results to split the strip into glyphs at columns with no ink.
  bool ColumnInk(int x) const {
    for (int y = 0; y < height; ++y)
      if (Ink(x, y)) return true;
    return false;
  }
};

// The input node for the output scale: one within 0.01 of it, else the largest below or at it.
const DataNode* ChooseBitmapInput(const Job& job, float* input_scale) {
  const DataNode* candidate = nullptr;
  float candidate_scale = 0;
  for (const DataNode* node : job.settings->nodes) {
    const char* id = node->id.c_str();
    // Every node whose id begins with "INPUT" is considered, with or without an "@" scale.
    if (!id || strncmp(id, "INPUT", 5) != 0) continue;
    // For example "INPUT@2x" gives scale 2 and "INPUT@1/2" gives 0.5; a plain "INPUT" counts as 1.
    float s = strncmp(id, "INPUT@", 6) == 0 ? OVI_ParseScaleText(id + 6) : 1.0f;
    // The first node within 0.01 of the output scale, in array order, ends the search.
    if (fabsf(job.s.scale - s) < 0.01f) {
      *input_scale = s;
      return node;
    }
    // The first node is always taken. A later node replaces it only when its scale is larger and
    // the output scale is also above the current one. For example, with output 1.5 and nodes at 1
    // then 2, node 2 replaces node 1 because 2 > 1 and 1.5 > 1.
    if (!candidate || (s > candidate_scale && job.s.scale > candidate_scale)) {
      candidate = node;
      candidate_scale = s;
    }
  }
  if (candidate)
    OV_Log("Selecting bitmap input '%s' for scale %.2fx (closest match).", candidate->id.c_str(), job.s.scale);
  *input_scale = candidate_scale;
  return candidate;
}

// Walks the strip left to right and gives each glyph node, in array order, its next span ink runs.
// The node's number is used directly as the index into the glyph array, so it relies on
// BuildFromBitmap having given entry i the code i.
bool ScanStrip(Job& job, const Strip& strip) {
  Font* font = job.font;
  // The strip's top is its first row with ink; glyph offsets are measured from it.
  int top = -1;
  for (int y = 0; y < strip.height && top < 0; ++y)
    for (int x = 0; x < strip.width; ++x)
      if (strip.Ink(x, y)) {
        top = y;
        break;
      }
  if (top < 0) {
    OV_LogLevel(LOG_WARNING, "No pixels found in font '%s' input bitmap.", job.name);
    return false;
  }
  // Column ink flags are computed once, so the run searches below never rescan rows.
  std::vector<bool> ink(static_cast<size_t>(strip.width));
  for (int x = 0; x < strip.width; ++x) ink[static_cast<size_t>(x)] = strip.ColumnInk(x);
  // Returns the first inked column at or after x, or strip.width when there is none.
  auto next_ink = [&](int x) {
    while (x < strip.width && !ink[static_cast<size_t>(x)]) ++x;
    return x;
  };
  // Returns the first empty column at or after x, which is the end of the current ink run.
  auto next_gap = [&](int x) {
    while (x < strip.width && ink[static_cast<size_t>(x)]) ++x;
    return x;
  };
  int cursor = 0;
  const std::vector<DataNode*>& nodes = job.glyphs->nodes;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const DataNode* node = nodes[k];
    const char* id = node->GetParameter("id");
    if (!id) id = node->id.c_str();
    if (!id) {
      OV_LogLevel(LOG_WARNING, "No id defined for glyph #%d in font '%s'", static_cast<int>(k), job.name);
      continue;
    }
    int code = atoi(id);
    // A skipped node consumes no columns, because cursor is not advanced. The next valid node
    // therefore takes the run this one would have had.
    if (code < 32 || code > 255) {
      OV_LogLevel(LOG_WARNING, "Font '%s' Glyph #%d index %d is out of bounds", job.name, static_cast<int>(k), code);
      continue;
    }
    // Rounded as spacing + 0.5 truncated toward zero: -3 becomes -2.
    int spacing = IntOr(node->GetParameter("spacing"), 0);
    int node_spacing = static_cast<int>(spacing + 0.5);
    if (node_spacing <= 0 && spacing > 0) node_spacing = 1;
    int span = IntOr(node->GetParameter("span"), 1);
    Glyph& g = font->glyphs[code];
    // A glyph with no image, such as a space: it takes no strip columns, and only its advance is
    // set.
    if (span <= 0) {
      g.x_offset = 0;
      g.advance = static_cast<short>(node_spacing + job.s.effective_spacing);
      continue;
    }
    // A glyph covers span ink runs, and its box runs from the start of the first run to the end of
    // the last, gaps included. For example, span 2 with runs at columns 10–12 and 15–17 gives x0 =
    // 10, x1 = 18 and a width of 8.
    int x0 = next_ink(cursor), x1 = x0;
    for (int run = 0; run < span; ++run) {
      int start = next_ink(x1);
      if (start >= strip.width) {
        OV_LogLevel(LOG_WARNING, "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!",
                    job.name ? job.name : "unknown", static_cast<int>(nodes.size() - k));
        return false;
      }
      if (run == 0) x0 = start;
      x1 = next_gap(start);
    }
    cursor = x1;
    // The vertical extent is the first and last rows that have ink anywhere in the glyph's
    // columns.
    int y0 = -1, y1 = -1;
    for (int y = 0; y < strip.height; ++y)
      for (int x = x0; x < x1; ++x)
        if (strip.Ink(x, y)) {
          if (y0 < 0) y0 = y;
          y1 = y;
          break;
        }
    if (y1 + 1 <= y0 || y0 < 0) {
      OV_LogLevel(LOG_WARNING,
                  "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d X1=%d. Hint: "
                  "check the (\") character on different inputs.",
                  static_cast<int>(k), code, y1, y0, x0, x1);
      return false;
    }
    int w = x1 - x0, h = y1 + 1 - y0;
    // Any earlier image for the same code is freed, so a code listed twice keeps only its last
    // glyph.
    free(g.pixels);
    g.pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(w) * h * 4));
    if (!g.pixels) return false;
    for (int row = 0; row < h; ++row)
      memcpy(g.pixels + static_cast<size_t>(row) * w * 4,
             strip.pixels + (static_cast<size_t>(y0 + row) * strip.width + x0) * 4, static_cast<size_t>(w) * 4);
    g.width = w;
    g.height = h;
    g.x_offset = 0;
    // Offsets are measured from the strip's top ink row, so glyphs keep their vertical placement
    // relative to each other.
    g.y_offset = static_cast<short>(y0 - top);
    // The advance is the image width plus the scaled global spacing plus the node's own spacing.
    g.advance = static_cast<short>(w + job.s.effective_spacing + node_spacing);
  }
  int unused = 0;
  // Counts the ink runs left after the last glyph. They only produce a warning; the scan still
  // succeeds.
  for (int x = next_ink(cursor); x < strip.width; x = next_ink(next_gap(x))) ++unused;
  if (unused > 0)
    OV_LogLevel(LOG_WARNING,
                "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read properly! Hint: "
                "check the (\") character on different inputs.",
                job.name, unused);
  return true;
}

bool BuildFromBitmap(Job& job) {
  float input_scale = 1.0f;
  const DataNode* input = ChooseBitmapInput(job, &input_scale);
  if (!input) return Fail(job, kSettingsReason);
  // The factor converts the chosen input to the output scale; for example, output 1.5 from
  // INPUT@2x gives 0.75. An input scale of 0 leaves the factor at 1.
  float factor = input_scale > 0 ? job.s.scale / input_scale : 1.0f;
  // A factor within 0.01 of 1 snaps to 1, so the strip is not resampled over rounding noise.
  if (fabsf(factor - 1.0f) < 0.01f) factor = 1.0f;
  OV_Log("Adjusted scale with %s is %g.", input->id.c_str(), factor);
  const char* file = input->GetParameter("bitmap");
  Bitmap image = {};
  image.name = const_cast<char*>(file ? file : "");
  if (!file || !OVI_ImageLoader()->Load(&image, file)) {
    OV_LogLevel(LOG_WARNING, "Unable to open image file '%s'. Make sure the file '%s' exist.", file ? file : "",
                file ? file : "");
    return false;
  }
  // Sizes are truncated; for example, 1000x40 at 0.75 becomes 750x30.
  if (fabsf(factor - 1.0f) >= 0.000001f) {
    Bitmap resized = {};
    int w = static_cast<int>(image.image_width * factor), h = static_cast<int>(image.image_height * factor);
    bool ok = w > 0 && h > 0 && OVI_CreateImageResized(&resized, &image, w, h);
    // The original pixels are freed whether or not the resize worked. On success, image takes over
    // the resized buffer, which is freed at the end of this function.
    free(image.pixels);
    if (!ok) {
      free(resized.pixels);
      OV_LogLevel(LOG_WARNING, "Unable to open image file '%s'. Make sure the file '%s' exist.", file, file);
      return false;
    }
    image = resized;
  }
  // Entry i gets code i, which ScanStrip relies on when it indexes by code.
  ResetGlyphs(job.font, FONT_INITIAL_GLYPHS);
  for (int i = 0; i < job.font->glyph_count; ++i) job.font->glyphs[i].code = i;
  bool ok = job.glyphs != nullptr;
  if (ok) {
    // Bleeding is done on the whole strip before it is cut into glyphs.
    if (HasTransparency(image.pixels, image.image_width, image.image_height))
      OVI_BleedColourIntoTransparentPixels(image.pixels, image.image_width, image.image_height);
    ok = ScanStrip(job, Strip{image.pixels, image.image_width, image.image_height});
  }
  free(image.pixels);
  // Every failure from this point logs kGlyphsReason, including a missing glyphs array.
  return ok ? true : Fail(job, kGlyphsReason);
}

// ---- TrueType -----------------------------------------------------------------------------------

// Decodes UTF-8 into code points; false for a malformed text.
bool DecodeUtf8(const char* text, std::vector<int>* out) {
  // The lead byte sets the number of continuation bytes. For example, C3 A9 gives extra 1 and a
  // code of 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9. A sequence cut short fails on the
  // terminator, which is not a continuation byte. Codes decoded before a failure stay in out.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int c = *p, extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    if (extra < 0) return false;
    int code = extra == 0 ? c : c & (0x3f >> extra);
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xc0) != 0x80) return false;
      code = code << 6 | (*p & 0x3f);
    }
    out->push_back(code);
  }
  return true;
}

// Codes 37, 58, 59, 64, 96 and those above 122 fall outside these ranges and are not added here.
void MarkFixedSet(std::set<int>* marked) {
  const int ranges[][2] = {{32, 36}, {38, 57}, {60, 63}, {65, 95}, {97, 122}};
  for (const auto& r : ranges)
    for (int c = r[0]; c <= r[1]; ++c) marked->insert(c);
}

// A strings value beginning with '!' disables the strings file, so nothing is marked.
void MarkStrings(const Job& job, const char* strings, std::set<int>* marked) {
  if (strings[0] == '!') return;
  if (!OVFS_FindInSearchPaths(strings, true) && !Exists(strings)) {
    OV_LogLevel(LOG_WARNING, "Unable to locate file '%s' in file system.", strings);
    OV_LogLevel(LOG_ERROR, "Unable to find font language strings xml source file %s", strings);
    return;
  }
  // The strings file is loaded into its own DataManager, which is released when this function
  // returns.
  DataManager db(&service_table);
  if (!db.Load(strings)) return;
  const DataArray* array = db.FindArray("STRINGS");
  if (!array) return;
  for (const DataNode* node : array->nodes) {
    const char* from = node->GetParameter("from");
    if (!from) from = node->id.c_str();
    const char* to = node->GetParameter("to");
    if (!from) {
      OV_LogLevel(LOG_WARNING, "XML '%s' array 'STRINGS' doesn't contain nodes with id and to parameters.", strings);
      continue;
    }
    // "from" texts are added byte by byte without UTF-8 decoding, so each byte value becomes a
    // code.
    for (const unsigned char* b = reinterpret_cast<const unsigned char*>(from); *b; ++b) marked->insert(*b);
    if (!to) continue;
    std::vector<int> codes;
    if (!DecodeUtf8(to, &codes)) {
      OV_LogLevel(LOG_ERROR, "error converting %s\n", to);
      continue;
    }
    for (int code : codes) {
      // Codes at or above 0x10000 are skipped, so the glyph set never goes beyond 16-bit code
      // points.
      if (code >= 0x10000) {
        OV_LogLevel(LOG_WARNING, "UTF32 %d out of range in OVI_CreateFontGlyphsArrayFromStrings in translation '%s'",
                    code, to);
        continue;
      }
      marked->insert(code);
    }
  }
  (void)job;
}

void MarkAdditional(const Job& job, std::set<int>* marked) {
  const DataArray* extra = job.db->FindArray("additional_utf_characters");
  if (!extra) return;
  for (const DataNode* node : extra->nodes) {
    std::vector<int> codes;
    const char* id = node->GetParameter("id");
    if (!id) id = node->id.c_str();
    if (!id || !DecodeUtf8(id, &codes) || codes.empty()) continue;
    // Only the first code point of each id is used.
    if (codes[0] >= 0x10000) OV_LogLevel(LOG_WARNING, "utf32_char >= UNICODE_MAX");
    else marked->insert(codes[0]);
  }
}

// The FreeType library and one face for the duration of a generation.
struct Face {
  // The destructor releases the face before the library, as FreeType requires.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FreeType reads a memory face from this buffer without copying it, so the buffer must outlive
  // the face. As a member, it is destroyed only after the destructor body has released the face.
  std::vector<unsigned char> bytes;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Renders every glyph without an image from the TrueType file; false when the file cannot be used.
bool RenderFromTrueType(Job& job, const std::string& file, int pixel_size, const char* style) {
  Face f;
  // A failed read is turned into FT_Err_Cannot_Open_Resource below, so one message covers both a
  // missing file and a bad face.
  bool read = OVFS_ReadWholeFile(file.c_str(), SOURCE_FILE_MAX_BYTES, &f.bytes) > 0;
  FT_Error error = FT_Init_FreeType(&f.library);
  if (error) {
    OV_LogLevel(LOG_WARNING, "OVI_CreateFontGlyphBitmapsFromTTF::FT_Init_FreeType error %d", error);
    // Cleared so the destructor does not release a handle that was never created.
    f.library = nullptr;
    return false;
  }
  error = read ? FT_New_Memory_Face(f.library, f.bytes.data(), static_cast<FT_Long>(f.bytes.size()), 0, &f.face)
               : FT_Err_Cannot_Open_Resource;
  if (error) {
    OV_LogLevel(LOG_WARNING, "OVI_CreateFontGlyphBitmapsFromTTF::FT_New_Face error %d. Does the font file and path '%s' exist?",
                error, file.c_str());
    f.face = nullptr;
    return false;
  }
  error = FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
  if (error) {
    OV_LogLevel(LOG_WARNING, "OVI_CreateFontGlyphBitmapsFromTTF::FT_Select_Charmap error %d", error);
    return false;
  }
  error = FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixel_size));
  if (error) OV_LogLevel(LOG_WARNING, "OVI_CreateFontGlyphBitmapsFromTTF::FT_Set_Pixel_Sizes error %d", error);
  if (HasWord(style, "BOLD")) f.face->style_flags |= FT_STYLE_FLAG_BOLD;
  if (HasWord(style, "ITALIC")) f.face->style_flags |= FT_STYLE_FLAG_ITALIC;
  bool caps = HasWord(style, "ALL_CAPS");
  Font* font = job.font;
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph& g = font->glyphs[i];
    // Glyphs that already have an image are skipped, which is how a fallback file fills only the
    // glyphs the first file could not.
    if (g.pixels) continue;
    int code = g.code;
    // ALL_CAPS renders a–z from the uppercase outline, but the glyph keeps its lowercase code.
    int look_up = caps && code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    // Index 0 is FreeType's missing glyph. Such glyphs stay without an image, so a fallback font
    // can still fill them.
    if (FT_Get_Char_Index(f.face, static_cast<FT_ULong>(look_up)) == 0) {
      OV_LogLevel(LOG_WARNING, "glyph index is zero. unicode: %d (0x%x) ('%c')", code, code,
                  code > 31 && code < 127 ? code : '?');
      continue;
    }
    error = FT_Load_Char(f.face, static_cast<FT_ULong>(look_up), FT_LOAD_RENDER);
    if (error) {
      OV_LogLevel(LOG_WARNING, "OVI_CreateFontGlyphBitmapsFromTTF::FT_Load_Char unicode %d error %d", code, error);
      continue;
    }
    const FT_GlyphSlot slot = f.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    g.x_offset = 0;
    // The top bearing turns into a distance down from the em top; for example, pixel size 22 with
    // bitmap_top 16 places the glyph 6 rows down.
    g.y_offset = static_cast<short>(pixel_size - slot->bitmap_top);
    g.kerning = nullptr;
    // Only 8-bit gray bitmaps are copied. Any other result leaves no image and counts as width 0
    // when the advance is computed.
    if (w > 0 && h > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      g.pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(w) * h * 4));
      if (!g.pixels) return false;
      g.width = w;
      g.height = h;
      // White with the coverage as alpha: the same bytes in either channel order.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          unsigned char* p = g.pixels + (static_cast<size_t>(y) * w + x) * 4;
          p[0] = p[1] = p[2] = 255;
          // Rows are read through pitch because FreeType may pad each bitmap row.
          p[3] = bitmap.buffer[y * bitmap.pitch + x];
        }
    } else {
      w = 0;
    }
    // Codes below 256 advance one less than the width and others one more; width 10 gives 9 or 11.
    g.advance = static_cast<short>(code < 256 ? w - 1 : w + 1);
    // Forty percent of the pixel size, for example 8 at 22 px. It becomes the whole advance of
    // code 32 and is added to the advance of 0x3002 and 0xff0c.
    int wide = static_cast<int>(pixel_size * 0.4);
    if (code == 32) g.advance = static_cast<short>(wide);
    if (code == 0x3002 || code == 0xff0c) g.advance = static_cast<short>(g.advance + wide);
  }
  return true;
}

bool BuildFromTrueType(Job& job) {
  // This function runs only when INPUT has a "ttf" parameter, so input and ttf are both non-null
  // here.
  const DataNode* input = job.settings->FindNode("INPUT");
  const char* ttf = input->GetParameter("ttf");
  OV_Log("Using TTF source font '%s'.", ttf);
  if (!Exists(ttf)) {
    OV_LogLevel(LOG_WARNING, "Unable to find font source file %s", ttf);
    return false;
  }
  Font* font = job.font;
  // With a strings file, the glyphs are the marked codes in ascending order with no duplicates, so
  // an entry's index no longer equals its code.
  if (const char* strings = input->GetParameter("strings")) {
    OV_Log("Using input strings from '%s'.", strings);
    std::set<int> marked;
    MarkStrings(job, strings, &marked);
    MarkFixedSet(&marked);
    MarkAdditional(job, &marked);
    std::vector<int> codes;
    for (int code : marked)
      if (code > 0 && code < 0x10000) codes.push_back(code);
    ResetGlyphs(font, static_cast<int>(codes.size()));
    for (int i = 0; i < font->glyph_count; ++i) font->glyphs[i].code = codes[static_cast<size_t>(i)];
    font->utf8 = true;
  } else {
    ResetGlyphs(font, FONT_INITIAL_GLYPHS);
    // Without strings: when a glyphs array exists, every entry starts at code 0 and only listed
    // codes 1–255 get their own code. Without a glyphs array, entry i has code i.
    for (int i = 0; i < font->glyph_count; ++i) font->glyphs[i].code = job.glyphs ? 0 : i;
    if (job.glyphs)
      for (const DataNode* node : job.glyphs->nodes) {
        const char* id = node->GetParameter("id");
        if (!id) id = node->id.c_str();
        int code = id ? atoi(id) : 0;
        if (code >= 1 && code <= 255) font->glyphs[code].code = code;
      }
    font->utf8 = false;
  }
  // size_px defaults to 22, is scaled by the output scale and rounded, with a minimum of 1; for
  // example 22 at scale 1.5 gives 33.
  int pixel_size = static_cast<int>(lroundf(IntOr(input->GetParameter("size_px"), 22) * job.s.scale));
  if (pixel_size < 1) pixel_size = 1;
  const char* style = input->GetParameter("style");
  if (!RenderFromTrueType(job, ttf, pixel_size, style)) return false;
  // The fallback is tried as given, then under "../build/". A missing file is only logged, and the
  // render attempt still runs and decides the result.
  if (const char* fallback = input->GetParameter("ttf_fallback")) {
    std::string file = fallback;
    if (!Exists(file)) {
      file = std::string("../build/") + fallback;
      if (!Exists(file)) OV_LogLevel(LOG_ERROR, "fallback file does not exist %s", fallback);
    }
    OV_Log("Using fallback font '%s' for missing glyphs", file.c_str());
    if (!RenderFromTrueType(job, file, pixel_size, style)) return false;
  }
  if (job.glyphs) {
    const std::vector<DataNode*>& nodes = job.glyphs->nodes;
    for (size_t k = 0; k < nodes.size(); ++k) {
      const char* id = nodes[k]->GetParameter("id");
      if (!id) id = nodes[k]->id.c_str();
      if (!id) {
        OV_LogLevel(LOG_WARNING, "No id defined for glyph #%d in font '%s'", static_cast<int>(k), job.name);
        continue;
      }
      int code = atoi(id);
      // Uses the node's spacing plus the unscaled global spacing, rounded with +0.6 and truncated.
      // For example, 2 gives 2 and -1 gives int(-0.4) = 0.
      int e = IntOr(nodes[k]->GetParameter("spacing"), 0) + job.s.spacing;
      int amount = static_cast<int>(e + 0.6);
      if (amount < 1 && e >= 1) amount = 1;
      // Span 0 marks a glyph with no image, whose advance is replaced; for other glyphs the amount
      // is added.
      bool no_image = IntOr(nodes[k]->GetParameter("span"), 1) == 0;
      // Glyphs are matched by code, so every entry carrying the code gets the adjustment.
      for (int i = 0; i < font->glyph_count; ++i) {
        Glyph& g = font->glyphs[i];
        if (g.code != code) continue;
        if (no_image) {
          g.x_offset = 0;
          g.advance = static_cast<short>(amount);
        } else {
          g.advance = static_cast<short>(g.advance + amount);
        }
      }
    }
  }
  return true;
}

// ---- post-processing ------------------------------------------------------------------------------

// Per glyph and row: the rightmost and leftmost ink columns within the tolerance rows around it.
struct InkEdges {
  // Each vector has one entry per glyph row.
  std::vector<int> right, left;  // -1 when the rows hold no ink
};

// Alpha is compared as alpha/255 against the threshold, so 0.75 needs alpha 192 or more.
InkEdges EdgesOf(const Glyph& g, float threshold, int safezone) {
  InkEdges e;
  std::vector<int> right(static_cast<size_t>(g.height), -1), left(static_cast<size_t>(g.height), -1);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.pixels[(static_cast<size_t>(y) * g.width + x) * 4 + 3] / 255.0f >= threshold) {
        if (left[static_cast<size_t>(y)] < 0) left[static_cast<size_t>(y)] = x;
        right[static_cast<size_t>(y)] = x;
      }
  // Each row is widened over the rows within safezone of it: right takes the largest value and
  // left the smallest. With safezone 1, row y uses rows y-1 to y+1.
  e.right.assign(static_cast<size_t>(g.height), -1);
  e.left.assign(static_cast<size_t>(g.height), -1);
  for (int y = 0; y < g.height; ++y)
    for (int d = std::max(0, y - safezone); d <= std::min(g.height - 1, y + safezone); ++d) {
      int r = right[static_cast<size_t>(d)], l = left[static_cast<size_t>(d)];
      if (r > e.right[static_cast<size_t>(y)]) e.right[static_cast<size_t>(y)] = r;
      if (l >= 0 && (e.left[static_cast<size_t>(y)] < 0 || l < e.left[static_cast<size_t>(y)])) e.left[static_cast<size_t>(y)] = l;
    }
  return e;
}

void ApplyEffect(Font* font, const DataNode* node) {
  // Without valid colour parameters the gradient runs between these defaults.
  float top[3] = {1, 0, 0}, bottom[3] = {0, 0, 1};
  auto parse = [](const char* text, float* out) {
    // Only '#' followed by six hex digits is accepted; for example "#ff8000" gives 1, about 0.502,
    // and 0.
    if (!text || text[0] != '#' || strlen(text) < 7) return;
    for (int i = 1; i < 7; ++i)
      if (!strchr("0123456789abcdefABCDEF", text[i])) return;
    for (int c = 0; c < 3; ++c) {
      char pair[3] = {text[1 + 2 * c], text[2 + 2 * c], 0};
      out[c] = strtol(pair, nullptr, 16) / 255.0f;
    }
  };
  parse(node->GetParameter("color_top"), top);
  parse(node->GetParameter("color_bottom"), bottom);
  // Written in the renderer's channel order: order 1 keeps pixels blue, green, red, alpha.
  bool blue_first = core.bitmap_channel_order == 1;
  float size = font->size > 0 ? static_cast<float>(font->size) : 1.0f;
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph& g = font->glyphs[i];
    if (!g.pixels) continue;
    for (int y = 0; y < g.height; ++y) {
      // Uses the font size already updated by PostProcess. For example, size 20 and font row 5
      // give t = 0.25: 75% of the bottom colour and 25% of the top colour. Rows outside 0 to size
      // push t past 0 or 1, hence the clamp below.
      float t = (g.y_offset + y) / size;
      unsigned char rgb[3];
      for (int c = 0; c < 3; ++c) {
        float v = ((1 - t) * bottom[c] + t * top[c]) * 255;
        rgb[c] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      // Only the three colour bytes are replaced. Alpha is kept, so the glyph's shape is
      // unchanged.
      for (int x = 0; x < g.width; ++x) {
        unsigned char* p = g.pixels + (static_cast<size_t>(y) * g.width + x) * 4;
        p[0] = blue_first ? rgb[2] : rgb[0];
        p[1] = rgb[1];
        p[2] = blue_first ? rgb[0] : rgb[2];
      }
    }
  }
}

void PostProcess(Job& job) {
  Font* font = job.font;
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph& g = font->glyphs[i];
    if (!g.pixels) continue;
    if (HasTransparency(g.pixels, g.width, g.height)) OVI_BleedColourIntoTransparentPixels(g.pixels, g.width, g.height);
    // Alpha of 4 or less is cleared to 0, so faint fringe pixels become fully transparent.
    for (size_t p = 0, n = static_cast<size_t>(g.width) * g.height; p < n; ++p)
      if (g.pixels[p * 4 + 3] <= 4) g.pixels[p * 4 + 3] = 0;
  }
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph& g = font->glyphs[i];
    free(g.kerning);
    // Every kerning row is rebuilt. Single-byte fonts get zeroed rows of glyph_count entries.
    // UTF-8 fonts get none, so OVI_DetermineKernPairs skips all of their pairs.
    g.kerning = font->utf8 ? nullptr : static_cast<signed char*>(calloc(static_cast<size_t>(font->glyph_count), 1));
    g.kerning_length = g.kerning ? font->glyph_count : 0;
  }
  if (!HasWord(job.s.tags.c_str(), "DISABLE_KERN_PAIRING"))
    OVI_DetermineKernPairs(font, job.s.kern_threshold, job.s.y_safezone);
  // In UTF-8 fonts, only codes above 255 get the scaled global spacing added here.
  if (font->utf8)
    for (int i = 0; i < font->glyph_count; ++i)
      if (font->glyphs[i].code > 255)
        font->glyphs[i].advance = static_cast<short>(font->glyphs[i].advance + job.s.effective_spacing);
  // The size becomes the larger of the current size and the tallest glyph image, times the
  // multiplier; for example, tallest 30 with 1.2 gives 36.
  int tallest = font->size;
  for (int i = 0; i < font->glyph_count; ++i) tallest = std::max(tallest, font->glyphs[i].pixels ? font->glyphs[i].height : 0);
  font->size = static_cast<int>(tallest * job.s.height_multiplier);
  if (DataArray* effects = job.db->FindArray("effects"))
    for (const DataNode* node : effects->nodes) ApplyEffect(font, node);
  if (job.glyphs)
    for (const DataNode* node : job.glyphs->nodes) {
      const char* id = node->GetParameter("id");
      if (!id) id = node->id.c_str();
      int index = id ? atoi(id) : -1;
      // The id's number is used as an index into the glyph array. That column is cleared in every
      // row, then that glyph's own row is cleared.
      if (!HasWord(node->GetParameter("tags"), "DISABLE_AUTOKERN") || index < 0 || index >= font->glyph_count) continue;
      for (int i = 0; i < font->glyph_count; ++i) {
        Glyph& g = font->glyphs[i];
        if (g.kerning && index < g.kerning_length) g.kerning[index] = 0;
      }
      Glyph& own = font->glyphs[index];
      if (own.kerning) memset(own.kerning, 0, static_cast<size_t>(own.kerning_length));
    }
  int least = font->size;
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph& g = font->glyphs[i];
    // Y_OFFSET is added to every glyph, including glyphs without an image.
    g.y_offset = static_cast<short>(g.y_offset + job.s.y_offset);
    if (g.pixels) least = std::min(least, static_cast<int>(g.y_offset));
  }
  // Glyphs with images are shifted up so that the smallest offset becomes 2; for example, a least
  // offset of 5 moves each one up 3. least starts at the font size, so the shift never exceeds
  // size - 2.
  if (least >= 2)
    for (int i = 0; i < font->glyph_count; ++i)
      if (font->glyphs[i].pixels) font->glyphs[i].y_offset = static_cast<short>(font->glyphs[i].y_offset - (least - 2));
  // TTF fonts use 90% of the size rounded, for example 36 gives 32; bitmap fonts use the size
  // minus 2.
  font->value_a = job.s.input == INPUT_TTF ? static_cast<int>(lround(font->size * 0.9)) : font->size - 2;
  font->line_height = font->size + job.s.line_padding;
  // The file_ copies record the generated values; OVI_WriteFontData writes these fields.
  font->file_value_a = font->value_a;
  font->file_size = font->size;
  font->file_line_height = font->line_height;
}

}  // namespace

// Every 'x' and 'X' is removed, then "a/b" is read as a ratio. For example "2x" gives 2, "1/2x"
// gives 0.5, "/4" gives 0.25 and "3/0" gives 0. Text without a slash goes through atof, so
// unparsable text gives 0.
float OVI_ParseScaleText(const char* text) {
  std::string t;
  for (const char* c = text ? text : ""; *c; ++c)
    if (*c != 'x' && *c != 'X') t += *c;
  size_t slash = t.find('/');
  if (slash == std::string::npos) return static_cast<float>(atof(t.c_str()));
  std::string a = t.substr(0, slash), b = t.substr(slash + 1);
  double top = a.empty() ? 1.0 : atof(a.c_str()), under = b.empty() ? 1.0 : atof(b.c_str());
  return under != 0 ? static_cast<float>(top / under) : 0.0f;
}

// The kerning for glyph a followed by glyph b is stored in b's row at column a. Edges are computed
// once per glyph before the quadratic pair loop.
void OVI_DetermineKernPairs(Font* font, float threshold, int safezone) {
  std::vector<InkEdges> edges(static_cast<size_t>(font->glyph_count));
  for (int i = 0; i < font->glyph_count; ++i)
    if (font->glyphs[i].pixels && font->glyphs[i].width > 0 && font->glyphs[i].height > 0)
      edges[static_cast<size_t>(i)] = EdgesOf(font->glyphs[i], threshold, safezone);
  // Pairs in which either index is 32, 45 or 95 get 0.
  auto skipped = [](int index) { return index == 32 || index == 45 || index == 95; };
  for (int a = 0; a < font->glyph_count; ++a) {
    const Glyph& ga = font->glyphs[a];
    for (int b = 0; b < font->glyph_count; ++b) {
      Glyph& gb = font->glyphs[b];
      if (!ga.kerning || !gb.kerning || a >= gb.kerning_length) continue;
      int value = 0;
      if (!skipped(a) && !skipped(b) && ga.pixels && gb.pixels && ga.width > 0 && ga.height > 0 && gb.width > 0 &&
          gb.height > 0) {
        // The narrower width minus one: the most a pair may be pulled together.
        int limit = std::min(ga.width, gb.width) - 1;
        // Rows are aligned on font position: r counts from the higher glyph's top and is converted
        // to each glyph's own row.
        int base = std::min(ga.y_offset, gb.y_offset);
        int closest = limit;
        const InkEdges& ea = edges[static_cast<size_t>(a)];
        const InkEdges& eb = edges[static_cast<size_t>(b)];
        for (int r = 0; r < std::max(ga.height, gb.height); ++r) {
          int ra = r + base - ga.y_offset, rb = r + base - gb.y_offset;
          // da counts the empty columns right of a's ink in that row, and db the empty columns
          // left of b's ink. Rows without ink count as limit.
          int da = ra >= 0 && ra < ga.height && ea.right[static_cast<size_t>(ra)] >= 0
                       ? ga.width - 1 - ea.right[static_cast<size_t>(ra)]
                       : limit;
          int db = rb >= 0 && rb < gb.height && eb.left[static_cast<size_t>(rb)] >= 0 ? eb.left[static_cast<size_t>(rb)]
                                                                                       : limit;
          closest = std::min(closest, da + db);
        }
        // The result is minus the smallest gap over all rows, capped at limit. For example, widths
        // 10 and 8 (limit 7) with a narrowest gap of 3 give -3.
        value = -std::min(limit, closest);
      }
      if (value > 120 || value < -120)
        OV_LogLevel(LOG_WARNING,
                    "Sanity check fail: OVI_DetermineKernPairs for chars #%d and #%d has too large padding (%d) and "
                    "kern_padding (%d) total. Total needs to fit into 8-bit signed int in selected mft format!",
                    a, b, value, 0);
      // Beyond the signed byte the value is clamped, never wrapped to the other sign.
      gb.kerning[a] = static_cast<signed char>(std::max(-128, std::min(127, value)));
    }
  }
}

bool OVI_GenerateFontFromSource(Font* font) {
  if (!font || !font->name) return false;
  // Value-initialised, so the pointers start null and the Settings take their defaults.
  Job job = {};
  job.font = font;
  job.name = font->name;
  job.source = std::string(font->name) + ".xml";
  OV_Log("Attempting to generate font from source '%s'", job.source.c_str());
  DataManager db(&service_table);
  job.db = &db;
  if (!db.Load(job.source.c_str()) || db.arrays.empty()) return Fail(job, "Database not found or doesn't contain any arrays.");
  job.settings = db.FindArray("settings");
  if (!job.settings) return Fail(job, kSettingsReason);
  job.glyphs = db.FindArray("glyphs");
  Settings& s = job.s;
  const DataArray* st = job.settings;
  // Value is called twice: once to test for the node and once to copy its text.
  s.tags = Value(st, "TAGS") ? Value(st, "TAGS") : "";
  s.spacing = IntOr(Value(st, "SPACING"), 0);
  s.kern_threshold = FloatOr(Value(st, "AUTO_KERN_THRESHOLD"), 0.75f);
  s.y_safezone = IntOr(Value(st, "Y_SAFEZONE"), 0);
  // Parsed as a float and then truncated toward zero, so 2.7 gives 2.
  s.line_padding = static_cast<int>(FloatOr(Value(st, "LINE_PADDING_OFFSET"), 0));
  s.height_multiplier = FloatOr(Value(st, "FONT_HEIGHT_MULTIPLIER"), 1.0f);
  s.y_offset = IntOr(Value(st, "Y_OFFSET"), 0);
  const char* scale = Value(st, "OUTPUT", "scale");
  s.scale = scale && *scale ? OVI_ParseScaleText(scale) : 1.0f;
  // When INPUT has both a "ttf" and a "bitmap" parameter, the TrueType source wins.
  if (Value(st, "INPUT", "ttf")) s.input = INPUT_TTF;
  else if (Value(st, "INPUT", "bitmap")) s.input = INPUT_BITMAP;
  // The negated range test also rejects NaN, because every comparison with NaN is false.
  if (!(s.scale >= 0.001f && s.scale <= 10.0f)) {
    OV_LogLevel(LOG_WARNING, "OVI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 and < 10.",
                s.scale, job.name);
    s.scale = 1.0f;
  }
  s.effective_spacing = static_cast<int>(s.spacing * s.scale + 0.4f);
  if (s.effective_spacing == 0 && s.spacing > 0) s.effective_spacing = 1;
  bool built = true;
  if (s.input == INPUT_TTF) built = BuildFromTrueType(job);
  else if (s.input == INPUT_BITMAP) built = BuildFromBitmap(job);
  else if (!font->glyphs) ResetGlyphs(font, 0);
  if (!built) {
    OVI_FreeGlyphs(font);
    return false;
  }
  PostProcess(job);
  return true;
}
