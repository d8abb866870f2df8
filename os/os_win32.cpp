// Win32 implementation of the operating-system services.
#include "os/ov_os.h"

#include <windows.h>
#include <mmsystem.h>
#include <direct.h>
#include <io.h>
#include <process.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

namespace {

// ThreadStart carries the function and argument through _beginthreadex, which passes a single
// pointer; OVOS_StartThread allocates it on the heap and ThreadEntry frees it.
struct ThreadStart {
  OVOS_ThreadFunction function;
  void* argument;
};

unsigned __stdcall ThreadEntry(void* raw) {
  // The start data is copied and the block freed before the function runs, so the allocation is
  // not held for the thread's whole life.
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.function(start.argument);
  return 0;
}

// Each thread keeps its own last library error, so a failure on one thread cannot overwrite the
// text another thread is reading; longer messages are cut to 255 characters.
thread_local char library_error[256];
bool headless_popups = false;

// GetLastError is evaluated as an argument straight after the failed LoadLibraryA or
// GetProcAddress, before snprintf runs; a null name prints as ''.
void RememberLibraryError(const char* what, const char* name) {
  snprintf(library_error, sizeof library_error, "%s '%s' failed (error %lu)", what, name ? name : "",
           static_cast<unsigned long>(GetLastError()));
}

}  // namespace

struct OVOS_CriticalSection {
  CRITICAL_SECTION section;
};

struct OVOS_NamedMutex {
  HANDLE handle;
};

void* OVOS_StartThread(OVOS_ThreadFunction function, void* argument) {
  ThreadStart* start = new ThreadStart{function, argument};
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadEntry, start, 0, nullptr);
  // On success ThreadEntry owns and deletes start; when _beginthreadex fails no thread runs, so
  // the block is deleted here.
  if (!handle) {
    delete start;
    return nullptr;
  }
  return reinterpret_cast<void*>(handle);
}

bool OVOS_WaitThread(void* thread, unsigned timeout_ms) {
  // False for a null handle, a time-out or a failed wait; only WAIT_OBJECT_0 means the thread
  // ended.
  return thread && WaitForSingleObject(static_cast<HANDLE>(thread), timeout_ms) == WAIT_OBJECT_0;
}

void OVOS_CloseThread(void* thread) {
  if (thread) CloseHandle(static_cast<HANDLE>(thread));
}

unsigned OVOS_CurrentThreadId() { return GetCurrentThreadId(); }

OVOS_CriticalSection* OVOS_CreateCriticalSection() {
  OVOS_CriticalSection* section = new OVOS_CriticalSection;
  InitializeCriticalSection(&section->section);
  return section;
}

void OVOS_DestroyCriticalSection(OVOS_CriticalSection* section) {
  if (!section) return;
  DeleteCriticalSection(&section->section);
  delete section;
}

// The owning thread may enter again, and each enter needs its own leave; these three calls have no
// null check, unlike OVOS_DestroyCriticalSection.
void OVOS_EnterCriticalSection(OVOS_CriticalSection* section) { EnterCriticalSection(&section->section); }
bool OVOS_TryEnterCriticalSection(OVOS_CriticalSection* section) {
  return TryEnterCriticalSection(&section->section) != 0;
}
void OVOS_LeaveCriticalSection(OVOS_CriticalSection* section) { LeaveCriticalSection(&section->section); }

OVOS_NamedMutex* OVOS_CreateNamedMutex(const char* name, bool* already_exists) {
  // Only the name marks the running instance: nobody owns the mutex, so nothing waits on it.
  HANDLE handle = CreateMutexA(nullptr, FALSE, name);
  // GetLastError is read right after CreateMutexA; already_exists stays false when creation
  // failed.
  if (already_exists) *already_exists = handle && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!handle) return nullptr;
  return new OVOS_NamedMutex{handle};
}

void OVOS_CloseNamedMutex(OVOS_NamedMutex* mutex) {
  if (!mutex) return;
  CloseHandle(mutex->handle);
  delete mutex;
}

