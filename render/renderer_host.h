// What a renderer back end is given of the engine: the one record it reaches the engine through.
// A back end includes this, the render/ headers and the public interface, never the core's state.
// The engine fills the record (core/renderer_host.cpp) and hands it to Initialize; it stays valid
// for the life of the process.
#pragma once

#include "orvel/orvel.h"

struct RendererHost {
  // First, as in the engine's own context record: logging and every service operation.
  const EngineServices* services;
  // The main window the device draws into (an HWND on Windows; null when there is none).
  void* window;
  // Whether a feature word is in the program's or the build variant's feature list.
  bool (*has_feature)(const char* word);
  // The renderer freed or replaced this texture: the drawing state forgets it on every stage.
  void (*texture_released)(void* texture);
  // A render-target bitmap lost its contents and has a new texture: the program is told to
  // draw it again (event 15 with the bitmap).
  void (*render_target_recreated)(Bitmap* bitmap);
  // After a device reset or a display-mode change the engine's drawing state starts afresh.
  void (*reset_drawing_state)();
  // Restyles, resizes and places the window for a new display mode.
  void (*adjust_window)(int width, int height, bool windowed);
};
