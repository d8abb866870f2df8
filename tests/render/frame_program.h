// The window every frame program draws its stages in: a 480x320 windowed program record with the
// given callbacks, run by the Direct3D 9 renderer.
#pragma once

#include <stdio.h>
#include <string.h>

#include <vector>

#include "core/frame.h"
#include "core/video.h"
#include "platform/ov_window.h"
#include "render/d3d9/renderer_d3d9.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

// Fills `record` and opens the window and the renderer; false, with a line on standard error
// naming `program`, when either fails.
inline bool OpenFrameWindow(const char* program, ProgramInterface* record, const char* title,
                            ov_bool(OV_CALL* init)(void), void(OV_CALL* render)(float seconds)) {
  memset(record, 0, sizeof *record);
  record->api_version = OV_INTERFACE_VERSION;
  strcpy(record->title, title);
  record->video.width = record->video.reference_width = 480;
  record->video.height = record->video.reference_height = 320;
  record->video.windowed = 1;
  record->init = init;
  record->render = render;
  UseProgram(record);
  UseRenderer(OVI_Direct3D9Renderer());
  if (!OVI_CreateWindow(record->title, 480, 320, true) || !OVI_InitializeRenderer()) {
    fprintf(stderr, "%s: no window or no renderer\n", program);
    return false;
  }
  UseLandscapeDisplay();
  return true;
}

inline void Frame() {
  OVI_PumpMessages();
  OVI_Frame();
}

// Shows the frames until the checker has looked at them; the expected pixels are used up.
inline bool ShowStage(int number, std::vector<ExpectedPixel>* expected) {
  HWND window = static_cast<HWND>(OVI_WindowHandle());
  for (int i = 0; i < 5; ++i) Frame();
  RECT client;
  GetClientRect(window, &client);
  bool handed_over = HandOverStage(number, window, client.right, client.bottom, *expected, Frame);
  expected->clear();
  return handed_over;
}
