// POSIX implementation of the operating-system services, for the native (headless) build.
// There is no display: message boxes write to standard error and answer with the first button.
#include "os/ov_os.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#endif

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by the running thread and the handle's owner; whichever releases it last frees it.
struct Thread {
  pthread_t id;
  OVOS_ThreadFunction function;
  void* argument;
  pthread_mutex_t lock;
  pthread_cond_t done_signal;
  bool done;
  int references;  // the thread itself and the handle's owner
};

// The count is decremented under the lock, and only the last releaser destroys the lock and
// signal, so a handle can still be waited on after its thread has ended.
void ReleaseThread(Thread* thread) {
  pthread_mutex_lock(&thread->lock);
  bool last = --thread->references == 0;
  pthread_mutex_unlock(&thread->lock);
  if (!last) return;
  pthread_mutex_destroy(&thread->lock);
  pthread_cond_destroy(&thread->done_signal);
  delete thread;
}

// done is set and broadcast under the lock so that every waiter wakes; after the thread's
// reference is dropped, the struct may already be gone.
void* ThreadEntry(void* raw) {
  Thread* thread = static_cast<Thread*>(raw);
  thread->function(thread->argument);
  pthread_mutex_lock(&thread->lock);
  thread->done = true;
  pthread_cond_broadcast(&thread->done_signal);
  pthread_mutex_unlock(&thread->lock);
  ReleaseThread(thread);
  return nullptr;
}

// Kept per thread, so OVOS_LibraryError reports the calling thread's last failure.
thread_local char library_error[512];

unsigned MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Truncated to unsigned, so the value wraps (about every 49.7 days with 32 bits); only
  // differences between readings are meaningful.
  return static_cast<unsigned>(static_cast<unsigned long long>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

}  // namespace

struct OVOS_CriticalSection {
  pthread_mutex_t mutex;
};

struct OVOS_NamedMutex {
  int fd;
  std::string path;
};

// Starts with two references; if creation fails, everything is freed and null is returned. The
// thread is detached, so it is never joined, and the handle must still be passed to
// OVOS_CloseThread.
void* OVOS_StartThread(OVOS_ThreadFunction function, void* argument) {
  Thread* thread = new Thread{};
  thread->function = function;
  thread->argument = argument;
  thread->references = 2;
  pthread_mutex_init(&thread->lock, nullptr);
  pthread_cond_init(&thread->done_signal, nullptr);
  if (pthread_create(&thread->id, nullptr, ThreadEntry, thread) != 0) {
    pthread_mutex_destroy(&thread->lock);
    pthread_cond_destroy(&thread->done_signal);
    delete thread;
    return nullptr;
  }
  pthread_detach(thread->id);
  return thread;
}

bool OVOS_WaitThread(void* handle, unsigned timeout_ms) {
  Thread* thread = static_cast<Thread*>(handle);
  if (!thread) return false;
  timespec deadline;
  // The deadline uses the realtime clock, the default clock of pthread_cond_timedwait. The
  // nanoseconds are normalized: 1500 ms added at 0.7 s past a second gives +1 s and 1.2 s, which
  // becomes +2 s and 0.2 s.
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&thread->lock);
  // The loop absorbs spurious wakeups. The result is the done flag itself, so a thread that
  // finishes right at the timeout still reports true; a timeout of 0 checks only once.
  while (!thread->done) {
    if (pthread_cond_timedwait(&thread->done_signal, &thread->lock, &deadline) == ETIMEDOUT) break;
  }
  bool done = thread->done;
  pthread_mutex_unlock(&thread->lock);
  return done;
}

void OVOS_CloseThread(void* handle) {
  if (handle) ReleaseThread(static_cast<Thread*>(handle));
}

// gettid gives the kernel's thread id, which is not the pthread_t.
unsigned OVOS_CurrentThreadId() { return static_cast<unsigned>(gettid()); }

OVOS_CriticalSection* OVOS_CreateCriticalSection() {
  OVOS_CriticalSection* section = new OVOS_CriticalSection;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Recursive, so a thread may enter again while it holds the section, and it must leave as many
  // times as it entered.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return section;
}

void OVOS_DestroyCriticalSection(OVOS_CriticalSection* section) {
  if (!section) return;
  pthread_mutex_destroy(&section->mutex);
  delete section;
}

void OVOS_EnterCriticalSection(OVOS_CriticalSection* section) { pthread_mutex_lock(&section->mutex); }
bool OVOS_TryEnterCriticalSection(OVOS_CriticalSection* section) {
  return pthread_mutex_trylock(&section->mutex) == 0;
}
void OVOS_LeaveCriticalSection(OVOS_CriticalSection* section) { pthread_mutex_unlock(&section->mutex); }

