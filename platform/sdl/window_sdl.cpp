// The native desktop window over SDL2: one window with an OpenGL surface, its events handed to
// the engine as the Windows messages the Win32 edge hands on (the same key codes, the same
// character, mouse, wheel, focus and close messages), the system cursors, the desktop's size,
// message boxes, and the clipboard, URLs and native paths of the extension call.
#include <SDL.h>

#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "base/popups.h"
#include "os/ov_os.h"
#include "platform/cursors.h"
#include "platform/posix/window_back_end.h"
#include "platform/sdl/sdl_keys.h"

namespace {

// The one SDL window. It is null before Create and after Destroy, and Create returns early while
// it is set.
SDL_Window* window = nullptr;
// Cursors indexed by the numbers of platform/cursors.h. LoadCursors fills null slots, Destroy
// frees and nulls them, and ShowCursor skips null slots.
SDL_Cursor* cursors[CURSOR_COUNT];
// True while an Alt key is held, so the keys pressed meanwhile become system-key messages as they
// do on Windows.
bool alt_down = false;

// Values carried in wparam by the imitated Windows messages: the maximized size kind, and the
// X-button number that goes in wparam's high word.
enum { SIZE_MAXIMIZED = 2, EXTRA_BUTTON_1 = 1, EXTRA_BUTTON_2 = 2 };

// Packs a point as a Windows lparam: x in the low 16 bits, y in the next 16, each cut to 16 bits.
// For example (3, -1) gives 0xFFFF0003, and a size of 1920 x 1080 gives 0x04380780.
intptr_t Position(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xffff) << 16) | static_cast<uint32_t>(x & 0xffff));
}

// With no host or no translate callback the answer is WINDOW_PASS_ON, as if the engine had left
// the message to the default action.
WindowAnswer Send(unsigned message, uintptr_t wparam, intptr_t lparam) {
  const WindowHost* host = OVI_CurrentWindowHost();
  return host && host->translate_message ? host->translate_message(message, wparam, lparam) : WINDOW_PASS_ON;
}

// What the default window procedure does with a message the engine passed on: Alt+F4 closes.
void DefaultAction(unsigned message, uintptr_t wparam) {
  // Alt+F4 is the only default action here; any other passed-on message is dropped.
  if (message == WINDOW_SYSTEM_KEY_DOWN && wparam == OV_KEY_F4 && alt_down) Send(WINDOW_CLOSE, 0, 0);
}

void SendKey(const SDL_KeyboardEvent& key, bool down) {
  // A scancode with no Win32 code (0) is dropped entirely, character included.
  int code = OVI_KeyCodeOfScancode(key.keysym.scancode);
  if (code <= 0) return;
  // alt_down is updated before the system test. The Alt press and the keys pressed while Alt is
  // held therefore count as system keys, and Alt's own release is still a system key up because
  // its code is Alt.
  if (code == OV_KEY_ALT) alt_down = down;
  // Keys with Alt held, Alt itself and F10 are system keys on Windows.
  bool system = alt_down || code == OV_KEY_ALT || code == OV_KEY_F10;
  unsigned message = down ? (system ? WINDOW_SYSTEM_KEY_DOWN : WINDOW_KEY_DOWN) : (system ? WINDOW_SYSTEM_KEY_UP : WINDOW_KEY_UP);
  // lparam bit 30: the key was down before (a repeat); bit 31: it is being released.
  intptr_t lparam = (key.repeat ? (1 << 30) : 0) | (down ? 0 : static_cast<intptr_t>(1u << 31)) | 1;
  // lparam bit 0 is a repeat count of 1, so a first press gives 1, an auto-repeat 0x40000001 and a
  // release 0x80000001. Alt+F4 only closes when the engine answers WINDOW_PASS_ON, so any other
  // answer swallows it.
  if (Send(message, static_cast<uintptr_t>(code), lparam) == WINDOW_PASS_ON) DefaultAction(message, static_cast<uintptr_t>(code));
  // Windows turns these keys into characters as well; SDL's text input does not.
  if (down && !system) {
    // System keys get no character, so Alt+Return adds no carriage return.
    int character = OVI_ControlCharacterOfKey(code);
    if (character) Send(WINDOW_CHARACTER, static_cast<uintptr_t>(character), lparam);
  }
}

