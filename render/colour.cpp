/*
 * Keeps the current drawing colour in draw_colour together with its packed 32-bit form: every
 * setter clamps channels to 0..1 and repacks at once, so quads only read the packed value. The
 * byte order is a flag on the same record, set by the two OV_SetColor variants or
 * OVI_SetColourOrder. The initial record is opaque white, blue first.
 */
#include "render/colour.h"

DrawColour draw_colour = {{1, 1, 1, 1}, 0xffffffffu, true};

namespace {

// Channel bytes are the float x 255, truncated.
unsigned char Byte(float value) {
  // The negated test sends NaN to 0 as well; 0.5 gives 127.5, truncated to 127.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<unsigned char>(value * 255.0f);
}

float Clamp(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// Every quad reads the packed colour, so it is packed once per change rather than per quad.
void Repack() { draw_colour.packed = OVI_PackColour(draw_colour.colour); }

// Any null pointer drops the whole call, leaving colour and byte order as they were; alpha is
// never touched here.
void Store(const float* red, const float* green, const float* blue, bool bgr) {
  if (!red || !green || !blue) return;
  draw_colour.colour.r = Clamp(*red);
  draw_colour.colour.g = Clamp(*green);
  draw_colour.colour.b = Clamp(*blue);
  draw_colour.blue_first = bgr;
  Repack();
}

}  // namespace

// Alpha goes back to 1 too; the byte order is kept.
void OVI_ResetColour() {
  draw_colour.colour = OV_Color{1, 1, 1, 1};
  Repack();
}

void OVI_SetColourOrder(int vertex_colour_order) {
  draw_colour.blue_first = vertex_colour_order != 0;
  Repack();
}

void OV_CALL OV_SetColorBGR(const float* red, const float* green, const float* blue) {
  Store(red, green, blue, true);
}

void OV_CALL OV_SetColorRGB(const float* red, const float* green, const float* blue) {
  Store(red, green, blue, false);
}

OV_Color* OV_CALL OV_GetColor(OV_Color* out) {
  if (out) *out = draw_colour.colour;
  return out;
}

void OV_CALL OV_SetAlpha(const float* alpha) {
  if (!alpha) return;
  draw_colour.colour.a = Clamp(*alpha);
  Repack();
}

float OV_CALL OV_GetAlpha(void) { return draw_colour.colour.a; }

// Byte 0 is blue or red by the order flag, byte 1 green, byte 2 the other, byte 3 alpha: red
// first, (1, 0.5, 0, 1) packs to 0xFF007FFF.
unsigned OVI_PackColour(const OV_Color& c) {
  bool blue_first = draw_colour.blue_first;
  unsigned first = blue_first ? Byte(c.b) : Byte(c.r);
  unsigned third = blue_first ? Byte(c.r) : Byte(c.b);
  return first | static_cast<unsigned>(Byte(c.g)) << 8 | third << 16 | static_cast<unsigned>(Byte(c.a)) << 24;
}
