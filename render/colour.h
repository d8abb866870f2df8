// The current drawing colour and alpha, kept as floats and as the packed 4-byte vertex colour in
// the renderer's byte order.
#pragma once

#include "orvel/orvel.h"

// The current colour as floats and packed as the vertex colour 2D quads get (kept up to date by
// every change of colour, alpha or byte order). Read it through the functions below.
struct DrawColour {
  OV_Color colour;
  unsigned packed;
  bool blue_first;
};
extern DrawColour draw_colour;

void OVI_ResetColour();  // white, opaque
inline unsigned OVI_PackedColour() { return draw_colour.packed; }  // the vertex colour 2D quads get
inline float OVI_Alpha() { return draw_colour.colour.a; }          // OV_GetAlpha without the call
unsigned OVI_PackColour(const OV_Color& colour);  // any colour, in the current byte order
// The byte order packed colours follow until one of the OV_SetColor variants sets it again.
void OVI_SetColourOrder(int vertex_colour_order);
// The two variants of OV_SetColor: bytes blue, green, red (vertex colour order 1, as Direct3D
// reads them) or red, green, blue (order 0), alpha last, lowest address first.
void OV_CALL OV_SetColorBGR(const float* red, const float* green, const float* blue);
void OV_CALL OV_SetColorRGB(const float* red, const float* green, const float* blue);
OV_Color* OV_CALL OV_GetColor(OV_Color* out);
void OV_CALL OV_SetAlpha(const float* alpha);
float OV_CALL OV_GetAlpha(void);