// One character message per code point of SDL's UTF-8 text.
void SendText(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned code = *p++;
    // The lead byte sets how many continuation bytes follow: 0xF0 and up takes 3, 0xE0 takes 2,
    // 0xC0 takes 1, and anything lower is a single byte.
    int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
    // Keeps the lead byte's payload bits: 0x3F >> 1 = 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    if (extra) code &= 0x3Fu >> extra;
    // The loop stops at the first byte that is not a continuation byte, and that byte starts the
    // next character. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = (code << 6) | (*p++ & 0x3F);
    Send(WINDOW_CHARACTER, code, 1);
  }
}

void SendButton(const SDL_MouseButtonEvent& button, bool down) {
  // The position comes from the SDL event, in window coordinates.
  intptr_t at = Position(button.x, button.y);
  switch (button.button) {
    case SDL_BUTTON_LEFT: Send(down ? WINDOW_LEFT_DOWN : WINDOW_LEFT_UP, 0, at); break;
    case SDL_BUTTON_RIGHT: Send(down ? WINDOW_RIGHT_DOWN : WINDOW_RIGHT_UP, 0, at); break;
    case SDL_BUTTON_MIDDLE: Send(down ? WINDOW_MIDDLE_DOWN : WINDOW_MIDDLE_UP, 0, at); break;
    // The X buttons name themselves in wparam's high word (0x10000 or 0x20000). Other buttons
    // carry 0, and any other SDL button is ignored.
    case SDL_BUTTON_X1: Send(down ? WINDOW_EXTRA_DOWN : WINDOW_EXTRA_UP, EXTRA_BUTTON_1 << 16, at); break;
    case SDL_BUTTON_X2: Send(down ? WINDOW_EXTRA_DOWN : WINDOW_EXTRA_UP, EXTRA_BUTTON_2 << 16, at); break;
    default: break;
  }
}

void SendWheel(const SDL_MouseWheelEvent& wheel) {
  // A flipped wheel reports y inverted, and negating it gives the same sign as an unflipped wheel.
  int steps = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  // A horizontal-only scroll (y is 0) sends nothing.
  if (!steps) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);  // the wheel message carries the pointer's place in the window
  // Each step is 120 units, stored as a signed 16-bit value in wparam's high word. One step gives
  // 0x00780000 and -1 step gives 0xFF880000.
  uintptr_t wparam = static_cast<uintptr_t>(static_cast<uint32_t>((steps * 120) & 0xffff) << 16);
  Send(WINDOW_WHEEL, wparam, Position(x, y));
}

void SendWindowEvent(const SDL_WindowEvent& event) {
  // Only focus, maximize and close are forwarded; resizes, moves and minimizes are ignored.
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: Send(WINDOW_ACTIVATE, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Cleared here because the Alt release may happen in another window and would never reach
      // SendKey.
      alt_down = false;
      Send(WINDOW_ACTIVATE, 0, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      // The new size travels like Windows' WM_SIZE. Only a WINDOW_RESTORE answer acts, mirroring
      // the Win32 procedure's SW_RESTORE; other answers are ignored.
      if (Send(WINDOW_SIZE, SIZE_MAXIMIZED, Position(w, h)) == WINDOW_RESTORE) SDL_RestoreWindow(window);
      break;
    }
    // Pump also notes this event, so the SDL_QUIT that follows does not send a second close.
    case SDL_WINDOWEVENT_CLOSE: Send(WINDOW_CLOSE, 0, 0); break;
    default: break;
  }
}

// The engine's message boxes as SDL's: the buttons of OVOS_MessageBox, their answers, the kind's
// icon. Without a display SDL cannot show one and the text goes to standard error.
int ShowMessageBox(const char* caption, const char* text, int kind, int buttons, void* owner) {
  // Each button's id is the OVOS result value itself, so the id SDL reports can be returned as is.
  static const SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OVOS_RESULT_OK, "OK"}};
  static const SDL_MessageBoxButtonData ok_cancel[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OVOS_RESULT_OK, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, OVOS_RESULT_CANCEL, "Cancel"}};
  static const SDL_MessageBoxButtonData yes_no[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OVOS_RESULT_YES, "Yes"},
                                                    {0, OVOS_RESULT_NO, "No"}};
  static const SDL_MessageBoxButtonData yes_no_cancel[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OVOS_RESULT_YES, "Yes"},
      {0, OVOS_RESULT_NO, "No"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, OVOS_RESULT_CANCEL, "Cancel"}};
  SDL_MessageBoxData box = {};
  // Kind 2 is an error, 1 a warning and any other value information.
  box.flags = kind == 2 ? SDL_MESSAGEBOX_ERROR : kind == 1 ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  box.window = static_cast<SDL_Window*>(owner);
  // SDL gets empty strings in place of a null caption or text, while the fallback still receives
  // the originals.
  box.title = caption ? caption : "";
  box.message = text ? text : "";
  switch (buttons) {
    case OVOS_BUTTONS_OK_CANCEL: box.buttons = ok_cancel, box.numbuttons = 2; break;
    case OVOS_BUTTONS_YES_NO: box.buttons = yes_no, box.numbuttons = 2; break;
    case OVOS_BUTTONS_YES_NO_CANCEL: box.buttons = yes_no_cancel, box.numbuttons = 3; break;
    // Any unrecognised buttons value shows a single OK.
    default: box.buttons = ok, box.numbuttons = 1; break;
  }
  int pressed = 0;
  // A nonzero return means SDL could not show the box, and -1 means it was closed with no button.
  // Both fall back to OVOS_MessageBox with the same arguments.
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return OVOS_MessageBox(caption, text, kind, buttons, owner);
  return pressed;
}

