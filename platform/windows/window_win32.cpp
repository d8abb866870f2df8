// The application window: its class, styles and placement, the window procedure (which hands
// every message to the portable translation first), cursors and the primary screen's size.
#include <windows.h>
#include <shellapi.h>

#include "base/core_state.h"
#include "base/log.h"
#include "base/popups.h"
#include "platform/cursors.h"
#include "platform/ov_window.h"

namespace {

// OVI_FindOtherInstanceWindow also searches by this class to find another running copy.
const char kClassName[] = "OrvelWindowClass";
const int kIconResource = 102;
HWND window = nullptr;
// The outer rectangle is recorded after each fullscreen create or adjust.
RECT fullscreen_rectangle;
HCURSOR cursors[CURSOR_COUNT];
// The cursor WM_SETCURSOR applies. It stays null until OVI_LoadCursors runs, and until then the
// class cursor is used.
HCURSOR current_cursor = nullptr;
// Kept apart from current_cursor so the chosen cursor comes back when the pointer is shown again.
bool cursor_hidden = false;

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(w);
      char name[MAX_PATH];
      POINT point = {0, 0};
      // Only the first file of a drop is passed on, at the drop point in client coordinates.
      // DragFinish then releases the drop whether or not a host took it.
      DragQueryPoint(drop, &point);
      const WindowHost* host = OVI_CurrentWindowHost();
      if (DragQueryFileA(drop, 0, name, sizeof name) && host && host->file_dropped)
        host->file_dropped(name, point.x, point.y);
      DragFinish(drop);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel reports screen coordinates; the translation wants client coordinates.
      POINT point = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      // The short casts keep coordinates to the left of or above the primary monitor negative. The
      // rewritten l then goes to both the translation and DefWindowProc.
      ScreenToClient(handle, &point);
      l = MAKELPARAM(point.x, point.y);
      break;
    }
    case WM_SETCURSOR:
      // Handled only over the client area, so borders keep their sizing cursors. Returning TRUE
      // keeps DefWindowProc from resetting the class cursor.
      if (LOWORD(l) == HTCLIENT && current_cursor) {
        SetCursor(cursor_hidden ? nullptr : current_cursor);
        return TRUE;
      }
      break;
    default:
      break;
  }
  const WindowHost* host = OVI_CurrentWindowHost();
  // Every message, including the three above that break out, reaches the engine's translation
  // first.
  WindowAnswer answer = host && host->translate_message ? host->translate_message(message, w, l) : WINDOW_PASS_ON;
  switch (answer) {
    case WINDOW_DONE: return 0;
    case WINDOW_DONE_TRUE: return TRUE;
    case WINDOW_RESTORE: ShowWindow(handle, SW_RESTORE); return 0;
    case WINDOW_VALIDATE: ValidateRect(handle, nullptr); return 0;
    case WINDOW_POST_QUIT: PostQuitMessage(0); return 0;
    case WINDOW_PASS_ON: break;
  }
  // Only WINDOW_PASS_ON reaches the default procedure; the other answers return after their
  // action.
  return DefWindowProcA(handle, message, w, l);
}

struct Placement {
  DWORD style, extended;
  int x, y, width, height;
};

// The window's styles and outer rectangle for a client area of width x height: a centred window,
// a popup when the client fills the desktop, or fullscreen at the origin.
Placement Place(int width, int height, bool windowed) {
  int desktop_width = GetSystemMetrics(SM_CXSCREEN), desktop_height = GetSystemMetrics(SM_CYSCREEN);
  Placement p = {};
  if (windowed) {
    p.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;  // 0x00CB0000
    p.extended = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    // A client area as wide or tall as the desktop gets a borderless popup, so no frame is added
    // around it.
    if (width >= desktop_width || height >= desktop_height) p.style = WS_POPUP;
  } else {
    p.style = WS_POPUP | 0x00000008;
    p.extended = WS_EX_APPWINDOW;
  }
  RECT rectangle = {0, 0, width, height};
  // Turns the client size into the outer size the styles need, so the frame is added around width
  // x height.
  AdjustWindowRectEx(&rectangle, p.style, FALSE, p.extended);
  p.width = rectangle.right - rectangle.left;
  p.height = rectangle.bottom - rectangle.top;
  if (windowed) {
    // Only windowed placements are centred; fullscreen keeps x and y at 0 from the zeroed struct.
    p.x = (desktop_width - p.width) / 2;
    p.y = (desktop_height - p.height) / 2;
    // A window taller than the desktop moves up a further half caption height.
    if (p.y < 0) p.y -= GetSystemMetrics(SM_CYCAPTION) / 2;
  }
  return p;
}

}  // namespace

