/* The sample's own shader: the engine translates shaders/tint.xml for the renderer when it is
   first asked for (HLSL for Direct3D 9). Its pixel shader writes the constant "tint", so the
   band below shows the tint alone. A shader that did
   not load has no constants, and the band is then left out. */
#include "tint.h"

#include <math.h>
#include <stddef.h>

static const EngineServices* ov;
static Shader* shader;
static int tint_index = -1;

void HelloTintInit(const EngineServices* services) {
  ov = services;
  shader = ov->shaders->GetShader("shaders/tint.xml");
  tint_index = shader ? ov->shaders->GetPixelConstantIndex(shader, "tint") : -1;
  ov->OV_Log("hello: tint shader %s", tint_index >= 0 ? "loaded" : "missing");
}

void HelloTintDraw(float seconds, float width, float height) {
  /* Red, green and blue a third of a turn apart: the band runs through the hues about every 6 s. */
  float tint[4], white = 1.0f, left = width * 0.1f, top = height - 60.0f, band = width * 0.8f, tall = 40.0f;
  if (tint_index < 0) return;
  tint[0] = 0.5f + 0.5f * sinf(seconds);
  tint[1] = 0.5f + 0.5f * sinf(seconds + 2.0943951f);
  tint[2] = 0.5f + 0.5f * sinf(seconds + 4.1887902f);
  tint[3] = 1.0f;
  ov->shaders->SetShader(shader);
  ov->shaders->SetPixelConstant(shader, tint_index, 1, tint);
  ov->OV_SetColor(&white, &white, &white);
  ov->OV_DrawRectangle(&left, &top, &band, &tall);
  ov->shaders->SetShader(NULL);
}