const char* Extension(const char* function, const char* parameter) {
  // Every text result is returned from here, so the next call that fills it overwrites the earlier
  // one and callers must copy before calling again.
  static std::string answer;
  auto is = [function](const char* name) { return strcmp(function, name) == 0; };
  if (is("Clipboard_SetText")) {
    if (parameter) SDL_SetClipboardText(parameter);
    return nullptr;
  }
  if (is("Clipboard_GetText")) {
    char* text = SDL_GetClipboardText();
    // SDL allocates the clipboard copy. It is copied into answer and then freed, and null becomes
    // an empty string.
    answer = text ? text : "";
    SDL_free(text);
    return answer.c_str();
  }
  if (is("OpenURL") || is("IPHONE_OpenURL") || is("ComposeMail")) {
    // The three names share one action. The result is only logged, and "OK" is returned whatever
    // it is.
    int result = SDL_OpenURL(parameter ? parameter : "");
    OV_Log("SDL_OpenURL '%s' returned %d", parameter ? parameter : "", result);
    return "OK";
  }
  const WindowHost* host = OVI_CurrentWindowHost();
  // Stack buffer for the host's converters. On success the path is copied into answer, because
  // this buffer is gone once the function returns.
  char path[4096];
  // Each path request needs a parameter, a host and its callback, and a successful conversion;
  // otherwise it falls through to nullptr.
  if ((is("GetNativeOSPath") || is("ConvertStaticPathToNativeOSPath")) && parameter && host && host->resolve &&
      host->resolve(parameter, path, sizeof path))
    return (answer = path).c_str();
  if (is("ConvertNativeOSPathToStaticPath") && parameter && host && host->virtualise &&
      host->virtualise(parameter, path, sizeof path))
    return (answer = path).c_str();
  return nullptr;
}

bool Supported() {
  // Video starts at most once; later calls, DesktopSize's included, see SDL_WasInit.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  OV_LogLevel(LOG_WARNING, "SDL video is not available (%s); the window is headless.", SDL_GetError());
  return false;
}

// Windowed leaves fullscreen before resizing and then centres. Fullscreen changes only the width
// and height of the window's current display mode, keeping its other fields, and switches to real
// (not desktop) fullscreen.
void Place(int width, int height, bool windowed) {
  if (windowed) {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  } else {
    SDL_DisplayMode mode = {};
    SDL_GetWindowDisplayMode(window, &mode);
    mode.w = width;
    mode.h = height;
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
  }
}

