// The window of the native runtime: a row of the window back-end table. The process entry names
// the back end it would like (the desktop runtime asks for "sdl"); -headless, a missing display
// or a build without SDL2 falls back to the headless window, which shows nothing, is always
// active and lets every operation succeed.
#include <string.h>

#include "base/core_state.h"
#include "platform/cursors.h"
#include "platform/posix/window_back_end.h"
#include "platform/system_information.h"

namespace {

bool headless_exists = false;
int shown_cursor = 0;

bool Always() { return true; }
bool HeadlessCreate(const char*, int, int, bool) {
  headless_exists = true;
  core.active = true;
  return true;
}
void HeadlessDestroy() { headless_exists = false; }
void* HeadlessHandle() { return nullptr; }
bool HeadlessPump() { return true; }
void HeadlessAdjust(int, int, bool) {}
// A desktop of a typical size, so that resolution selection behaves as on a real screen.
void HeadlessDesktop(int* width, int* height) {
  *width = 1280;
  *height = 1024;
}
void HeadlessLoadCursors() {}
void HeadlessShowCursor(int) {}
const char* HeadlessExtension(const char*, const char*) { return nullptr; }

const WindowBackEnd headless_window = {"headless", Always, HeadlessCreate, HeadlessDestroy, HeadlessHandle,
                                       HeadlessPump, HeadlessAdjust, HeadlessDesktop, HeadlessLoadCursors,
                                       HeadlessShowCursor, HeadlessExtension};

const WindowBackEnd* const back_ends[] = {
#ifdef ORVEL_HAS_SDL2
    &sdl_window_back_end,
#endif
    &headless_window,
};

const char* wanted = "headless";
const WindowBackEnd* in_use = nullptr;  // fixed once a window was made

const WindowBackEnd* Current() {
  if (in_use) return in_use;
  if (core.headless) return &headless_window;
  for (const WindowBackEnd* back_end : back_ends)
    if (strcmp(back_end->name, wanted) == 0 && back_end->is_supported()) return back_end;
  return &headless_window;
}

}  // namespace

void OVI_PreferWindowBackEnd(const char* name) {
  wanted = name ? name : "headless";
  in_use = nullptr;
}

const char* OVI_WindowBackEndName() { return Current()->name; }

bool OVI_CreateWindow(const char* title, int width, int height, bool windowed) {
  const WindowBackEnd* back_end = Current();
  if (!back_end->create(title, width, height, windowed)) return false;
  in_use = back_end;
  return true;
}

void OVI_DestroyWindow() {
  Current()->destroy();
  headless_exists = false;
  in_use = nullptr;
}

bool OVI_WindowExists() { return in_use != nullptr && (in_use != &headless_window || headless_exists); }
void* OVI_WindowHandle() { return Current()->handle(); }
bool OVI_PumpMessages() { return Current()->pump_messages(); }
bool OVI_FindOtherInstanceWindow(const char*) { return false; }
void OVI_DesktopSize(int* width, int* height) { Current()->desktop_size(width, height); }
void OVI_LoadCursors() { Current()->load_cursors(); }
void OVI_ShowCursor(int cursor) {
  shown_cursor = cursor >= 0 && cursor < CURSOR_COUNT ? cursor : CURSOR_HIDDEN;
  Current()->show_cursor(shown_cursor);
}
int OVI_ShownCursor() { return shown_cursor; }
const char* OVI_WindowExtension(const char* function, const char* parameter) {
  return function ? Current()->extension(function, parameter) : nullptr;
}
void OVI_AdjustWindow(int width, int height, bool windowed) { Current()->adjust(width, height, windowed); }

// No operating-system texts are collected natively; there is no DirectX to ask.
void OVI_ReadPlatformInformation(SystemInformation*) {}
int OVI_ProbeDirectXVersion() { return -1; }
