// A small engine for the Steam module's tests: the service-table slots the module uses, with
// in-memory files, recorded log lines, named-function calls and events, engine threads that
// the fixture joins, a quit flag and a clock the test can move forward. Events travel as in the
// runtime: through the host record the module is handed, queued until the frame dispatches them,
// their blocks freed after that; events posted before frames run are dropped (the runtime's core
// is not ready then and the program never sees them).
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "orvel/orvel.h"
#include "services/extension_module.h"

struct CapturedEvent {
  int type = 0;
  int word[8] = {};
  std::string text[8];  // the texts the event's words carry
  bool has_text[8] = {};
  std::vector<LeaderboardScore> scores;  // kind 19
};

namespace fake_engine {

const EngineServices* Services();
const ExtensionModuleHost* Host();
// Frames run from now on (the fixture's first frame); until then posted events are dropped.
void StartFrames();
int DroppedEvents();
// The frame's dispatch: every queued event is recorded as the program read it, then its blocks
// are freed.
void DispatchEvents();
// The next post of an event stops its thread on entry until ReleasePost (as a thread the system
// deschedules there); PostHeld tells whether one is waiting.
void HoldNextPost();
bool PostHeld();
void ReleasePost();
void Reset();  // empties everything; quitting off
void SetFeatures(const std::vector<std::string>& words);
void SetProductValue(const std::string& key, const std::string& value);
void AddFile(const std::string& name, const std::string& content);
void Quit();
// Joins every engine thread; false when one did not end within milliseconds.
bool JoinThreads(int milliseconds);
void AdvanceClock(int milliseconds);
// Holds back every engine thread at the next engine mutex it locks, until released: a thread the
// module cannot get back at its shutdown. Meanwhile the test's own thread's sleeps return at once.
void HoldThreads();
int HeldThreads();  // how many are waiting
void ReleaseThreads();
int DestroyedMutexLocks();  // engine mutexes locked after they were destroyed
std::vector<std::string> LogLines();
std::vector<std::string> ExtensionCalls();  // "name|argument"
std::vector<std::string> ThreadNames();     // the engine threads started, in order
std::vector<CapturedEvent> Events();  // dispatched so far
// Decodes an event (addresses: the real addresses of words, or null where the words hold them).
void Capture(const ProgramEvent* event, void* const* addresses);

}  // namespace fake_engine
