// The start of the scene both renderers' frame programs draw (tests/render/d3d9_frames.cpp and
// tests/render/gl_frames.cpp) and the pixels it must show: the background, four solid squares,
// every blend mode over the background, and a scissored draw. Each program draws and expects the
// rest of its scene itself.
#pragma once

#include <string>
#include <vector>

#include "core/service_table.h"
#include "tests/render/pixel_stage.h"

const float kSceneBackground[3] = {0.2f, 0.4f, 0.6f};
const int kSceneBackgroundBytes[3] = {51, 102, 153};

inline void Colour(float r, float g, float b, float a) {
  service_table.OV_SetColor(&r, &g, &b);
  service_table.OV_SetAlpha(&a);
}

inline void Rectangle(float x, float y, float w, float h) { service_table.OV_DrawRectangle(&x, &y, &w, &h); }

inline int ClampByte(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5); }

// What each blend mode gives for a source colour of bytes s and alpha byte a over the background.
inline void BlendResult(int mode, const int s[3], int a, int out[3]) {
  for (int i = 0; i < 3; ++i) {
    double src = s[i] / 255.0, dst = kSceneBackgroundBytes[i] / 255.0, alpha = a / 255.0, v = 0;
    switch (mode) {
      case 1: v = src * alpha + dst * (1 - alpha); break;
      case 2: v = src * alpha + dst; break;
      case 3: v = src; break;
      case 4: v = dst - src * alpha; break;
      case 5: v = dst * src; break;
      case 6: v = dst * src + src * dst; break;
      case 7: v = dst * src + dst; break;
    }
    out[i] = ClampByte(v * 255.0);
  }
}

inline void DrawSceneStart() {
  const EngineServices& ov = service_table;
  ov.OV_Clear(kSceneBackground[0], kSceneBackground[1], kSceneBackground[2]);
  Colour(1, 0, 0, 1);
  Rectangle(10, 10, 40, 40);
  Colour(0, 1, 0, 1);
  Rectangle(60, 10, 40, 40);
  Colour(0, 0, 1, 1);
  Rectangle(110, 10, 40, 40);
  Colour(1, 1, 1, 1);
  Rectangle(160, 10, 40, 40);

  for (int mode = 1; mode <= 7; ++mode) {
    ov.OV_SetBlendMode(mode);
    Colour(0.8f, 0.6f, 0.2f, 0.5f);
    Rectangle(10.0f + (mode - 1) * 50.0f, 70, 40, 40);
  }
  ov.OV_SetBlendMode(1);

  ov.OV_PushScissorRectangle(20, 130, 30, 40);
  Colour(1, 1, 0, 1);
  Rectangle(10, 130, 60, 40);
  ov.OV_PopScissorRectangle();
}

inline void ExpectSceneStart(std::vector<ExpectedPixel>* expected) {
  auto expect = [expected](std::string name, int x, int y, int r, int g, int b, int tolerance = 3) {
    expected->push_back(ExpectedPixel{name, x, y, r, g, b, tolerance});
  };
  expect("background", 5, 5, 51, 102, 153);
  expect("background right", 230, 30, 51, 102, 153);
  expect("red", 30, 30, 255, 0, 0);
  expect("green", 80, 30, 0, 255, 0);
  expect("blue", 130, 30, 0, 0, 255);
  expect("white", 180, 30, 255, 255, 255);
  const int source[3] = {204, 153, 51};  // 0.8, 0.6 and 0.2 times 255, truncated
  for (int mode = 1; mode <= 7; ++mode) {
    int c[3];
    BlendResult(mode, source, 127, c);
    expect("blend " + std::to_string(mode), 30 + (mode - 1) * 50, 90, c[0], c[1], c[2], 4);
  }
  expect("scissored inside", 35, 150, 255, 255, 0);
  expect("scissored left", 14, 150, 51, 102, 153);
  expect("scissored right", 60, 150, 51, 102, 153);
}
