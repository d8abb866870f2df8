/*
 * Splits the code points of marked-up text into tokens and reads the tags among them.
 * OVI_NextMarkupToken tells a character, a "||" literal bar and a |...| tag apart.
 * OVI_ParseMarkupTag copies a tag's code points into a byte buffer and chooses its kind from its
 * leading letters: shader, image, scale, or else colour. It reads the tag's attributes through
 * Attribute and its hex colours through OVI_ParseHexColour. Attribute values are cut to fit fixed
 * buffers.
 */
#include "resources/text_markup.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hexadecimal digits as 0..1, or a negative value when they are not both there.
float Pair(const char* p) {
  int high = HexDigit(p[0]);
  if (high < 0) return -1.0f;
  int low = HexDigit(p[1]);
  if (low < 0) return -1.0f;
  // Worked example: "ff" gives 255/255 = 1.0, and "80" gives 128/255, about 0.502.
  return (high * 16 + low) / 255.0f;
}

// Copies at most size - 1 bytes and always terminates.
void CopyCut(char* out, size_t size, const char* from, size_t length) {
  // size must be at least 1; the callers pass array sizes.
  if (length > size - 1) length = size - 1;
  memcpy(out, from, length);
  out[length] = 0;
}

// The value of attribute name in a tag's text, quotes removed, cut to size. Attributes are
// separated by spaces outside quotes.
bool Attribute(const char* tag, const char* name, char* out, size_t size) {
  size_t name_length = strlen(name);
  const char* p = tag;
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    char quote = 0;
    // A space inside quotes does not end the attribute, so src='a b.png' scale=2 yields "src='a
    // b.png'" and then "scale=2".
    while (*p && (quote || *p != ' ')) {
      if (quote && *p == quote) quote = 0;
      else if (!quote && (*p == '\'' || *p == '"')) quote = *p;
      ++p;
    }
    // The name must be followed directly by '=', so "scalex=2" does not match "scale".
    if (static_cast<size_t>(p - start) > name_length && strncmp(start, name, name_length) == 0 &&
        start[name_length] == '=') {
      const char* value = start + name_length + 1;
      size_t length = static_cast<size_t>(p - value);
      // A quoted value keeps only what is inside its quotes: 'a b' (length 5) becomes "a b"
      // (length 3).
      if (length >= 2 && (value[0] == '\'' || value[0] == '"') && value[length - 1] == value[0]) {
        ++value;
        length -= 2;
      } else if (length >= 1 && (value[0] == '\'' || value[0] == '"')) {
        ++value;  // an opening quote without its end: the rest of the tag
        --length;
      }
      CopyCut(out, size, value, length);
      return true;
    }
  }
  return false;
}

void ReadShaderAttribute(const char* tag, MarkupTag* out) {
  if (!Attribute(tag, "shader", out->shader, sizeof out->shader)) return;
  out->has_shader = true;
  // The literal value NULL selects the default shader.
  out->default_shader = strcmp(out->shader, "NULL") == 0;
}

}  // namespace

Rgba OVI_ParseHexColour(const char* text) {
  Rgba colour = {};
  if (*text == '#') ++text;
  float r = Pair(text);
  // Each pair is read only when the one before it parsed. Pair reads its second digit only after
  // the first is valid, so a terminator stops the reading there.
  float g = r >= 0 ? Pair(text + 2) : -1.0f;
  float b = g >= 0 ? Pair(text + 4) : -1.0f;
  if (b < 0) return colour;
  colour.valid = true;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  // Alpha is optional: "#ff000080" gives an alpha of about 0.5, while six digits leave has_alpha
  // false.
  float a = Pair(text + 6);
  if (a >= 0) {
    colour.has_alpha = true;
    colour.alpha = a;
  }
  return colour;
}

MarkupToken OVI_NextMarkupToken(const unsigned* text, size_t length, size_t position) {
  MarkupToken token = {};
  // position must be below length.
  if (text[position] != '|') {
    token.code = text[position];
    token.next = position + 1;
    return token;
  }
  if (position + 1 < length && text[position + 1] == '|') {
    token.code = '|';
    token.next = position + 2;
    return token;
  }
  token.is_tag = true;
  token.tag_begin = position + 1;
  size_t end = token.tag_begin;
  while (end < length && text[end] != '|') ++end;
  token.tag_end = end;
  // A tag without a closing bar runs to the end of the text.
  token.next = end < length ? end + 1 : length;
  return token;
}

void OVI_ParseMarkupTag(const unsigned* text, size_t begin, size_t end, bool utf8_rules, MarkupTag* out) {
  // The tag as bytes (characters above 255 cannot be part of any attribute: '?'), cut to the buffer.
  char tag[TAG_TEXT_SIZE];
  size_t length = end - begin < sizeof tag - 1 ? end - begin : sizeof tag - 1;
  // Zero code points also become '?', so the only terminator in the buffer is the one written
  // after it.
  for (size_t i = 0; i < length; ++i) tag[i] = text[begin + i] < 256 && text[begin + i] ? static_cast<char>(text[begin + i]) : '?';
  tag[length] = 0;

  memset(out, 0, sizeof *out);
  out->scale = 1.0f;
  if (strncmp(tag, "shader", 6) == 0) {
    out->kind = TAG_SHADER;
    ReadShaderAttribute(tag, out);
    return;
  }
  if (tag[0] == 'i' || tag[0] == 'I') {
    out->kind = TAG_IMAGE;
    char value[TAG_VALUE_SIZE];
    out->has_source = strncmp(tag, "img", 3) == 0 && Attribute(tag, "src", out->source, sizeof out->source);
    if (Attribute(tag, "scale", value, sizeof value)) out->scale = static_cast<float>(atof(value));
    // Converts degrees to radians: angle=90 gives about 1.5708.
    if (Attribute(tag, "angle", value, sizeof value)) out->angle = static_cast<float>(atof(value) * 3.14159265358979323846 / 180.0);
    if (Attribute(tag, "offset", value, sizeof value)) out->offset = atoi(value);
    if (Attribute(tag, "color", value, sizeof value)) out->colour = OVI_ParseHexColour(value);
    ReadShaderAttribute(tag, out);
    return;
  }
  // Under UTF-8 rules any tag starting with "sc" in either case counts, "SCx" included. Otherwise
  // the tag must start with "scale".
  bool scale_tag = utf8_rules ? tolower(static_cast<unsigned char>(tag[0])) == 's' &&
                                    tolower(static_cast<unsigned char>(tag[1])) == 'c'
                              : strncmp(tag, "scale", 5) == 0;
  if (scale_tag) {
    out->kind = TAG_SCALE;
    // atof reads the leading number after the first "scale=", so "scale=2.5" gives 2.5.
    const char* value = strstr(tag, "scale=");
    if (value) {
      char number[TAG_SCALE_VALUE_SIZE];
      CopyCut(number, sizeof number, value + 6, strlen(value + 6));
      out->scale_value = static_cast<float>(atof(number));
    }
    // Zero, negative, NaN and infinite values all become 0, which the layout ignores.
    if (!(out->scale_value > 0.0f) || !isfinite(out->scale_value)) out->scale_value = 0.0f;
    return;
  }
  // Any other tag is read as a colour; one that is not hex leaves valid false.
  out->kind = TAG_COLOUR;
  out->tag_colour = OVI_ParseHexColour(tag);
}
