// Text layout: code points cut into lines at a wrap width (font units), with markup tags read on
// the way; the widths of lines and words in font units; text sizes in pixels. Drawing
// (resources/text_draw.cpp) walks the lines this makes.
#pragma once

#include <stddef.h>

#include <vector>

#include "resources/text_markup.h"

struct Font;

struct TextLine {
  size_t begin, end;  // the line's code points [begin, end); the separator that ended it is in neither
  int width;          // font units
};

struct LayoutRules {
  bool utf8;        // UTF-8 font: glyphs found by code (missing ones added), "sc" tags are scale tags
  int line_limit;   // 1023 or 1024 as the caller's path has it
  bool warn_scale;  // report the obsolete scale tag (Latin-1 layout in developer mode)
  // The width of an image tag's bitmap in pixels, or -1 when it is not found. The default looks the
  // bitmap up and releases it again.
  int (*image_width)(const char* source);
};

// A pixel or font-unit amount as an integer, clamped to +-1e9 first (NaN counts as 0): scales far
// beyond any screen (an image tag's scale=1e30, a text scale of 0.000001) give huge widths, never
// an undefined conversion.
int OVI_TextUnits(float value);

// The pixel width of the named bitmap (-1 when there is none); the reference taken is given back.
int OVI_MarkupImageWidth(const char* source);

// Lays the text out with wrap width w (font units); returns the lines (at least one for any text).
std::vector<TextLine> OVI_LayOutText(Font* font, const unsigned* text, size_t length, int wrap_width,
                                     const LayoutRules& rules);

// The width of the word starting at position (up to the next separator), font units.
int OVI_MeasureWord(Font* font, const unsigned* text, size_t length, size_t position, const LayoutRules& rules);

// Text size in pixels for the text settings given (0 x 0 for a null font, a font size of 0 or no text).
struct TextSize {
  float width, height;
};
TextSize OVI_MeasureText(Font* font, const unsigned* text, size_t length, float wrap_width, float scale_x,
                         float scale_y, const LayoutRules& rules);