bool Create(const char* title, int width, int height, bool windowed) {
  if (window) {
    OV_LogLevel(LOG_SYSTEM, "Window already created.");
    return true;
  }
  if (!Supported()) return false;
  // The visual is chosen when the window is made: the OpenGL renderer's depth and double buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (windowed ? 0 : SDL_WINDOW_FULLSCREEN);
  // A null or empty title gets the built-in default.
  window = SDL_CreateWindow(title && *title ? title : "ORVEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, flags);
  if (!window) {
    OV_Log("! Orvel FAILED to Create Window (%s).", SDL_GetError());
    return false;
  }
  // File drops are delivered only in developer mode, like DragAcceptFiles on Win32.
  SDL_EventState(SDL_DROPFILE, core.developer_mode ? SDL_ENABLE : SDL_DISABLE);
  // Without text input SDL sends no SDL_TEXTINPUT, and SendText would never run.
  SDL_StartTextInput();
  SDL_RaiseWindow(window);
  int desktop_width = 0, desktop_height = 0;
  OVI_DesktopSize(&desktop_width, &desktop_height);
  OV_LogLevel(LOG_SYSTEM, "Created %swindow (%dx%d) on desktop (%dx%d).", windowed ? "" : "fullscreen ", width, height,
              desktop_width, desktop_height);
  // Create registers the window as popup owner and ShowMessageBox as presenter, and Destroy clears
  // both first.
  core.active = true;
  OVI_SetPopupOwner(window);
  OVI_SetPopupPresenter(ShowMessageBox);
  return true;
}

void Destroy() {
  // Cleared before the window goes, so no message box is handed a destroyed owner.
  OVI_SetPopupPresenter(nullptr);
  OVI_SetPopupOwner(nullptr);
  // Freed cursors are nulled because LoadCursors creates only null slots. A later LoadCursors
  // therefore rebuilds them.
  for (SDL_Cursor*& cursor : cursors) {
    if (cursor) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  alt_down = false;
}

void* Handle() { return window; }

// Drains every pending event and always returns true. Closing reaches the engine as WINDOW_CLOSE,
// not as a false return.
bool Pump() {
  SDL_Event event;
  // Set when this pump forwarded a window close event, so the SDL_QUIT that follows is not sent as
  // a second close.
  bool closed = false;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN: SendKey(event.key, true); break;
      case SDL_KEYUP: SendKey(event.key, false); break;
      case SDL_TEXTINPUT: SendText(event.text.text); break;
      case SDL_MOUSEMOTION: Send(WINDOW_MOUSE_MOVE, 0, Position(event.motion.x, event.motion.y)); break;
      case SDL_MOUSEBUTTONDOWN: SendButton(event.button, true); break;
      case SDL_MOUSEBUTTONUP: SendButton(event.button, false); break;
      case SDL_MOUSEWHEEL: SendWheel(event.wheel); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        SendWindowEvent(event.window);
        break;
      case SDL_DROPFILE: {
        const WindowHost* host = OVI_CurrentWindowHost();
        int x = 0, y = 0;
        // A drop event carries no position, so the pointer's current place stands in.
        SDL_GetMouseState(&x, &y);
        if (host && host->file_dropped) host->file_dropped(event.drop.file, x, y);
        // SDL allocates the dropped path and it is freed right after the callback, so the host
        // must copy it.
        SDL_free(event.drop.file);
        break;
      }
      case SDL_QUIT:
        // A window's close button arrives as its close event first; a signal only as this.
        if (!closed) Send(WINDOW_CLOSE, 0, 0);
        break;
      default: break;
    }
  }
  return true;
}

void Adjust(int width, int height, bool windowed) {
  // Does nothing before Create or after Destroy.
  if (window) Place(width, height, windowed);
}

void DesktopSize(int* width, int* height) {
  SDL_DisplayMode mode;
  // Asks display 0 and may start video through Supported. Both sizes are 0 when video is
  // unavailable or the query fails.
  if (Supported() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *width = mode.w;
    *height = mode.h;
  } else {
    *width = *height = 0;
  }
}

void LoadCursors() {
  // The system set in the order of platform/cursors.h; SDL has no up-arrow and no help cursor.
  static const SDL_SystemCursor system_cursors[CURSOR_COUNT] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_WAIT,
      SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW,
      SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO,
      SDL_SYSTEM_CURSOR_ARROW};
  // The table must keep the Win32 order and CURSOR_COUNT entries. Only null slots are created, so
  // repeat calls keep existing cursors, and a failed creation stays null to be retried next call.
  for (int i = 0; i < CURSOR_COUNT; ++i)
    if (!cursors[i]) cursors[i] = SDL_CreateSystemCursor(system_cursors[i]);
}

void ShowCursor(int cursor) {
  // Any out-of-range number, a negative one included, hides the pointer.
  if (cursor < 0 || cursor >= CURSOR_COUNT) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // A slot that failed to load keeps the previous cursor but still shows the pointer.
  if (cursors[cursor]) SDL_SetCursor(cursors[cursor]);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace

// The fields are positional, so the order of these functions must match WindowBackEnd's field
// order.
const WindowBackEnd sdl_window_back_end = {"sdl", Supported, Create, Destroy, Handle, Pump,
                                           Adjust, DesktopSize, LoadCursors, ShowCursor, Extension};
