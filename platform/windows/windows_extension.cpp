// The Windows step of the extension call: clipboard, URLs, native paths, file dialogs, the
// edit-value dialog, the user's region and name, account actions and mouse capture.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "platform/ov_window.h"

namespace {

// Shared result buffer for every text answer, so each call overwrites the last and callers must
// copy before calling again.
char answer[1100];

// False when either string is null.
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Copies at most 1099 characters plus the terminator, and null becomes "".
const char* Answer(const char* text) {
  snprintf(answer, sizeof answer, "%s", text ? text : "");
  return answer;
}

// Null before the window exists.
HWND Window() { return static_cast<HWND>(OVI_WindowHandle()); }

// Path conversions come from the engine through the window's host record; false without one.
bool Virtualise(const char* native, char* out, size_t out_size) {
  const WindowHost* host = OVI_CurrentWindowHost();
  return host && host->virtualise && host->virtualise(native, out, out_size);
}

bool Resolve(const char* name, char* out, size_t out_size) {
  const WindowHost* host = OVI_CurrentWindowHost();
  return host && host->resolve && host->resolve(name, out, out_size);
}

// ShellExecute's result is only logged, and "OK" is returned regardless.
const char* OpenWithShell(const char* target) {
  HINSTANCE result = ShellExecuteA(nullptr, "open", target ? target : "", nullptr, nullptr, SW_SHOWNORMAL);
  OV_Log("ShellExecute open '%s' returned %x", target ? target : "", static_cast<unsigned>(reinterpret_cast<uintptr_t>(result)));
  return "OK";
}

void SetClipboardText(const char* text) {
  // A null text, or a clipboard that cannot be opened, leaves the clipboard untouched.
  if (!text || !OpenClipboard(Window())) return;
  // Emptying makes this window the clipboard owner, which SetClipboardData needs.
  EmptyClipboard();
  size_t size = strlen(text) + 1;
  // Clipboard data must be a moveable global block. The terminator is included in the copy.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block) {
    memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    // On success the clipboard owns the block; it is freed here only when handing it over failed.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

const char* ClipboardText() {
  // An empty answer is returned when the clipboard cannot be opened or holds no text.
  answer[0] = 0;
  if (!OpenClipboard(Window())) return answer;
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (text) {
    snprintf(answer, 1023, "%s", text);  // at most 1022 characters
    GlobalUnlock(data);
  }
  CloseClipboard();
  return answer;
}

// The centre of the window's client area, in screen coordinates.
POINT ClientCentre() {
  RECT client = {0, 0, 0, 0};
  GetClientRect(Window(), &client);
  // Half the client size, then converted to screen coordinates, as GetCursorPos and SetCursorPos
  // use.
  POINT centre = {(client.right - client.left) / 2, (client.bottom - client.top) / 2};
  ClientToScreen(Window(), &centre);
  return centre;
}

const char* FileDialog(bool open, const char* filter) {
  // A filter such as "Images|*.png;*.jpg|All|*.*" ('|' stands for the separators Windows wants).
  std::vector<char> filters(filter ? filter : "", filter ? filter + strlen(filter) : nullptr);
  // Each '|' becomes a NUL. Two more NULs end the last string and the list, so "All|*.*" becomes
  // "All\0*.*\0\0".
  for (char& c : filters)
    if (c == '|') c = 0;
  filters.push_back(0);
  filters.push_back(0);
  char path[260] = "";
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Window();
  dialog.lpstrFilter = filters.data();
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.Flags = 0x808 | (open ? 0x1000 : 0);
  BOOL chosen = open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  // Cancel or failure returns nullptr.
  if (!chosen) return nullptr;
  // Backslashes become forward slashes before the host maps the path.
  for (char* c = path; *c; ++c)
    if (*c == '\\') *c = '/';
  // When the host maps the path, answer holds the engine path; otherwise the native path with
  // forward slashes is returned.
  if (!Virtualise(path, answer, sizeof answer)) return Answer(path);
  return answer;
}

// The edit-value dialog, laid out in memory: an edit control (1001) with OK and Cancel.
struct EditValueState {
  // It seeds the edit control and receives its text when OK is pressed.
  char text[512];
};

INT_PTR CALLBACK EditValueProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  // DWLP_USER is null until WM_INITDIALOG stores the pointer; state is used only after that, on
  // WM_COMMAND.
  EditValueState* state = reinterpret_cast<EditValueState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // This lParam is the value passed to DialogBoxIndirectParamA, the address of the caller's
      // state.
      SetWindowLongPtrA(dialog, DWLP_USER, l);
      SetWindowTextA(dialog, "Edit value");
      SetDlgItemTextA(dialog, 1001, reinterpret_cast<EditValueState*>(l)->text);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        // The text is copied back only on OK; Cancel leaves state holding the initial text.
        GetDlgItemTextA(dialog, 1001, state->text, sizeof state->text);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void AddItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD kind,
             const wchar_t* text) {
  while (t.size() % 2) t.push_back(0);  // items start on a DWORD boundary
  // The item template is 18 bytes, appended as 9 words. The class and title words follow it.
  DLGITEMTEMPLATE item = {style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
  const WORD* words = reinterpret_cast<const WORD*>(&item);
  t.insert(t.end(), words, words + sizeof item / 2);
  // 0xFFFF says the next word is a class ordinal rather than a class name.
  t.push_back(0xFFFF);
  t.push_back(kind);  // a predefined control class
  // The title is written as one word per wchar_t, then NUL-terminated.
  for (; *text; ++text) t.push_back(static_cast<WORD>(*text));
  t.push_back(0);
  t.push_back(0);  // no creation data
}

const char* EditValue(const char* initial) {
  EditValueState state;
  // A null or empty initial value shows the placeholder text instead.
  snprintf(state.text, sizeof state.text, "%s", initial && *initial ? initial : "<insert text here>");
  std::vector<WORD> t;
  // Three items, placed at 0,0 in a 260 x 50 dialog-unit box; DS_CENTER centres the dialog when it
  // opens.
  DLGTEMPLATE header = {DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 3, 0, 0, 260, 50};
  const WORD* words = reinterpret_cast<const WORD*>(&header);
  t.insert(t.end(), words, words + sizeof header / 2);
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard dialog class
  t.push_back(0);  // the title is set when the dialog opens
  // Control id 1001 is the one EditValueProcedure reads and writes.
  AddItem(t, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 246, 14, 1001, 0x0081, L"");
  AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 146, 29, 50, 14, IDOK, 0x0080, L"OK");
  AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, 203, 29, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  // Modal: this call returns only when the dialog closes, so the stack-held state lives
  // throughout.
  INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                           Window(), EditValueProcedure, reinterpret_cast<LPARAM>(&state));
  // Cancel, closing the dialog or a failed dialog all return nullptr.
  if (result != IDOK) return nullptr;
  return Answer(state.text);
}

