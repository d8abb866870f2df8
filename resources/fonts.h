// Bitmap fonts: a table of 32 reference-counted records found by name, read from ".mft" files,
// each glyph with its own image, offsets, advance and kerning row; one texture atlas per font,
// packed and uploaded on the main thread; characters a UTF-8 font lacks are added on demand from
// the process-wide TrueType font.
#pragma once

#include <stddef.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "orvel/orvel.h"

struct Bitmap;

enum { FONT_SLOTS = OV_MAX_FONTS, FONT_INITIAL_GLYPHS = 256, FONT_ATLAS_MAX_GLYPHS = 4096, FONT_FLAG_GETFONT = 1 };

struct Glyph {
  int code;
  short x_offset, y_offset;
  short advance;
  signed char* kerning;  // one entry per glyph of the font (the previous character's glyph), or null
  int width, height;     // image size in font units
  unsigned char* pixels;  // width x height x 4 bytes in the renderer's channel order, or null
  float left, top, right, bottom;  // the image's rectangle in the font's atlas
};

struct Font {
  char* name;  // the slot is free while this is null
  short reference_count;
  int flags;
  bool utf8;
  int value_a;      // carried, scaled by the manifest size and saved; not used for layout
  int size;         // pixels
  int line_height;  // pixels
  Glyph* glyphs;
  int glyph_count;
  float draw_scale;  // pixels per font unit
  Bitmap* atlas;
  bool atlas_queued;
  // Manifest sizes change size, line height and value A; saving writes the file's values.
  int file_value_a, file_size, file_line_height;
  // UTF-8 fonts find glyphs by code through this index (the first glyph of a code): a table for
  // codes below 256 and a map for the rest. It covers the first lookup_count glyphs and is
  // brought up to date by the next lookup when the glyphs change.
  int lookup_count;
  std::vector<int> lookup_low;
  std::unordered_map<int, int> lookup_high;
};

// ---- glyphs ---------------------------------------------------------------------------------

// The glyph of a character: Latin-1 fonts index by code, UTF-8 fonts look the code up and add a
// missing character from the TrueType font (reported when even that fails). Null when none.
// Lookups and adds hold the font mutex ("GET_FONT"); an add may move the glyph array, so the
// glyph stays valid while the caller holds that mutex (drawing and measuring text hold it for
// the whole text) or while no other thread adds characters to the font.
Glyph* OVI_FindGlyph(Font* font, int code);
// The same for a caller that already holds the font mutex (the text layout's inner loops).
Glyph* OVI_FindGlyphHeld(Font* font, int code);
// The glyph's index in its font, or -1; the kerning entry of glyph at the previous glyph index.
int OVI_GlyphIndex(Font* font, int code);
int OVI_Kerning(const Glyph* glyph, int previous_index);
// Appends a glyph (taking its pixels) and grows every kerning row to the new count, the new
// entries 0. Returns the new glyph.
Glyph* OVI_AppendGlyph(Font* font, const Glyph& glyph);
// Frees the glyphs' images and kerning rows and the array.
void OVI_FreeGlyphs(Font* font);

// ---- ".mft" files (resources/font_file.cpp) ---------------------------------------------------

// Reads a font file's bytes into font (its glyph array replaced). channel_order is the renderer's
// bitmap channel order: 1 keeps images as blue, green, red, alpha. On failure the font keeps no
// glyphs and *header holds the magic as read (for the report).
bool OVI_ReadFontData(Font* font, const unsigned char* data, size_t size, int channel_order, std::string* header);
// The version-6 file of a font; images written red, green, blue, alpha.
std::vector<unsigned char> OVI_WriteFontData(const Font* font, int channel_order);

// ---- the table (resources/fonts.cpp) ----------------------------------------------------------

void OVI_FillFontSlots(EngineServices* table);
Font* OV_CALL OV_GetFont(const char* name);
Font* OV_CALL OV_LoadFont(const char* name);
ov_bool OV_CALL OV_RecreateFontAtlas(Font* font);
void OV_CALL OV_ReleaseFont(Font* font);
ov_bool OV_CALL OV_SaveFont(Font* font, const char* path);

// The frame's step: fonts queued for their atlas packed and uploaded (main thread).
void OVI_ProcessFontQueue();
// Around the renderer's life: every atlas texture released, then every atlas rebuilt.
void OVI_ReleaseFontAtlases();
void OVI_RestoreFontAtlases();
// Empties the table (engine state reset and shutdown).
void OVI_ResetFonts();
Font* OVI_FontSlot(int index);
int OVI_FontSlotsUsed();

// The sums the memory estimates and the resource listing show, and the listing's lines.
struct FontUsage {
  double system, gpu, image;
  int used;
};
FontUsage OVI_FontUsage();
double OVI_ListFonts();

// ---- the TrueType font (resources/truetype_fallback.cpp) --------------------------------------

// Loads "global.ttf" (else "fonts/global.ttf") once; false when it cannot.
bool OVI_InitializeGlobalFont();
// Renders a character at a pixel size into a new glyph record (white, alpha = coverage).
bool OVI_RenderGlobalGlyph(int code, int pixel_size, Glyph* out);
// Frees the TrueType face (shutdown, tests).
void OVI_CloseGlobalFont();
// The TrueType face's line height in pixels at a pixel size.
int OVI_GlobalFontLineHeight(int pixel_size);
// A UTF-8 font of the given pixel size without glyphs, in a slot of the table (reference count 1):
// every character it draws comes from the TrueType font. Null when the table is full.
Font* OVI_CreateTrueTypeFont(const char* name, int pixel_size);