// A lock file under the temporary folder stands in for a system-wide named mutex.
OVOS_NamedMutex* OVOS_CreateNamedMutex(const char* name, bool* already_exists) {
  if (already_exists) *already_exists = false;
  std::string path = "/tmp/orvel-mutex-";
  // Slashes become underscores so that the name stays a single file: "a/b" gives
  // "/tmp/orvel-mutex-a_b".
  for (const char* c = name ? name : ""; *c; ++c) path += (*c == '/' ? '_' : *c);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A lock held elsewhere only sets already_exists, and a handle is still returned. The lock lasts
  // as long as fd is open.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (already_exists) *already_exists = true;
  }
  return new OVOS_NamedMutex{fd, path};
}

void OVOS_CloseNamedMutex(OVOS_NamedMutex* mutex) {
  if (!mutex) return;
  // Closing the descriptor releases the lock; the file itself stays.
  close(mutex->fd);
  delete mutex;
}

// No timer resolution to change here.
void OVOS_BeginTimerPeriod() {}
void OVOS_EndTimerPeriod() {}
unsigned OVOS_Milliseconds() { return MonotonicMilliseconds(); }

// _exit skips atexit handlers and does not flush stdio buffers.
void OVOS_ExitProcess(int code) { _exit(code); }

void OVOS_Sleep(unsigned milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left into wait, so an interrupted sleep resumes for only the
  // remainder.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Like the Windows library search, a bare name is looked for first beside the executable.
void* OVOS_LoadLibrary(const char* path) {
  void* library = nullptr;
  if (path && !strchr(path, '/')) {
    char executable[4096];
    // readlink does not terminate its output, which is why one byte is kept free for the
    // terminator.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0) {
      executable[length] = 0;
      std::string beside(executable);
      // Keeps the executable's folder up to and including its last slash.
      beside = beside.substr(0, beside.rfind('/') + 1) + path;
      library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  // Falls back to the normal dlopen search.
  if (!library) library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  // The message is copied because dlerror's text can be replaced by the next dl call.
  if (!library) snprintf(library_error, sizeof library_error, "%s", dlerror());
  return library;
}

void* OVOS_GetSymbol(void* library, const char* name) {
  // Clears any earlier dl error before the lookup.
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) snprintf(library_error, sizeof library_error, "symbol '%s' not found", name ? name : "");
  return symbol;
}

void OVOS_FreeLibrary(void* library) {
  if (library) dlclose(library);
}

const char* OVOS_LibraryError() { return library_error; }

bool OVOS_GetUserFolder(OVOS_Folder folder, char* out, size_t out_size) {
  const char* home = getenv("HOME");
  std::string path;
  // App data comes from XDG_DATA_HOME, or else $HOME/.local/share; every other folder is
  // $HOME/Documents.
  if (folder == OVOS_FOLDER_APP_DATA) {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && *data) path = data;
    else if (home && *home) path = std::string(home) + "/.local/share";
  } else if (home && *home) {
    path = std::string(home) + "/Documents";
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Fails on an empty path or a buffer without room for the terminator.
  if (path.empty() || path.size() + 1 > out_size) return false;
  memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

void OVOS_SetHeadlessPopups(bool) {}

int OVOS_MessageBox(const char* caption, const char* text, int, int buttons, void*) {
  fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  // Yes/no kinds answer yes, and all others answer OK.
  return buttons == OVOS_BUTTONS_YES_NO || buttons == OVOS_BUTTONS_YES_NO_CANCEL ? OVOS_RESULT_YES : OVOS_RESULT_OK;
}

bool OVOS_ExecutableFolder(char* out, size_t out_size) {
  char executable[4096];
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return false;
  executable[length] = 0;
  char* slash = strrchr(executable, '/');
  if (!slash) return false;
  *slash = 0;
  if (strlen(executable) + 1 > out_size) return false;
  memcpy(out, executable, strlen(executable) + 1);
  return true;
}

bool OVOS_CreateFolder(const char* path) {
  struct stat info;
  if (mkdir(path, 0755) == 0) return true;
  // Also succeeds when the path already exists as a folder; an existing file of that name fails.
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool OVOS_RemoveFolder(const char* path) { return rmdir(path) == 0; }
bool OVOS_DeleteFile(const char* path) { return unlink(path) == 0; }

bool OVOS_ListFolder(const char* path, OVOS_FolderVisitor visit, void* context) {
  DIR* folder = opendir(path);
  if (!folder) return false;
  // Entries arrive in readdir's order, without "." and "..".
  while (dirent* entry = readdir(folder)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string full = std::string(path) + "/" + entry->d_name;
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder; an entry that cannot be
    // stat'ed counts as a file.
    bool is_folder = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    visit(entry->d_name, is_folder, context);
  }
  closedir(folder);
  return true;
}

bool OVOS_RenameFile(const char* from, const char* to) { return rename(from, to) == 0; }

bool OVOS_GetFileStamp(const char* path, OVOS_FileStamp* stamp) {
  *stamp = OVOS_FileStamp{0, 0};
  struct stat info;
  if (stat(path, &info) != 0) return false;
  // Nanoseconds: 2 s and 5 ns give 2000000005.
  stamp->modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  stamp->size = static_cast<long long>(info.st_size);
  return true;
}

#ifdef __linux__
namespace {

// A folder tree watched through one inotify descriptor. inotify watches a folder, not the folders
// under it, so every folder of the tree gets a watch, and a folder that appears later gets one
// when its creation is read.
struct FolderWatch {
  int descriptor;
  // Lets DrainEvents find the path of the folder an event came from.
  std::map<int, std::string> folders;  // watch -> folder
};

// IN_ONLYDIR makes adding a watch fail for anything that is not a folder.
const uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// Past this many folders the rest of a tree goes unwatched: its changes are found by the caller's
// occasional look without a signal.
const size_t kMaxWatchedFolders = 4096;

// Recursive; lstat keeps links to folders from being followed, so a link back up the tree cannot
// loop. A folder whose watch cannot be added is skipped with everything under it. Adding a folder
// already watched returns the same watch, and its map entry is simply overwritten.
void WatchTree(FolderWatch* watch, const std::string& folder) {
  if (watch->folders.size() >= kMaxWatchedFolders) return;
  int added = inotify_add_watch(watch->descriptor, folder.c_str(), kFolderEvents);
  if (added < 0) return;
  watch->folders[added] = folder;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string path = folder + "/" + entry->d_name;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) WatchTree(watch, path);
  }
  closedir(listing);
}

// Reads every queued event; folders created or moved into the tree are watched from now on.
void DrainEvents(FolderWatch* watch) {
  // Aligned so that the records read into it can be cast to inotify_event.
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(watch->descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking, so reading stops with an error once the queue is empty.
    if (got <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Only named events for a folder created or moved in lead to a new watch.
      if (event->wd >= 0 && event->len > 0 && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        auto folder = watch->folders.find(event->wd);
        if (folder != watch->folders.end()) WatchTree(watch, folder->second + "/" + event->name);
      }
      // A watch that the kernel has dropped, for example because its folder was removed, leaves
      // the map.
      if (event->mask & IN_IGNORED) watch->folders.erase(event->wd);
      // Each record is a header followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace

void* OVOS_WatchFolder(const char* path) {
  if (!path) return nullptr;
  // Non-blocking, so that DrainEvents can stop when the queue is empty.
  int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) return nullptr;
  FolderWatch* watch = new FolderWatch{descriptor, {}};
  WatchTree(watch, path);
  // Null when even the root could not be watched.
  if (watch->folders.empty()) {
    OVOS_CloseFolderWatch(watch);
    return nullptr;
  }
  return watch;
}

bool OVOS_WaitForFolderChanges(void* const* watches, int count, unsigned timeout_ms) {
  if (count <= 0) {
    // With nothing to watch, this just waits out the timeout.
    OVOS_Sleep(timeout_ms);
    return false;
  }
  std::vector<pollfd> descriptors(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    descriptors[static_cast<size_t>(i)] = pollfd{static_cast<FolderWatch*>(watches[i])->descriptor, POLLIN, 0};
  int ready = poll(descriptors.data(), static_cast<nfds_t>(count), static_cast<int>(timeout_ms));
  if (ready <= 0) return false;  // timed out, or a signal interrupted the wait
  for (int i = 0; i < count; ++i)
    if (descriptors[static_cast<size_t>(i)].revents & POLLIN) DrainEvents(static_cast<FolderWatch*>(watches[i]));
  return true;
}

void OVOS_CloseFolderWatch(void* handle) {
  FolderWatch* watch = static_cast<FolderWatch*>(handle);
  if (!watch) return;
  close(watch->descriptor);
  delete watch;
}
#else
// No notification here: the watcher polls.
void* OVOS_WatchFolder(const char*) { return nullptr; }

// Without notifications, this always waits the full timeout and reports no change.
bool OVOS_WaitForFolderChanges(void* const*, int, unsigned timeout_ms) {
  OVOS_Sleep(timeout_ms);
  return false;
}

void OVOS_CloseFolderWatch(void*) {}
#endif

int OVOS_ReadFileAt(FILE* stream, void* buffer, int count, long long offset) {
  // Invalid arguments give -1, except that a count of 0 gives 0.
  if (!stream || !buffer || count <= 0 || offset < 0) return count == 0 ? 0 : -1;
  int descriptor = fileno(stream);
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    // pread reads at the offset without moving the descriptor's file position.
    ssize_t got = pread(descriptor, out + total, static_cast<size_t>(count - total), static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    // An error after some data has been read returns the bytes read so far.
    if (got < 0) return total > 0 ? total : -1;
    // End of file ends the loop, so the result can be shorter than count.
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}
