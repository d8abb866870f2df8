// Bitmap fonts: a table of 32 reference-counted records found by name, read from ".mft" files,
// each glyph with its own image, offsets, advance and kerning row; one texture atlas per font,
// packed and uploaded on the main thread; characters a UTF-8 font lacks are added on demand from
// the process-wide TrueType font.
#pragma once

#include <stddef.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/asset_watch.h"
#include "orvel/orvel.h"

struct Bitmap;

// The game's fonts take the first FONT_SLOTS records; the engine's own (the console's) the ones
// after them, so that a game using all of its slots still has a console and the engine never
// takes one of the game's.
enum {
  FONT_SLOTS = OV_MAX_FONTS,
  ENGINE_FONT_SLOTS = 2,
  FONT_INITIAL_GLYPHS = 256,
  FONT_ATLAS_MAX_GLYPHS = 4096,
  FONT_FLAG_GETFONT = 1
};

struct Glyph {
  int code;
  short x_offset, y_offset;
  short advance;
  // Entries for the previous character's glyph index; an index at or beyond kerning_length (and
  // every index when the row is null) kerns 0. Rows exist only where the file or the generator
  // set pairs, so adding glyphs never touches them.
  signed char* kerning;
  int kerning_length;
  int width, height;     // image size in font units
  unsigned char* pixels;  // width x height x 4 bytes in the renderer's channel order, or null
  bool placed;            // the image has a place in the font's atlas texture (below)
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
  // The records the glyph array has room for, glyphs added later included (0: exactly
  // glyph_count, as wherever the array is allocated whole); OVI_FreeGlyphs resets it.
  int glyph_capacity;
  float draw_scale;  // pixels per font unit
  Bitmap* atlas;
  bool atlas_queued;  // guarded by "RESOURCE_QUEUE" (OVI_FontAtlasQueued)
  // The glyph images stopped fitting one atlas: the atlas keeps the glyphs it had (reported once)
  // and characters added since stay undrawn.
  bool atlas_full;
  // Manifest sizes change size, line height and value A; saving writes the file's values.
  int file_value_a, file_size, file_line_height;
  // UTF-8 fonts find glyphs by code through this index (the first glyph of a code): a table for
  // codes below 256 and a map for the rest. It covers the first lookup_count glyphs and is
  // brought up to date by the next lookup when the glyphs change.
  int lookup_count;
  std::vector<int> lookup_low;
  std::unordered_map<int, int> lookup_high;
  // Characters neither the font nor the TrueType font has: reported once, not looked for again.
  std::unordered_set<int> missing;
  // Where characters added from the TrueType font go, measured from the font's own letters on the
  // first add: the pixel size at which the TrueType letter is as tall as the font's, and the
  // font's baseline (font units from the line's top; -1 when the font has no letter to measure:
  // the TrueType font's ascender places the glyphs then).
  bool fallback_measured;
  int fallback_pixel_size;
  int fallback_baseline;
};

// ---- glyphs ---------------------------------------------------------------------------------

// The glyph index of a character, -1 when none: Latin-1 fonts index by code, UTF-8 fonts look
// the code up and add a missing character from the TrueType font (reported once per font and
// character when even that fails). Takes the font mutex ("GET_FONT"). An index stays valid for
// the font's life (glyphs are only appended); a glyph's address does not, since an add on another
// thread may move the array: read glyphs only while holding the font mutex.
int OVI_FindGlyph(Font* font, int code);
// The glyph itself, for a caller that holds the font mutex for as long as it uses the pointer
// (the text layout and drawing hold it for the whole text).
Glyph* OVI_FindGlyphHeld(Font* font, int code);
// The glyph's index in its font, or -1; the kerning entry of glyph at the previous glyph index.
int OVI_GlyphIndex(Font* font, int code);
int OVI_Kerning(const Glyph* glyph, int previous_index);
// Appends a glyph (taking its pixels and row); the other glyphs' rows are left as they are (their
// entries for the new index read as 0). The array grows by half its size at a time, so an add
// costs the same whatever the font's size. Returns the new glyph, null when memory runs out.
Glyph* OVI_AppendGlyph(Font* font, const Glyph& glyph);
// Sets the kerning entry of glyph at the previous glyph index, creating or lengthening its row as
// needed (zeros elsewhere); the row covers at least glyph_count entries. False when memory runs out.
bool OVI_SetKerning(Glyph* glyph, int previous_index, int value, int glyph_count);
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
// Whether the font waits in that queue (characters were added since its atlas was packed).
bool OVI_FontAtlasQueued(Font* font);
// Around the renderer's life: every atlas texture released, then every atlas rebuilt.
void OVI_ReleaseFontAtlases();
void OVI_RestoreFontAtlases();
// Reads a loaded font again after its ".mft" or its source changed (hot reload): loaded into a
// record of its own first, then swapped into the same record (references and flags kept) with
// its atlas rebuilt; an edit that does not load leaves the font as it was.
HotReloadResult OVI_HotReloadFont(Font* font, const char* name, bool source_changed);
// Empties the table (engine state reset and shutdown).
void OVI_ResetFonts();
// Records 0 to FONT_SLOTS - 1 are the game's, then the engine's own.
Font* OVI_FontSlot(int index);
// The game's records in use (the engine's own are not counted against its limit).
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
// The TrueType face's line height and its ascender (the baseline's distance below the line's
// top) in pixels at a pixel size.
int OVI_GlobalFontLineHeight(int pixel_size);
int OVI_GlobalFontAscender(int pixel_size);
// A UTF-8 font of the given pixel size without glyphs, in one of the engine's own records
// (reference count 1): every character it draws comes from the TrueType font. Null when those
// records are taken.
Font* OVI_CreateTrueTypeFont(const char* name, int pixel_size);
