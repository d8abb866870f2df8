// Font generation: fills a font record from its source description, "<font name>.xml", a data
// base that says where the glyphs come from (a bitmap strip drawn by an artist, or a TrueType file
// rendered with FreeType), which characters to take, how to space and kern them, the output scale
// and colour effects. The font loader runs it when a font file cannot be read.
#pragma once

struct Font;

// Generates the glyphs and the three font values of font from "<font->name>.xml". Relative file
// names in the source are found through the file system's search paths. False, with the reason
// reported, when the source or a file it names is missing or damaged; the font then has no
// usable glyphs.
bool OVI_GenerateFontFromSource(Font* font);

// Automatic kerning of a Latin-1 font whose glyphs have kerning rows: for every pair, how far the
// second glyph may move towards the first before their ink (alpha at or above threshold, with a
// vertical tolerance of safezone rows) touches; stored as the second glyph's entry at the first,
// clamped to a signed byte.
void OVI_DetermineKernPairs(Font* font, float threshold, int safezone);

// A scale text: 'x' and 'X' removed, "a/b" a fraction (a missing numerator or denominator counts
// as 1.0), else a number.
float OVI_ParseScaleText(const char* text);
