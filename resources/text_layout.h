// Text layout: code points cut into lines at a wrap width (font units), with markup tags read on
// the way; the widths of lines and words in font units; text sizes in pixels. Drawing
// (resources/text_draw.cpp) walks the lines this makes.
#pragma once

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/text_markup.h"

struct Bitmap;
struct Font;

// The bitmaps of one text's image tags, each obtained once for the text's layout and drawing and
// given back when the text is done (with reference counting off, a bitmap released between the
// passes would be destroyed and loaded again each time).
class TextImages {
 public:
  TextImages() = default;
  TextImages(const TextImages&) = delete;
  TextImages& operator=(const TextImages&) = delete;
  ~TextImages();
  // The named bitmap, loaded on first use; null when it cannot be.
  Bitmap* Get(const char* source);
  // Its pixel width when it is ready to draw, else -1.
  int Width(const char* source);

 private:
  std::vector<std::pair<std::string, Bitmap*>> held_;
};

struct TextLine {
  size_t begin, end;  // the line's code points [begin, end); the separator that ended it is in neither
  int width;          // font units
};

struct LayoutRules {
  bool utf8;        // UTF-8 font: glyphs found by code (missing ones added), "sc" tags are scale tags
  int line_limit;   // 1023 or 1024 as the caller's path has it
  bool warn_scale;  // report the obsolete scale tag (Latin-1 layout in developer mode)
  // The width of an image tag's bitmap in pixels, or -1 when it is not found. Without it the
  // bitmaps come from images, or, without those, are looked up and released again.
  int (*image_width)(const char* source);
  TextImages* images;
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
