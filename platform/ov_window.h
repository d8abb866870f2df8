// The application window. Win32 in platform/windows; natively an SDL2 window or the headless
// window, which shows nothing and lets every operation succeed (platform/posix).
#pragma once

#include <stddef.h>
#include <stdint.h>

// The message numbers the engine handles (the values Windows uses).
enum WindowMessage {
  WINDOW_DESTROY = 0x0002,
  WINDOW_SIZE = 0x0005,
  WINDOW_ACTIVATE = 0x0006,
  WINDOW_PAINT = 0x000F,
  WINDOW_CLOSE = 0x0010,
  WINDOW_KEY_DOWN = 0x0100,
  WINDOW_KEY_UP = 0x0101,
  WINDOW_CHARACTER = 0x0102,
  WINDOW_SYSTEM_KEY_DOWN = 0x0104,
  WINDOW_SYSTEM_KEY_UP = 0x0105,
  WINDOW_MOUSE_MOVE = 0x0200,
  WINDOW_LEFT_DOWN = 0x0201,
  WINDOW_LEFT_UP = 0x0202,
  WINDOW_RIGHT_DOWN = 0x0204,
  WINDOW_RIGHT_UP = 0x0205,
  WINDOW_MIDDLE_DOWN = 0x0207,
  WINDOW_MIDDLE_UP = 0x0208,
  WINDOW_WHEEL = 0x020A,  // its position must already be in client coordinates
  WINDOW_EXTRA_DOWN = 0x020B,
  WINDOW_EXTRA_UP = 0x020C,
};

// What the window procedure does after the translation.
enum WindowAnswer {
  WINDOW_PASS_ON,      // the default window procedure
  WINDOW_DONE,         // answer 0
  WINDOW_DONE_TRUE,    // answer 1 (extra mouse buttons)
  WINDOW_RESTORE,      // restore the maximised window, answer 0
  WINDOW_VALIDATE,     // validate the window, answer 0
  WINDOW_POST_QUIT,    // post the quit message, answer 0
};

// What the window needs of the engine above it, handed down by the core at start-up: the
// translation of its messages into engine events, and the paths its extension step converts.
// Until a host is set, messages take the default path and the extension answers nothing.
struct WindowHost {
  WindowAnswer (*translate_message)(unsigned message, uintptr_t wparam, intptr_t lparam);
  void (*file_dropped)(const char* name, int x, int y);  // the name as the system gives it
  bool (*virtualise)(const char* native, char* out, size_t out_size);  // a native path to a virtual one
  bool (*resolve)(const char* name, char* out, size_t out_size);       // a virtual path to a native one
  bool (*set_base_folder)(const char* prefix, const char* folder);
};

// The record stays the caller's; null removes the host.
void OVI_SetWindowHost(const WindowHost* host);
// What the window implementations read: the host set last, or null.
const WindowHost* OVI_CurrentWindowHost();

// Creates the one window with a client area of width x height. Closing it requests quit.
bool OVI_CreateWindow(const char* title, int width, int height, bool windowed);
void OVI_DestroyWindow();
bool OVI_WindowExists();
void* OVI_WindowHandle();
// Dispatches the waiting messages; false when the quit message arrived.
bool OVI_PumpMessages();
// Looks for another instance's window (the single-instance check).
bool OVI_FindOtherInstanceWindow(const char* title);
// Restyles, resizes and places the window for a new screen mode.
void OVI_AdjustWindow(int width, int height, bool windowed);
// The primary screen's size; 0 x 0 when it is not known.
void OVI_DesktopSize(int* width, int* height);
// Makes a cursor of the system set current (platform/cursors.h), or hides it (-1).
void OVI_ShowCursor(int cursor);
// The cursor last made current, -1 while hidden.
int OVI_ShownCursor();
// The window's part of the extension call; null when it does not answer the name.
const char* OVI_WindowExtension(const char* function, const char* parameter);

// The native build's window back ends ("sdl", "headless"): the process entry names the one it
// would like before start-up; -headless or a back end that cannot run gives the headless one.
void OVI_PreferWindowBackEnd(const char* name);
// The back end the window is (or would be) made with: "sdl", "headless" or "win32".
const char* OVI_WindowBackEndName();
