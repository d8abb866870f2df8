// The Steam module's shared state: service table, interfaces, the gate, threads and events.
#include "modules/pellum/pellum_context.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace pellum {

// This is the engine service table every helper below calls through. It must be set before any of
// them runs.
const EngineServices* ov;
SteamInterfaces steam;

namespace {

// Every SteamGate reads this flag under the gate mutex, so once CloseSteamGate clears it no later
// gate opens.
std::atomic<bool> started{false};
std::mutex gate;
// This counts threads started and not yet returned; WaitForThreads polls it.
std::atomic<int> running_threads{0};

struct ThreadStart {
  void (*function)(void*);
  void* argument;
};

void OV_CALL RunThread(void* start_block) {
  // The start block is copied and freed before the function runs. The count drops only after the
  // function returns.
  ThreadStart start = *static_cast<ThreadStart*>(start_block);
  delete static_cast<ThreadStart*>(start_block);
  start.function(start.argument);
  running_threads.fetch_sub(1);
}

std::mutex events_lock;
// These are two generations of event blocks that ReleaseEventBlocks ages and frees.
std::vector<void*> recent_blocks, older_blocks;
std::atomic<const ExtensionModuleHost*> host{nullptr};

void DefaultEndProcess(int code) { _Exit(code); }
std::atomic<EndProcessFunction> end_process{DefaultEndProcess};

}  // namespace

bool SteamStarted() { return started.load(); }
void SetSteamStarted(bool value) { started.store(value); }

uint32_t AppId() {
  // Only leading spaces and digits are parsed; the value is truncated to 32 bits.
  const char* text = ov && ov->OV_GetProductValue ? ov->OV_GetProductValue("steam_app_id") : nullptr;
  return static_cast<uint32_t>(ParseUnsigned64(text));
}

uint32_t AccountId() {
  if (!SteamStarted() || !steam.user) return 0;
  return static_cast<uint32_t>(SteamAPI_ISteamUser_GetSteamID(steam.user) & 0xFFFFFFFFu);
}

SteamGate::SteamGate() {
  gate.lock();
  // The flag is read while the mutex is held, so it cannot change for the life of this gate.
  open_ = started.load();
}
SteamGate::~SteamGate() { gate.unlock(); }

bool CloseSteamGate(int milliseconds) {
  // The gate is tried every 10 ms; milliseconds 100 gives about ten tries.
  for (int waited = 0; !gate.try_lock(); waited += 10) {
    if (waited >= milliseconds) {
      started.store(false);  // no thread enters any more; the one inside stays there
      return false;
    }
    ov->OV_Sleep(10);
  }
  started.store(false);
  gate.unlock();
  return true;
}

void StartThread(const char* name, void (*function)(void*), void* argument) {
  // The count is raised before the thread can exist, so WaitForThreads never sees 0 while a thread
  // is about to run.
  running_threads.fetch_add(1);
  if (!ov->OV_CreateThread(name, RunThread, new ThreadStart{function, argument}, 0)) {
    // The engine could not start it: the thread's work is dropped.
    running_threads.fetch_sub(1);
    ov->OV_LogLevel(2, "Steam: unable to start thread '%s'", name);
  }
}

bool WaitForThreads(int milliseconds) {
  for (int waited = 0; running_threads.load() > 0; waited += 10) {
    if (waited >= milliseconds) return false;
    ov->OV_Sleep(10);
  }
  return true;
}

int RunningThreads() { return running_threads.load(); }

bool Quitting() { return ov->OV_IsQuitting(); }

bool SleepUnlessQuitting(int milliseconds) {
  while (milliseconds > 0) {
    if (Quitting()) return false;
    // Sleep goes in steps of at most 50 ms, with quitting checked before each: 120 becomes 50, 50,
    // 20.
    int step = milliseconds < 50 ? milliseconds : 50;
    ov->OV_Sleep(step);
    milliseconds -= step;
  }
  return !Quitting();
}

void* Allocate(size_t size) { return ov->OV_Alloc(static_cast<unsigned>(size)); }

char* CopyText(const char* text) {
  if (!text) return nullptr;
  size_t length = strlen(text) + 1;
  char* copy = static_cast<char*>(Allocate(length));
  if (copy) memcpy(copy, text, length);
  return copy;
}

void PostEvent(const ProgramEvent& event, void* const address_words[8]) {
  ProgramEvent posted = event;
  void* addresses[8] = {};
  for (int i = 0; i < 8; ++i) {
    // Only non-null words are recorded and written into the event.
    if (!address_words || !address_words[i]) continue;
    addresses[i] = address_words[i];
    // Event words are 32 bits: the engine is a 32-bit program, where an address fits.
    posted.word[i] = static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address_words[i])));
  }
  const ExtensionModuleHost* engine = host.load();
  if (engine && engine->post_owned_event) {
    engine->post_owned_event(&posted, addresses);
    return;
  }
  // Posted first, recorded for release after: a release can then only come after the post, and
  // the engine dispatches an event in the frame after its post, before the second release.
  ov->OV_PostEvent(&posted);
  std::lock_guard<std::mutex> hold(events_lock);
  for (void* block : addresses)
    if (block) recent_blocks.push_back(block);
}

void ReleaseEventBlocks(bool all) {
  std::vector<void*> freed;
  {
    std::lock_guard<std::mutex> hold(events_lock);
    // Each call frees the older generation and moves the recent one into its place, so a block is
    // freed on the second call after its post. all frees both generations.
    freed.swap(older_blocks);
    if (all) freed.insert(freed.end(), recent_blocks.begin(), recent_blocks.end()), recent_blocks.clear();
    else older_blocks.swap(recent_blocks);
  }
  for (void* block : freed) ov->OV_Free(block);
}

void SetHost(const ExtensionModuleHost* engine) {
  // Host records smaller than this module's ExtensionModuleHost are ignored.
  host.store(engine && engine->size >= static_cast<int>(sizeof(ExtensionModuleHost)) ? engine : nullptr);
}

std::mutex& DataBaseLock() {
  static std::mutex lock;
  return lock;
}

void SetEndProcess(EndProcessFunction end) { end_process.store(end ? end : DefaultEndProcess); }
void EndProcess(int code) { end_process.load()(code); }

void FormatUnsigned64(char* out, size_t size, uint64_t value) {
  char digits[24];
  int n = 0;
  // Digits are produced in reverse; the do-while makes zero print as "0".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  size_t at = 0;
  while (n > 0 && at + 1 < size) out[at++] = digits[--n];
  if (size) out[at] = 0;
}

uint64_t ParseUnsigned64(const char* text) {
  uint64_t value = 0;
  if (!text) return 0;
  while (*text == ' ') ++text;
  // Parsing stops at the first non-digit, so "42abc" gives 42.
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint64_t>(*text - '0');
  return value;
}

void CopyBounded(char* out, size_t size, const char* text) {
  if (!size) return;
  size_t length = text ? strlen(text) : 0;
  // The text is truncated to size-1 characters: "abcdef" with size 4 gives "abc".
  if (length >= size) length = size - 1;
  if (length) memcpy(out, text, length);
  out[length] = 0;
}

}  // namespace pellum
