// The POSIX window seam: the operations of platform/ov_window.h as one row per back end (the
// headless window, and an SDL2 window where the build has SDL2). platform/posix/window_posix.cpp
// holds the table and hands every call to the row in use.
#pragma once

#include "platform/ov_window.h"

struct WindowBackEnd {
  const char* name;
  bool (*is_supported)();
  bool (*create)(const char* title, int width, int height, bool windowed);
  void (*destroy)();
  void* (*handle)();
  bool (*pump_messages)();
  void (*adjust)(int width, int height, bool windowed);
  void (*desktop_size)(int* width, int* height);
  void (*load_cursors)();
  void (*show_cursor)(int cursor);  // a cursor of platform/cursors.h, or CURSOR_HIDDEN
  // The window's part of the extension call (clipboard, URLs, native paths); null: no answer.
  const char* (*extension)(const char* function, const char* parameter);
};

// The SDL2 window's row (platform/sdl/window_sdl.cpp); only in builds with SDL2.
extern const WindowBackEnd sdl_window_back_end;