void PostAccountsAction(const char* list) {
  if (!list) return;
  // Only the text before the first comma is used, and only "PairGamepad" and "Logout" are posted.
  std::string first = list;
  size_t comma = first.find(',');
  if (comma != std::string::npos) first.erase(comma);
  if (first != "PairGamepad" && first != "Logout") return;
  // A heap copy of the name travels with the event, listed as owned when the event is posted.
  char* text = static_cast<char*>(malloc(first.size() + 1));
  if (!text) return;
  memcpy(text, first.c_str(), first.size() + 1);
  ProgramEvent event = {};
  event.type = OV_EVENT_ACCOUNTS;
  event.word[1] = static_cast<int>(reinterpret_cast<intptr_t>(text));
  void* owned[] = {text};
  OVI_PostOwnedEvent(&event, owned, 1);
}

}  // namespace

// Dispatches on the function name. An unknown name, or a null one, returns nullptr.
const char* OVI_WindowExtension(const char* function, const char* parameter) {
  if (!function) return nullptr;
  // Drains only this window's mouse-move messages, so the translation sees them before the call
  // returns.
  if (Is(function, "ReadWindowMouseMessages")) {
    MSG message;
    while (PeekMessageA(&message, Window(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) DispatchMessageA(&message);
    return nullptr;
  }
  if (Is(function, "ClipCursor")) {
    // A case-insensitive "true" confines the pointer to the client area in screen coordinates;
    // anything else releases it.
    if (parameter && _stricmp(parameter, "true") == 0 && Window()) {
      RECT client;
      GetClientRect(Window(), &client);
      POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
      ClientToScreen(Window(), &corners[0]);
      ClientToScreen(Window(), &corners[1]);
      RECT area = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      ClipCursor(&area);
    } else {
      ClipCursor(nullptr);
    }
    return nullptr;
  }
  if (Is(function, "ReadMouseDelta")) {
    if (!Window()) return nullptr;
    // The two key_states slots receive the offset from the client centre, and the pointer is then
    // put back there. Each call therefore measures movement since the last one: a cursor at (410,
    // 300) with centre (400, 300) gives 10 and 0.
    POINT cursor, centre = ClientCentre();
    GetCursorPos(&cursor);
    key_states[508] = cursor.x - centre.x;
    key_states[509] = cursor.y - centre.y;
    SetCursorPos(centre.x, centre.y);
    return nullptr;
  }
  if (Is(function, "Clipboard_SetText")) {
    SetClipboardText(parameter);
    return nullptr;
  }
  if (Is(function, "Clipboard_GetText")) return ClipboardText();
  if (Is(function, "OpenURL") || Is(function, "IPHONE_OpenURL") || Is(function, "ComposeMail"))
    return OpenWithShell(parameter);
  // The host writes straight into answer. The result is nullptr with no parameter or when the
  // conversion fails.
  if (Is(function, "GetNativeOSPath") || Is(function, "ConvertStaticPathToNativeOSPath"))
    return parameter && Resolve(parameter, answer, sizeof answer) ? answer : nullptr;
  if (Is(function, "ConvertNativeOSPathToStaticPath"))
    return parameter && Virtualise(parameter, answer, sizeof answer) ? answer : nullptr;
  if (Is(function, "SetUGCBasePath")) {
    const WindowHost* host = OVI_CurrentWindowHost();
    // A null or empty path is ignored.
    if (parameter && *parameter && host && host->set_base_folder) host->set_base_folder("ugc", parameter);
    return nullptr;
  }
  if (Is(function, "GetRegion")) {
    GEOID nation = GetUserGeoID(GEOCLASS_NATION);
    char code[16] = "";
    // The user's nation as its two-letter ISO code, or an empty string on failure.
    if (GetGeoInfoA(nation, GEO_ISO2, code, sizeof code, 0) <= 0) code[0] = 0;
    return Answer(code);
  }
  if (Is(function, "GetUserName")) {
    char name[257] = "";
    DWORD size = sizeof name;
    // A failed lookup answers an empty string.
    if (!GetUserNameA(name, &size)) name[0] = 0;
    return Answer(name);
  }
  if (Is(function, "SystemInfo")) return "DEPRECATED";
  if (Is(function, "RawInput")) return nullptr;
  // A name containing "Open" selects the open dialog; the other name selects the save dialog.
  if (Is(function, "OpenFileDialog") || Is(function, "SaveFileDialog"))
    return FileDialog(strstr(function, "Open") != nullptr, parameter);
  if (Is(function, "EditValue")) return EditValue(parameter);
  if (Is(function, "Accounts")) {
    PostAccountsAction(parameter);
    return nullptr;
  }
  return nullptr;
}