void OVI_AdjustWindow(int width, int height, bool windowed) {
  if (!window) return;
  Placement p = Place(width, height, windowed);
  // WS_VISIBLE is added so replacing the style does not hide the window. SWP_FRAMECHANGED makes
  // the new frame take effect.
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(p.style | WS_VISIBLE));
  SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(p.extended));
  SetWindowPos(window, HWND_NOTOPMOST, p.x, p.y, p.width, p.height, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  if (!windowed) GetWindowRect(window, &fullscreen_rectangle);
}

void OVI_DesktopSize(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

bool OVI_CreateWindow(const char* title, int width, int height, bool windowed) {
  if (window) {
    OV_LogLevel(LOG_SYSTEM, "Window already created.");
    return true;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  window_class.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow until cursors load
  window_class.lpszClassName = kClassName;
  RegisterClassExA(&window_class);  // fails harmlessly when already registered

  int desktop_width, desktop_height;
  OVI_DesktopSize(&desktop_width, &desktop_height);
  // Uses the same placement as OVI_AdjustWindow, so creating and adjusting give the same
  // rectangle.
  Placement p = Place(width, height, windowed);
  int x = p.x, y = p.y, outer_width = p.width, outer_height = p.height;
  window = CreateWindowExA(p.extended, kClassName, title && *title ? title : "ORVEL", p.style, x, y, outer_width,
                           outer_height, nullptr, nullptr, instance, nullptr);
  if (!window) {
    OV_Log("! Orvel FAILED to Create Window.");
    return false;
  }
  MoveWindow(window, x, y, outer_width, outer_height, FALSE);
  // Brings the window to the front with keyboard focus, shows it and paints it once.
  SetForegroundWindow(window);
  SetFocus(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetFocus(window);
  SetForegroundWindow(window);
  if (!windowed) GetWindowRect(window, &fullscreen_rectangle);
  OV_LogLevel(LOG_SYSTEM, "Created %swindow (%dx%d) on desktop (%dx%d).", windowed ? "" : "fullscreen ", width, height,
              desktop_width, desktop_height);
  // File drops are accepted only in developer mode.
  if (core.developer_mode) DragAcceptFiles(window, TRUE);
  core.active = true;
  OVI_SetPopupOwner(window);
  return true;
}

void OVI_DestroyWindow() {
  OVI_SetPopupOwner(nullptr);
  if (window) DestroyWindow(window);
  window = nullptr;
}

bool OVI_WindowExists() { return window != nullptr; }
void* OVI_WindowHandle() { return window; }

// Drains the queue and returns false on WM_QUIT, which WINDOW_POST_QUIT posts. Messages queued
// after it stay for the next call.
bool OVI_PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

bool OVI_FindOtherInstanceWindow(const char* title) {
  // A null or empty title matches any window of the class. This process's own window does not
  // count as another instance.
  HWND other = FindWindowA(kClassName, title && *title ? title : nullptr);
  return other != nullptr && other != window;
}

void OVI_LoadCursors() {
  // System cursor ids, one per entry in the order of platform/cursors.h; there must be
  // CURSOR_COUNT of them.
  static const WORD system_cursors[CURSOR_COUNT] = {32512, 32649, 32513, 32514, 32515, 32516, 32642,
                                                    32643, 32644, 32645, 32646, 32648, 32651};
  // Every slot is reloaded and current_cursor resets to the first one.
  for (int i = 0; i < CURSOR_COUNT; ++i) cursors[i] = LoadCursorA(nullptr, MAKEINTRESOURCEA(system_cursors[i]));
  current_cursor = cursors[0];
}

void OVI_ShowCursor(int cursor) {
  // Hiding leaves current_cursor alone, and a null slot keeps the previous cursor.
  cursor_hidden = cursor < 0 || cursor >= CURSOR_COUNT;
  if (!cursor_hidden && cursors[cursor]) current_cursor = cursors[cursor];
  // Applied at once here; WM_SETCURSOR keeps it in place as the pointer moves.
  SetCursor(cursor_hidden ? nullptr : current_cursor);
}

// Finds the index by comparing handles. It returns CURSOR_HIDDEN when hidden and 0 when no slot
// matches, as before the cursors load.
int OVI_ShownCursor() {
  if (cursor_hidden) return CURSOR_HIDDEN;
  for (int i = 0; i < CURSOR_COUNT; ++i)
    if (cursors[i] && cursors[i] == current_cursor) return i;
  return 0;
}

// Windows has the one window back end.
void OVI_PreferWindowBackEnd(const char*) {}
const char* OVI_WindowBackEndName() { return "win32"; }