// timeBeginPeriod and timeEndPeriod must be called in matching pairs with the same period, here 1
// ms.
void OVOS_BeginTimerPeriod() { timeBeginPeriod(1); }
void OVOS_EndTimerPeriod() { timeEndPeriod(1); }
// Elapsed times are taken by unsigned subtraction, which stays right across the wrap: a start of
// 0xFFFFFFF0 and a current value of 0x10 give 0x20, which is 32 ms.
unsigned OVOS_Milliseconds() { return timeGetTime(); }
void OVOS_Sleep(unsigned milliseconds) { Sleep(milliseconds); }

void OVOS_ExitProcess(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) Sleep(INFINITE);  // TerminateProcess of the own process does not return
}

void* OVOS_LoadLibrary(const char* path) {
  HMODULE module = LoadLibraryA(path);
  if (!module) RememberLibraryError("LoadLibrary", path);
  return reinterpret_cast<void*>(module);
}

void* OVOS_GetSymbol(void* library, const char* name) {
  FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
  if (!symbol) RememberLibraryError("GetProcAddress", name);
  return reinterpret_cast<void*>(symbol);
}

void OVOS_FreeLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

const char* OVOS_LibraryError() { return library_error; }

bool OVOS_GetUserFolder(OVOS_Folder folder, char* out, size_t out_size) {
  char path[MAX_PATH];
  // Any folder other than OVOS_FOLDER_DOCUMENTS selects application data; CSIDL_FLAG_CREATE
  // creates the folder when it is missing.
  int csidl = folder == OVOS_FOLDER_DOCUMENTS ? CSIDL_PERSONAL : CSIDL_APPDATA;
  if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) return false;
  size_t length = strlen(path);
  while (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) path[--length] = 0;
  // Every trailing separator has been stripped, so the copy needs room for the text and the
  // terminator: a 20-character path needs an out_size of at least 21, and out is untouched when it
  // is smaller.
  if (length + 1 > out_size) return false;
  memcpy(out, path, length + 1);
  return true;
}

void OVOS_SetHeadlessPopups(bool headless) { headless_popups = headless; }

int OVOS_MessageBox(const char* caption, const char* text, int kind, int buttons, void* owner) {
  // yes picks the headless answer: OVOS_RESULT_YES for both Yes/No sets, OVOS_RESULT_OK for the
  // others, OK+Cancel included.
  bool yes = buttons == OVOS_BUTTONS_YES_NO || buttons == OVOS_BUTTONS_YES_NO_CANCEL;
  if (headless_popups) {
    fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return yes ? OVOS_RESULT_YES : OVOS_RESULT_OK;
  }
  static const UINT icons[] = {MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION};
  // kind indexes the icon table directly; values outside 0..3 get the information icon.
  UINT icon = kind >= 0 && kind <= 3 ? icons[kind] : MB_ICONINFORMATION;
  UINT type = buttons == OVOS_BUTTONS_OK_CANCEL        ? MB_OKCANCEL
              : buttons == OVOS_BUTTONS_YES_NO_CANCEL ? MB_YESNOCANCEL
              : buttons == OVOS_BUTTONS_YES_NO        ? MB_YESNO
                                                      : MB_OK;
  // MessageBoxA returns IDOK 1, IDCANCEL 2, IDYES 6 or IDNO 7, the same numbers as OVOS_RESULT_*,
  // so its result passes through unchanged; without an owner, MB_TASKMODAL disables the calling
  // thread's top-level windows while the box is open.
  return MessageBoxA(static_cast<HWND>(owner), text, caption, type | icon | (owner ? 0 : MB_TASKMODAL));
}

bool OVOS_ExecutableFolder(char* out, size_t out_size) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA returns the buffer size when it truncated, so length >= sizeof path rejects
  // a cut path.
  if (length == 0 || length >= sizeof path) return false;
  char* cut = strrchr(path, '\\');
  char* slash = strrchr(path, '/');
  if (slash > cut) cut = slash;
  if (!cut) return false;
  *cut = 0;
  if (strlen(path) + 1 > out_size) return false;
  memcpy(out, path, strlen(path) + 1);
  return true;
}

