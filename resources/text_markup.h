// Markup between vertical bars inside text: "|ff0000|" colours, "|shader shader='glow'|" shaders,
// "|img src='coin' scale=2 angle=90 offset=-3 color=#ffffff80 shader='glow'|" inline images and the
// obsolete "|scale=2|"; "||" is one literal bar. This file only reads tags; layout and drawing act
// on them.
#pragma once

#include <stddef.h>

enum { TAG_VALUE_SIZE = 512, TAG_SCALE_VALUE_SIZE = 16, TAG_TEXT_SIZE = 2048 };

enum TagKind { TAG_SHADER, TAG_IMAGE, TAG_SCALE, TAG_COLOUR };

struct Rgba {
  bool valid;      // six hexadecimal digits were there
  bool has_alpha;  // and two more
  float red, green, blue, alpha;
};

struct MarkupTag {
  TagKind kind;
  // Shader tag and image tag: the shader attribute, when given ("NULL" selects the default).
  bool has_shader;
  bool default_shader;
  char shader[TAG_VALUE_SIZE];
  // Image tag.
  bool has_source;  // only tags that begin with "img" read their bitmap
  char source[TAG_VALUE_SIZE];
  float scale;    // 1 by default
  float angle;    // radians
  int offset;
  Rgba colour;    // invalid: the current colour and alpha stay
  // Obsolete scale tag: the value; at most 0 when missing or unusable (the tag is then ignored).
  float scale_value;
  // Colour tag.
  Rgba tag_colour;
};

// One step through text held as code points: a character (a literal bar for "||") or a tag.
struct MarkupToken {
  bool is_tag;
  unsigned code;      // the character
  size_t tag_begin;   // the tag's text: [tag_begin, tag_end)
  size_t tag_end;
  size_t next;        // where the following token starts
};

// The token at position; a tag without its closing bar runs to the end of the text.
MarkupToken OVI_NextMarkupToken(const unsigned* text, size_t length, size_t position);

// Reads a tag's text. utf8_rules: any tag whose first two letters are s and c (either case) is the
// obsolete scale tag, as UTF-8 fonts read it; otherwise only tags that begin with "scale".
void OVI_ParseMarkupTag(const unsigned* text, size_t begin, size_t end, bool utf8_rules, MarkupTag* out);

// "#rrggbb" / "rrggbbaa" (the '#' optional) read from a text; invalid with fewer than six digits.
Rgba OVI_ParseHexColour(const char* text);
