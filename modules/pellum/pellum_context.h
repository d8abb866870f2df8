// What every part of the Steam module shares: the engine service table, the Steam interfaces
// and the started state, the gate that keeps worker threads from calling Steam once it is shut
// down, the module's threads, events to the program, and small text helpers.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "modules/pellum/steam_flat.h"
#include "orvel/orvel.h"
#include "services/extension_module.h"

namespace pellum {

extern const EngineServices* ov;

// The interfaces, null (0) when Steam did not give one. Set at start-up on the main thread,
// cleared at shutdown after every worker has left the gate.
struct SteamInterfaces {
  SteamInterface client, user, friends, utils, user_stats, apps, remote_storage, ugc;
};
extern SteamInterfaces steam;

bool SteamStarted();
void SetSteamStarted(bool started);
uint32_t AppId();  // the product value "steam_app_id", 0 when absent
uint32_t AccountId();  // the user's account id, 0 before start-up or without the user interface

// Worker threads call Steam only inside a gate and only while it reports Steam started; the
// shutdown closes the gate before it calls SteamAPI_Shutdown, so no thread calls Steam after.
class SteamGate {
 public:
  SteamGate();
  ~SteamGate();
  bool open() const { return open_; }
  SteamGate(const SteamGate&) = delete;
  SteamGate& operator=(const SteamGate&) = delete;

 private:
  bool open_;
};
// Clears the started flag and waits, at most milliseconds, for the thread inside the gate; false
// when one is still inside a Steam call then (Steam must not be shut down under it).
bool CloseSteamGate(int milliseconds);

// Engine threads the module starts: counted so that shutdown can wait for them (bounded).
void StartThread(const char* name, void (*function)(void*), void* argument);
bool WaitForThreads(int milliseconds);  // false when some are still running after that
int RunningThreads();
bool Quitting();
// Sleeps up to milliseconds in short steps; false when the engine began quitting meanwhile.
bool SleepUnlessQuitting(int milliseconds);

// Events to the program. address_words[i] (or null) is a block made with Allocate that word i
// carries. With the engine's host record the engine owns the blocks from the post on and frees
// them after dispatch. Without it (an engine that offers none) the module frees them itself two
// module updates after the post, which is when the engine has dispatched the event (events posted
// before an update are dispatched in that update's frame); the blocks are recorded for release only
// after the post, so however long a thread waits between the two, they outlive the dispatch.
void PostEvent(const ProgramEvent& event, void* const address_words[8]);
void* Allocate(size_t size);
char* CopyText(const char* text);  // a block for an event word, null for null
void ReleaseEventBlocks(bool all);  // the module's update (all: shutdown)
// The engine's host record (null: none); set before Initialize by the library's export, or by
// the native tests, whose small engine takes events whole (their words cannot hold 64-bit
// addresses).
void SetHost(const ExtensionModuleHost* host);

// The data-base registry of the data layer has no lock of its own; the module's threads take it
// through this one.
std::mutex& DataBaseLock();

// Ends the process (the start-up's restart through Steam); tests put their own in place.
typedef void (*EndProcessFunction)(int code);
void SetEndProcess(EndProcessFunction end);
void EndProcess(int code);

// Text helpers.
void FormatUnsigned64(char* out, size_t size, uint64_t value);  // decimal, full width
uint64_t ParseUnsigned64(const char* text);                     // 0 for null or no digits
void CopyBounded(char* out, size_t size, const char* text);    // truncating, always terminated

}  // namespace pellum