bool OVOS_CreateFolder(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return true;
  DWORD attributes = GetFileAttributesA(path);
  // CreateDirectoryA also fails when the folder already exists, which counts as success; an
  // existing file of that name gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OVOS_RemoveFolder(const char* path) { return _rmdir(path) == 0; }
bool OVOS_DeleteFile(const char* path) { return DeleteFileA(path) != 0; }

bool OVOS_ListFolder(const char* path, OVOS_FolderVisitor visit, void* context) {
  char pattern[MAX_PATH + 4];
  snprintf(pattern, sizeof pattern, "%s/*", path);
  struct _finddata64i32_t entry;
  intptr_t search = _findfirst64i32(pattern, &entry);
  if (search == -1) return false;
  do {
    // In a do-while, continue jumps to the _findnext64i32 condition, so skipping "." and ".."
    // still advances the search.
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
    visit(entry.name, (entry.attrib & _A_SUBDIR) != 0, context);
  } while (_findnext64i32(search, &entry) == 0);
  _findclose(search);
  return true;
}

bool OVOS_GetFileStamp(const char* path, OVOS_FileStamp* stamp) {
  *stamp = OVOS_FileStamp{0, 0};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  // The high and low halves of the FILETIME form one 64-bit count of 100 ns units; the size is
  // joined the same way.
  stamp->modified = static_cast<long long>((static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                           data.ftLastWriteTime.dwLowDateTime);
  stamp->size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  return true;
}

void* OVOS_WatchFolder(const char* path) {
  HANDLE watch = FindFirstChangeNotificationA(
      path, TRUE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  // Failure is INVALID_HANDLE_VALUE rather than null, so it is mapped to null and callers test for
  // null only.
  return watch == INVALID_HANDLE_VALUE ? nullptr : watch;
}

bool OVOS_WaitForFolderChanges(void* const* watches, int count, unsigned timeout_ms) {
  // With no handles, or more than WaitForMultipleObjects accepts, the call still takes timeout_ms,
  // so a caller's polling loop keeps its pace.
  if (count <= 0 || count > MAXIMUM_WAIT_OBJECTS) {
    Sleep(timeout_ms);
    return false;
  }
  DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), reinterpret_cast<const HANDLE*>(watches), FALSE,
                                        timeout_ms);
  // WAIT_TIMEOUT and WAIT_FAILED both lie above WAIT_OBJECT_0 + count and give false; only the
  // lowest signalled handle is reported and re-armed.
  if (result >= WAIT_OBJECT_0 + static_cast<DWORD>(count)) return false;
  // Re-armed at once: changes made while the caller looks are signalled again.
  FindNextChangeNotification(static_cast<HANDLE>(watches[result - WAIT_OBJECT_0]));
  return true;
}

void OVOS_CloseFolderWatch(void* watch) {
  if (watch) FindCloseChangeNotification(static_cast<HANDLE>(watch));
}

bool OVOS_RenameFile(const char* from, const char* to) {
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes by copying, then deleting the source.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

int OVOS_ReadFileAt(FILE* stream, void* buffer, int count, long long offset) {
  // A zero count returns 0 even with null arguments; any other bad argument gives -1.
  if (!stream || !buffer || count <= 0 || offset < 0) return count == 0 ? 0 : -1;
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (file == INVALID_HANDLE_VALUE) return -1;
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    // With an OVERLAPPED offset a synchronous handle reads at that offset; the stream's own
    // position is not used.
    OVERLAPPED at = {};
    // Each pass reads at offset plus the bytes already read: offset 0xFFFFFFF0 with total 0x20
    // gives 0x100000010, so Offset 0x10 and OffsetHigh 1.
    unsigned long long where = static_cast<unsigned long long>(offset) + static_cast<unsigned>(total);
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!ReadFile(file, out + total, static_cast<DWORD>(count - total), &got, &at)) {
      // A read at or past the end fails with ERROR_HANDLE_EOF, which ends the loop with what was
      // read, 0 when nothing; other errors keep any partial count.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}
