// Text layout: code points read once into tokens (characters with their glyphs, markup tags) and
// cut into lines at a wrap width (font units); the widths of lines and words in font units; text
// sizes in pixels. Drawing (resources/text_draw.cpp) walks the tokens of the lines this makes.
#pragma once

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/fonts.h"
#include "resources/text_markup.h"

struct Bitmap;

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
  size_t first_item, end_item;  // the line's items in its layout [first_item, end_item)
};

// One token of a laid-out text: a character with its glyph, found once for the layout, measuring
// and drawing, or a markup tag. A separator's glyph is found only when the separator stays in a
// line (one that ends a line is never drawn, so a UTF-8 font is not asked for it).
enum { TEXT_ITEM_TAG = -2, TEXT_ITEM_SEPARATOR = -3 };
struct TextItem {
  int glyph;        // the character's glyph index, -1 when the font has none; TEXT_ITEM_TAG for a tag;
                    // TEXT_ITEM_SEPARATOR for a separator that ended a line
  unsigned code;    // the character (for a tag: the index of its TextTagItem)
  size_t position;  // where the token starts in the text
};

// A tag as the layout read it; drawing reads the rest of it again from the text.
struct TextTagItem {
  TagKind kind;
  size_t begin, end;  // the tag's text
  int image_width;    // an image tag's bitmap width in pixels, -1 when there is none
  float scale;        // an image tag's scale
  float scale_value;  // the obsolete scale tag's value (at most 0: ignored)
};

// A text laid out: its tokens in order (every token read, the separators that ended lines
// included) and its lines, each a run of those tokens.
struct TextLayout {
  std::vector<TextItem> items;
  std::vector<TextTagItem> tags;
  std::vector<TextLine> lines;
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

// OVI_Kerning without the call for a glyph that has no kerning row (most have none).
inline int OVI_TextKerning(const Glyph& glyph, int previous_index) {
  return glyph.kerning ? OVI_Kerning(&glyph, previous_index) : 0;
}

// A pixel or font-unit amount as an integer, clamped to +-1e9 first (NaN counts as 0): scales far
// beyond any screen (an image tag's scale=1e30, a text scale of 0.000001) give huge widths, never
// an undefined conversion.
int OVI_TextUnits(float value);

// The pixel width of the named bitmap (-1 when there is none); the reference taken is given back.
int OVI_MarkupImageWidth(const char* source);

// Lays the text out with wrap width w (font units) into layout (its vectors reused): each token is
// read and each character's glyph found once; a word is measured once, at the separator before
// it. At least one line for any text. Takes the font mutex; the glyph indices stay valid, the
// glyphs' addresses only while the caller holds it.
void OVI_LayOut(Font* font, const unsigned* text, size_t length, int wrap_width, const LayoutRules& rules,
                TextLayout* layout);
// The same, giving the lines only.
std::vector<TextLine> OVI_LayOutText(Font* font, const unsigned* text, size_t length, int wrap_width,
                                     const LayoutRules& rules);

// Text size in pixels for the text settings given (0 x 0 for a null font, a font size of 0 or no text).
struct TextSize {
  float width, height;
};
TextSize OVI_MeasureText(Font* font, const unsigned* text, size_t length, float wrap_width, float scale_x,
                         float scale_y, const LayoutRules& rules);
