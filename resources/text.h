// Drawing and measuring text through the service table: the process-wide text settings (wrap
// width, alignment flags, scale and angle), printf-style formatting into a per-thread buffer,
// Latin-1 and UTF-8 text, and the glyph quads and inline images drawn through the quad batch.
#pragma once

#include <stddef.h>

#include <vector>

#include "orvel/orvel.h"

enum {
  TEXT_FLAG_RIGHT = OV_TEXT_ALIGN_RIGHT,
  TEXT_FLAG_BOTTOM = OV_TEXT_ALIGN_BOTTOM,
  TEXT_FLAG_MIDDLE = OV_TEXT_ALIGN_VCENTER,
  TEXT_FLAG_CENTRE = OV_TEXT_ALIGN_HCENTER,
  TEXT_FORMAT_BUFFER = OV_TEXT_BUFFER_SIZE,
};

struct TextSettings {
  float wrap_width;
  int flags;
  float scale_x, scale_y;
  float angle;
};

TextSettings OVI_GetTextSettings();
void OVI_SetTextSettings(const TextSettings& settings);
// Back to the start values (wrap width 0, flags 0, scale 1 x 1, angle 0).
void OVI_ResetTextSettings();

void OV_CALL OV_SetTextFlags(int flags);
void OV_CALL OV_SetTextWrapWidth(const float* width);
void OV_CALL OV_SetTextScale(const float* x, const float* y, const float* angle);
float OV_CALL OV_DrawText(Font* font, const float* x, const float* y, const char* format, ...);
void OV_CALL OV_GetTextSize(Font* font, float* width, float* height, const char* format, ...);
float OV_CALL OV_GetTextWidth(Font* font, const char* format, ...);
float OV_CALL OV_GetTextHeight(Font* font, const char* format, ...);

// The text as the font reads it: UTF-8 decoded to code points, or Latin-1 bytes. False (with an
// error logged) when UTF-8 text is malformed.
bool OVI_TextCodes(const Font* font, const char* text, std::vector<unsigned>* out);

// The font and text slots (19-23, 125-127, 132, 138-140).
void OVI_FillTextSlots(EngineServices* table);
