// The window every frame program draws its stages in: a 480x320 windowed program record with the
// given callbacks, run by the Direct3D 9 renderer in the Windows build and by the OpenGL renderer
// in the SDL2 window of the native desktop build; and the program's entry (FRAME_PROGRAM_MAIN),
// which natively ends with 77 (skipped) when there is no X display.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/frame.h"
#include "core/video.h"
#include "platform/ov_window.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"
#ifdef _WIN32
#include "render/d3d9/renderer_d3d9.h"
#else
#include <SDL.h>

#include "render/gl/renderer_gl.h"
#endif

#ifdef _WIN32
#define FRAME_PROGRAM_MAIN(command_line)                                                  \
  static int FrameProgram([[maybe_unused]] const char* command_line);                                      \
  int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int) { return FrameProgram(line); } \
  static int FrameProgram([[maybe_unused]] const char* command_line)
#else
#define FRAME_PROGRAM_MAIN(command_line)                                   \
  static int FrameProgram([[maybe_unused]] const char* command_line);                       \
  int main(int argc, char** argv) {                                        \
    if (!getenv("DISPLAY")) {                                              \
      fprintf(stderr, "no X display: skipped\n");                          \
      return 77;                                                           \
    }                                                                      \
    return FrameProgram(argc > 1 ? argv[1] : "");                          \
  }                                                                        \
  static int FrameProgram([[maybe_unused]] const char* command_line)
#endif

// The build's renderer for the frame programs.
inline RendererImplementation* FrameRenderer() {
#ifdef _WIN32
  return OVI_Direct3D9Renderer();
#else
  OVI_PreferWindowBackEnd("sdl");
  return OVI_OpenGLRenderer();
#endif
}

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
  UseRenderer(FrameRenderer());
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
  for (int i = 0; i < 5; ++i) Frame();
#ifdef _WIN32
  HWND window = static_cast<HWND>(OVI_WindowHandle());
  RECT client;
  GetClientRect(window, &client);
  bool handed_over = HandOverStage(number, window, client.right, client.bottom, *expected, Frame);
#else
  SDL_Window* window = static_cast<SDL_Window*>(OVI_WindowHandle());
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GL_GetDrawableSize(window, &width, &height);
  bool handed_over = HandOverStageAt(number, x, y, width, height, *expected, Frame);
#endif
  expected->clear();
  return handed_over;
}
