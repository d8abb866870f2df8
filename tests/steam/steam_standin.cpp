// The stand-in Steam: state, call log, failure injection and delivery of results.
#include "tests/steam/steam_standin.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/steam/standin_steam.h"

namespace {

// One leaderboard row. details holds the uploaded detail values. Only in the copies kept in
// world.downloads does it also carry a rank at its front.
struct Entry {
  uint64_t user;
  int score;
  std::vector<int32_t> details;
};
// A named leaderboard whose sort sets the order in SortBoard. Sort 1 ranks lower scores first and
// any other value ranks higher scores first, so the default 2 sorts descending.
struct Board {
  std::string name;
  int sort = 2;
  std::vector<Entry> entries;
};
// A workshop item as the UGC calls see it. title feeds query details, folder feeds
// GetItemInstallInfo, and downloaded and download_total feed GetItemDownloadInfo.
struct Item {
  int result = 1;
  uint32_t state = 4;
  std::string folder, title;
  bool subscribed = true;
  uint64_t downloaded = 0, download_total = 0;
};
// One injected failure for one method, consumed by TakeFault. count is how many successive calls
// of that method it affects before it is removed.
struct Fault {
  std::string kind;  // "io", "result", "nocall"
  // The result code written into the record when kind is "result".
  int code = 0;
  int count = 1;
};
// A queued delivery, either a callback (call_result false, call 0) or the result of one call
// handle. It holds the record's raw bytes so RunCallbacks can hand them to any object whose
// reported size matches.
struct Pending {
  bool call_result;
  int id;
  SteamAPICall_t call;
  std::vector<unsigned char> data;
  bool io_failure;
};
// One listener. RunCallbacks matches callbacks by id and call results by call, and it removes
// call-result entries as it delivers them.
struct Registration {
  SteamCallbackObject* object;
  int id;
  SteamAPICall_t call;  // 0 for a callback
};

// All simulated state, replaced wholesale by LoadText. Every entry point reads and writes it under
// lock, and RunCallbacks runs handlers only after copying what it needs.
struct World {
  // Set from the first "user" line of the loaded text; 0 until then.
  uint64_t user = 0;
  std::map<uint64_t, std::string> names;
  std::vector<uint64_t> friends;
  uint32_t app = 0;
  std::string language = "english";
  uint32_t server_time = 1500000000;
  bool running = true, restart = false, logged_on = true, overlay = true, fail_init = false;
  int stats_result = 1;
  // How many RequestUserInformation calls per user report a pending request before that user's
  // name becomes visible; see GetFriendPersonaName.
  int persona_late = 0;
  bool persona_never = false;
  // Per-user count of RequestUserInformation calls, compared against persona_late.
  std::map<uint64_t, int> persona_requests;
  std::map<std::string, int> stats;
  std::map<std::string, bool> achievements;
  // Achievements set since the last StoreStats, in order and with repeats. StoreStats turns each
  // one into one stored notification.
  std::vector<std::string> achieved_since_store;
  std::vector<Board> boards;  // handle = index + 1
  std::map<std::string, std::vector<unsigned char>> files;
  // File names whose reads return one byte fewer than the bytes available.
  std::vector<std::string> short_reads;
  struct Dlc {
    uint32_t app;
    bool installed, available;
    std::string name;
  };
  std::vector<Dlc> dlcs;
  // App ids for which opening the store overlay counts as buying the matching DLC.
  std::vector<uint32_t> buys;
  std::map<uint64_t, Item> items;
  // Published id for the next successfully created item, incremented once per creation.
  uint64_t next_item = 9001;
  std::vector<std::string> missing_interfaces;
  std::map<std::string, std::vector<Fault>> faults;
  // Entries are copies taken at download time, so later uploads do not change an earlier download.
  // They stay until the world is reloaded.
  std::map<uint64_t, std::vector<Entry>> downloads;  // entries handle -> entries
  std::map<uint64_t, std::vector<uint64_t>> queries;  // query handle -> item ids
  // What GetItemUpdateProgress reports for a submitted update: status, bytes done and in all.
  int upload_status = 0;
  uint64_t upload_done = 0, upload_total = 0;
  // Update handles passed to SubmitItemUpdate; only these handles get progress numbers.
  std::vector<UGCUpdateHandle_t> submitted_updates;
  // Shared counter for leaderboard entries handles, update handles and query handles. It is
  // pre-incremented, so the first handle is 101.
  uint64_t next_handle = 100;
  // Pre-incremented, so the first call handle is 1001 and 0 never names a queued call.
  SteamAPICall_t next_call = 1000;
  bool initialized = false, shut_down = false;
  // Counts logged calls made after SteamAPI_Shutdown, other than Shutdown itself. A later
  // SteamAPI_Init clears shut_down but leaves this count as it is.
  int calls_after_shutdown = 0;
  std::vector<Pending> pending;
  std::vector<Registration> registrations;
  std::string log;
};

// Guards world, loaded and log_copy. It is recursive, so a thread that already holds it can take
// it again.
std::recursive_mutex lock;
World world;
// A hanging call waits here, outside the stand-in's lock.
std::mutex hang_lock;
std::condition_variable hang_released;
// The method whose next eligible call blocks. It is cleared once that call starts waiting, so each
// "hang" line blocks only one call.
std::string hang_method;
// hang_skip is the number of calls of hang_method to let through first. hanging counts blocked
// calls, and StandIn_ReleaseHang sets it back to 0.
int hang_skip = 0, hanging = 0;

// Blocks the calling thread when method matches the configured hang and no skips remain, until
// StandIn_ReleaseHang sets hanging to 0. Example: "hang RequestUserInformation 2" lets two calls
// pass and blocks the third. Callers run this before taking lock, so other threads can keep using
// the API while one call is stuck.
void MaybeHang(const char* method) {
  std::unique_lock<std::mutex> hold(hang_lock);
  if (hang_method != method) return;
  if (hang_skip > 0) {
    --hang_skip;
    return;
  }
  hang_method.clear();
  ++hanging;
  // The predicate guards against spurious wakeups. Waiting releases hang_lock, so StandIn_Hanging
  // can read the count meanwhile.
  hang_released.wait(hold, [] { return hanging == 0; });
}
// Set by LoadText, so EnsureLoaded reads ORVEL_STEAM_STATE at most once. A StandIn_Load made
// before SteamAPI_Init means the environment file is never read.
bool loaded = false;
// Buffer behind the pointer StandIn_CallLog returns; that pointer stays valid until the next
// StandIn_CallLog call.
std::string log_copy;

// Fixed nonzero values handed out as interface handles. The calls below that take a SteamInterface
// ignore it.
const intptr_t kClient = 0x1000, kUser = 0x1001, kFriends = 0x1002, kUtils = 0x1003, kUserStats = 0x1004,
               kApps = 0x1005, kRemoteStorage = 0x1006, kUGC = 0x1007;

// Appends one formatted line to world.log, and also to the file named by ORVEL_STEAM_LOG when that
// is set, reopening it in append mode for each line. vsnprintf truncates lines longer than 1023
// characters. Callers hold lock.
void Log(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  world.log += line;
  world.log += '\n';
  // Any logged call after shutdown counts, SteamAPI_Init included. Only a line that is exactly
  // "SteamAPI_Shutdown" is exempt.
  if (world.shut_down && strcmp(line, "SteamAPI_Shutdown") != 0) ++world.calls_after_shutdown;
  if (const char* path = getenv("ORVEL_STEAM_LOG")) {
    if (FILE* file = fopen(path, "a")) {
      fprintf(file, "%s\n", line);
      fclose(file);
    }
  }
}

// Decimal text of a 64-bit value, so the Log format strings can use %s instead of a 64-bit printf
// specifier.
std::string U64(uint64_t value) { return std::to_string(value); }

// Replaces the whole world with one parsed from text, one setting per line: the first word is a
// key and the rest are its values. Blank lines, lines starting with '#' and unknown keys are
// skipped, and null text gives a default world. Hang state lives outside world and changes only
// when a "hang" line appears.
void LoadText(const char* text) {
  world = World();
  std::istringstream lines(text ? text : "");
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    // Returns the rest of the line after the words already read, with leading spaces removed, so
    // names and titles may contain spaces.
    auto rest = [&words]() {
      std::string value;
      std::getline(words, value);
      size_t start = value.find_first_not_of(' ');
      return start == std::string::npos ? std::string() : value.substr(start);
    };
    if (key == "user" || key == "friend") {
      uint64_t id;
      words >> id;
      world.names[id] = rest();
      // Only the first "user" line sets the current user. Later "user" lines, like every "friend"
      // line, join the friends list, and all of them record a name.
      if (key == "user" && !world.user) world.user = id;
      else world.friends.push_back(id);
    } else if (key == "app") words >> world.app;
    else if (key == "language") words >> world.language;
    else if (key == "server_time") words >> world.server_time;
    else if (key == "running") words >> world.running;
    else if (key == "restart") words >> world.restart;
    else if (key == "logged_on") words >> world.logged_on;
    else if (key == "overlay") words >> world.overlay;
    else if (key == "stats_result") words >> world.stats_result;
    else if (key == "stat") {
      std::string name;
      int value;
      words >> name >> value;
      world.stats[name] = value;
    } else if (key == "achievement") {
      std::string name;
      int value;
      words >> name >> value;
      world.achievements[name] = value != 0;
    } else if (key == "board") {
      // Format: "board NAME SORT".
      Board board;
      words >> board.name >> board.sort;
      world.boards.push_back(board);
    } else if (key == "entry") {
      // Format: "entry BOARD USER SCORE 1,2,3". The row is added to every board of that name
      // declared above this line, and empty items between commas are skipped. A row for a board
      // not yet declared is dropped.
      std::string name, details;
      Entry entry;
      words >> name >> entry.user >> entry.score >> details;
      std::istringstream values(details);
      std::string value;
      while (std::getline(values, value, ','))
        if (!value.empty()) entry.details.push_back(atoi(value.c_str()));
      for (Board& board : world.boards)
        if (board.name == name) board.entries.push_back(entry);
    } else if (key == "file") {
      // Format: "file NAME CONTENT". The content is the rest of the line as bytes, without the
      // newline.
      std::string name;
      words >> name;
      std::string content = rest();
      world.files[name] = std::vector<unsigned char>(content.begin(), content.end());
    } else if (key == "dlc") {
      // Format: "dlc APP INSTALLED AVAILABLE NAME", with 0 or 1 for each flag.
      World::Dlc dlc;
      words >> dlc.app >> dlc.installed >> dlc.available;
      dlc.name = rest();
      world.dlcs.push_back(dlc);
    } else if (key == "buys") {
      uint32_t app;
      words >> app;
      world.buys.push_back(app);
    } else if (key == "item") {
      // Format: "item ID RESULT STATE FOLDER TITLE". It replaces any earlier item with that id,
      // including download numbers set before it.
      uint64_t id;
      Item item;
      words >> id >> item.result >> item.state >> item.folder;
      item.title = rest();
      world.items[id] = item;
    } else if (key == "download") {
      // Format: "download ID DONE TOTAL". It creates the item with default fields if no "item"
      // line declared it yet.
      uint64_t id;
      words >> id;
      words >> world.items[id].downloaded >> world.items[id].download_total;
    } else if (key == "upload") {
      words >> world.upload_status >> world.upload_done >> world.upload_total;
    } else if (key == "hang") {
      // Format: "hang METHOD [SKIP]". It takes hang_lock because this state is shared with threads
      // waiting in MaybeHang, and a missing SKIP makes the first call hang.
      std::lock_guard<std::mutex> hold(hang_lock);
      words >> hang_method;
      if (!(words >> hang_skip)) hang_skip = 0;
    } else if (key == "persona") {
      // "persona never" hides other users' names for good, while "persona N" makes each name wait
      // for N requests.
      std::string how;
      words >> how;
      if (how == "never") world.persona_never = true;
      else words >> world.persona_late;
    } else if (key == "fail") {
      // Forms: "fail init", "fail interface VERSION", "fail short_read NAME", or "fail KIND METHOD
      // [CODE] [COUNT]". CODE is read only for kind "result", and COUNT defaults to 1. Example:
      // "fail result CreateItem 2 3" gives the next three CreateItem results code 2.
      std::string kind;
      words >> kind;
      if (kind == "init") world.fail_init = true;
      else if (kind == "interface") world.missing_interfaces.push_back(rest());
      else if (kind == "short_read") world.short_reads.push_back(rest());
      else {
        Fault fault;
        fault.kind = kind;
        std::string method;
        words >> method;
        if (kind == "result") words >> fault.code;
        if (!(words >> fault.count)) fault.count = 1;
        world.faults[method].push_back(fault);
      }
    }
  }
  loaded = true;
}

// Loads the state file named by ORVEL_STEAM_STATE on first use; an unset variable or an unreadable
// file gives the default world. Only Init, RestartAppIfNecessary and IsSteamRunning call this.
void EnsureLoaded() {
  if (loaded) return;
  std::string text;
  if (const char* path = getenv("ORVEL_STEAM_STATE")) {
    if (FILE* file = fopen(path, "rb")) {
      char chunk[4096];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
      fclose(file);
    }
  }
  LoadText(text.c_str());
}

// The next injected fault of a method, if any.
Fault TakeFault(const char* method) {
  // Returns a copy of the method's head fault and decrements the queued count, dropping the fault
  // at zero. With none queued it returns an empty kind, which callers treat as no fault. Example:
  // with count 2, the first call returns the fault and leaves count 1, and the second returns it
  // and removes it.
  auto found = world.faults.find(method);
  if (found == world.faults.end() || found->second.empty()) return Fault{"", 0, 0};
  Fault fault = found->second.front();
  if (--found->second.front().count <= 0) found->second.erase(found->second.begin());
  return fault;
}

// Queues a callback carrying the raw bytes of record. No fault applies and no call handle is
// involved.
template <typename Record>
void QueueCallback(int id, const Record& record) {
  Pending pending{false, id, 0, std::vector<unsigned char>(sizeof record), false};
  memcpy(pending.data.data(), &record, sizeof record);
  world.pending.push_back(std::move(pending));
}

// A call handle whose result is queued; the method's next fault may turn it into an I/O failure,
// set the record's result code (code_field), or leave no call at all (0).
template <typename Record>
SteamAPICall_t QueueCallResult(const char* method, int id, Record record, int32_t Record::*code_field) {
  // The fault is taken before anything is queued, so "nocall" uses up one count and queues
  // nothing. An "io" fault zeroes the whole record, result field included, and marks the delivery
  // as an I/O failure.
  Fault fault = TakeFault(method);
  if (fault.kind == "nocall") return 0;
  if (fault.kind == "result" && code_field) record.*code_field = fault.code;
  SteamAPICall_t call = ++world.next_call;
  Pending pending{true, id, call, std::vector<unsigned char>(sizeof record), fault.kind == "io"};
  if (pending.io_failure) memset(&record, 0, sizeof record);
  memcpy(pending.data.data(), &record, sizeof record);
  world.pending.push_back(std::move(pending));
  return call;
}

// Overload for records without a result-code field. A "result" fault is still consumed but changes
// nothing.
template <typename Record>
SteamAPICall_t QueueCallResult(const char* method, int id, Record record) {
  return QueueCallResult<Record>(method, id, record, nullptr);
}

// Handles are 1-based indexes into world.boards, so 0 or a value past the end gives null. Example:
// with two boards, handle 2 is boards[1].
Board* BoardOf(SteamLeaderboard_t handle) {
  return handle >= 1 && handle <= world.boards.size() ? &world.boards[handle - 1] : nullptr;
}

// The sort is stable, so tied scores keep their insertion order. It sorts in place and changes
// world.boards itself.
void SortBoard(Board& board) {
  std::stable_sort(board.entries.begin(), board.entries.end(), [&board](const Entry& a, const Entry& b) {
    return board.sort == 1 ? a.score < b.score : a.score > b.score;
  });
}

// A user counts as known only if a name was loaded for them.
bool Known(uint64_t user) { return world.names.count(user) != 0; }

// Holds lock until the end of the enclosing block.
#define LOCKED std::lock_guard<std::recursive_mutex> hold(lock)

}  // namespace

// Control.
STANDIN_API void StandIn_Load(const char* state) {
  // Resets the world from text and marks it loaded, so a later SteamAPI_Init keeps this state
  // instead of reading ORVEL_STEAM_STATE. Pending deliveries, registrations and the call log go
  // with the old world.
  LOCKED;
  LoadText(state);
}
STANDIN_API const char* StandIn_CallLog() {
  LOCKED;
  // Copies the log under the lock so later logging cannot invalidate the returned pointer.
  log_copy = world.log;
  return log_copy.c_str();
}
STANDIN_API int StandIn_CallsAfterShutdown() {
  LOCKED;
  return world.calls_after_shutdown;
}
STANDIN_API int StandIn_GetStat(const char* name) {
  LOCKED;
  // operator[] adds a missing name with value 0, which also lets SetStat accept that name
  // afterwards.
  return world.stats[name];
}
STANDIN_API int StandIn_IsAchieved(const char* name) {
  LOCKED;
  // operator[] likewise adds a missing achievement as not achieved.
  return world.achievements[name] ? 1 : 0;
}
STANDIN_API int StandIn_Hanging() {
  // Reads under hang_lock only, so it still works while another thread blocks in MaybeHang.
  std::lock_guard<std::mutex> hold(hang_lock);
  return hanging;
}
// Wakes every blocked call. Clearing hang_method also cancels a hang that has not been triggered
// yet, and notifying after unlocking lets waiters retake the lock at once.
STANDIN_API void StandIn_ReleaseHang() {
  {
    std::lock_guard<std::mutex> hold(hang_lock);
    hanging = 0;
    hang_method.clear();
  }
  hang_released.notify_all();
}
// Returns the user's first row on the first board with that name, in the board's current order, or
// -1 if there is none.
STANDIN_API int StandIn_BestScore(const char* board_name, unsigned long long user) {
  LOCKED;
  for (Board& board : world.boards)
    if (board.name == board_name)
      for (Entry& entry : board.entries)
        if (entry.user == user) return entry.score;
  return -1;
}

// Process-wide calls.
STEAM_FLAT bool SteamAPI_Init() {
  LOCKED;
  // Loading comes before logging, because LoadText would wipe a log line written earlier.
  EnsureLoaded();
  Log("SteamAPI_Init");
  // A failed init leaves initialized false, so every interface lookup keeps returning 0.
  if (world.fail_init) return false;
  world.initialized = true;
  world.shut_down = false;
  return true;
}
STEAM_FLAT void SteamAPI_Shutdown() {
  LOCKED;
  Log("SteamAPI_Shutdown");
  world.initialized = false;
  world.shut_down = true;
  // Results queued before shutdown are discarded, so they are never delivered, even after a new
  // Init.
  world.pending.clear();
  world.registrations.clear();
}
STEAM_FLAT bool SteamAPI_RestartAppIfNecessary(uint32_t app) {
  LOCKED;
  EnsureLoaded();
  Log("SteamAPI_RestartAppIfNecessary %u", app);
  return world.restart;
}
STEAM_FLAT bool SteamAPI_IsSteamRunning() {
  LOCKED;
  EnsureLoaded();
  Log("SteamAPI_IsSteamRunning");
  return world.running;
}
STEAM_FLAT HSteamUser SteamAPI_GetHSteamUser() {
  LOCKED;
  Log("SteamAPI_GetHSteamUser");
  // Fixed handles; nothing else reads them.
  return 1;
}
STEAM_FLAT HSteamPipe SteamAPI_GetHSteamPipe() {
  LOCKED;
  Log("SteamAPI_GetHSteamPipe");
  return 2;
}
STEAM_FLAT void SteamAPI_RegisterCallback(SteamCallbackObject* callback, int id) {
  LOCKED;
  Log("SteamAPI_RegisterCallback %d", id);
  // The object's callback_id is overwritten with id. RegisterCallResult later reuses it as the
  // expected record id.
  callback->flags |= STEAM_CALLBACK_REGISTERED;
  callback->callback_id = id;
  world.registrations.push_back(Registration{callback, id, 0});
}
STEAM_FLAT void SteamAPI_UnregisterCallback(SteamCallbackObject* callback) {
  LOCKED;
  Log("SteamAPI_UnregisterCallback %d", callback->callback_id);
  callback->flags &= static_cast<uint8_t>(~STEAM_CALLBACK_REGISTERED);
  // Removes only this object's callback registrations; its call-result registrations remain.
  auto& list = world.registrations;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [callback](const Registration& r) { return r.object == callback && r.call == 0; }),
             list.end());
}
STEAM_FLAT void SteamAPI_RegisterCallResult(SteamCallbackObject* callback, SteamAPICall_t call) {
  LOCKED;
  Log("SteamAPI_RegisterCallResult %d %s", callback->callback_id, U64(call).c_str());
  // The expected record id is the object's current callback_id, and delivery requires it to match
  // the queued record's id.
  world.registrations.push_back(Registration{callback, callback->callback_id, call});
}
STEAM_FLAT void SteamAPI_UnregisterCallResult(SteamCallbackObject* callback, SteamAPICall_t call) {
  LOCKED;
  Log("SteamAPI_UnregisterCallResult %s", U64(call).c_str());
  // Removes only the registration for this exact object and call.
  auto& list = world.registrations;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [callback, call](const Registration& r) { return r.object == callback && r.call == call; }),
             list.end());
}

// Delivers what is pending, on this thread. A call result waits until someone registers for its
// call; a callback nobody listens to is dropped. Each object is checked just before it is run,
// because an earlier handler may have unregistered it.
STEAM_FLAT void SteamAPI_RunCallbacks() {
  // The pending list is swapped out under the lock and delivered without it. Handlers may call
  // back in and queue new work, which waits for the next RunCallbacks.
  std::vector<Pending> taken;
  {
    LOCKED;
    Log("SteamAPI_RunCallbacks");
    taken.swap(world.pending);
  }
  std::vector<Pending> waiting;
  for (Pending& pending : taken) {
    if (pending.call_result) {
      bool delivered = false;
      for (;;) {  // every object registered for the call, each once; Steam forgets them
        SteamCallbackObject* object = nullptr;
        {
          LOCKED;
          auto& list = world.registrations;
          for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->call != pending.call) continue;
            object = it->object;
            list.erase(it);
            break;
          }
        }
        if (!object) break;
        delivered = true;
        // Steam hands a result only to an object that expects this record: its id and the size
        // its GetCallbackSizeBytes answers must be the record's.
        int size = object->table->parameter_size(object);
        if (object->callback_id != pending.id || size != static_cast<int>(pending.data.size())) {
          LOCKED;
          Log("StandIn: call result %d (%d bytes) not delivered to an object expecting %d (%d bytes)", pending.id,
              static_cast<int>(pending.data.size()), object->callback_id, size);
          // A mismatched object is still unregistered and still counts as delivered, so this
          // result is not kept for a later listener.
          continue;
        }
        object->table->run_result(object, pending.data.data(), pending.io_failure, pending.call);
      }
      // A call result nobody has registered for yet is kept for a later run.
      if (!delivered) waiting.push_back(std::move(pending));
      continue;
    }
    // Listeners are copied under the lock, since handlers may register or unregister while they
    // run.
    std::vector<SteamCallbackObject*> listeners;
    {
      LOCKED;
      for (const Registration& r : world.registrations)
        if (r.call == 0 && r.id == pending.id) listeners.push_back(r.object);
    }
    for (SteamCallbackObject* listener : listeners) {
      // A listener that an earlier handler unregistered is skipped silently. Only a
      // still-registered listener with the wrong size is logged.
      bool still = false;
      {
        LOCKED;
        for (const Registration& r : world.registrations)
          if (r.object == listener && r.call == 0) still = true;
      }
      if (still && listener->table->parameter_size(listener) != static_cast<int>(pending.data.size())) {
        LOCKED;
        Log("StandIn: callback %d (%d bytes) not delivered to an object expecting %d bytes", pending.id,
            static_cast<int>(pending.data.size()), listener->table->parameter_size(listener));
        continue;
      }
      if (still) listener->table->run(listener, pending.data.data());
    }
  }
  LOCKED;
  // After a shutdown, including one made by a handler during this run, unclaimed results are
  // dropped. They are also dropped before any successful Init.
  if (!world.initialized) return;
  // Kept results go in at the front, so they stay ahead of anything handlers queued during this
  // run.
  world.pending.insert(world.pending.begin(), waiting.begin(), waiting.end());
}

STEAM_FLAT void* SteamInternal_CreateInterface(const char* version) {
  LOCKED;
  Log("SteamInternal_CreateInterface %s", version ? version : "(null)");
  // The client handle is given only after a successful Init and only for the exact expected
  // version.
  if (!world.initialized || !version || strcmp(version, STEAM_CLIENT_VERSION) != 0) return nullptr;
  return reinterpret_cast<void*>(kClient);
}

namespace {
// Shared lookup for the ISteamClient getters. It logs the request, then returns 0 before Init, for
// a null or unexpected version, or for a version listed by "fail interface"; callers hold lock.
SteamInterface Interface(const char* method, const char* version, const char* expected, intptr_t answer) {
  Log("%s %s", method, version ? version : "(null)");
  if (!world.initialized || !version || strcmp(version, expected) != 0) return 0;
  for (const std::string& missing : world.missing_interfaces)
    if (missing == version) return 0;
  return answer;
}
}  // namespace

STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUser(SteamInterface, HSteamUser, HSteamPipe, const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamUser", v, STEAM_USER_VERSION, kUser);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamFriends(SteamInterface, HSteamUser, HSteamPipe,
                                                                 const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamFriends", v, STEAM_FRIENDS_VERSION, kFriends);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUtils(SteamInterface, HSteamPipe, const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamUtils", v, STEAM_UTILS_VERSION, kUtils);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUserStats(SteamInterface, HSteamUser, HSteamPipe,
                                                                   const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamUserStats", v, STEAM_USER_STATS_VERSION, kUserStats);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamApps(SteamInterface, HSteamUser, HSteamPipe, const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamApps", v, STEAM_APPS_VERSION, kApps);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamRemoteStorage(SteamInterface, HSteamUser, HSteamPipe,
                                                                       const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamRemoteStorage", v, STEAM_REMOTE_STORAGE_VERSION, kRemoteStorage);
}
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUGC(SteamInterface, HSteamUser, HSteamPipe, const char* v) {
  LOCKED;
  return Interface("SteamAPI_ISteamClient_GetISteamUGC", v, STEAM_UGC_VERSION, kUGC);
}
STEAM_FLAT void SteamAPI_ISteamClient_SetWarningMessageHook(SteamInterface, SteamWarningHook) {
  LOCKED;
  // The hook is ignored; only the call is logged.
  Log("SteamAPI_ISteamClient_SetWarningMessageHook");
}

// ISteamUser
STEAM_FLAT bool SteamAPI_ISteamUser_BLoggedOn(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUser_BLoggedOn");
  return world.logged_on;
}
STEAM_FLAT SteamId SteamAPI_ISteamUser_GetSteamID(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUser_GetSteamID");
  return world.user;
}

// ISteamFriends
STEAM_FLAT const char* SteamAPI_ISteamFriends_GetFriendPersonaName(SteamInterface, SteamId user) {
  LOCKED;
  Log("SteamAPI_ISteamFriends_GetFriendPersonaName %s", U64(user).c_str());
  auto found = world.names.find(user);
  // The current user's own loaded name is always visible. Another user's name reads "[unknown]"
  // under "persona never", or until more than persona_late requests were made. Example with
  // persona_late 2: after one or two RequestUserInformation calls it is still unknown, and after
  // three the name shows. Users without a loaded name always read "[unknown]".
  bool other = user != world.user;
  if (found == world.names.end() || (other && world.persona_never) ||
      (other && world.persona_late > 0 && world.persona_requests[user] <= world.persona_late))
    return "[unknown]";
  return found->second.c_str();
}
STEAM_FLAT bool SteamAPI_ISteamFriends_RequestUserInformation(SteamInterface, SteamId user, bool name_only) {
  // The hang check comes before the lock, so other threads keep working while this call is
  // blocked.
  MaybeHang("RequestUserInformation");
  LOCKED;
  Log("SteamAPI_ISteamFriends_RequestUserInformation %s %d", U64(user).c_str(), name_only ? 1 : 0);
  // Returning true means a request is still pending, and users who were never loaded stay pending
  // forever. Example with persona_late 2: the first two calls return true, and the third returns
  // false.
  if (world.persona_never || !Known(user)) return true;
  return world.persona_requests[user]++ < world.persona_late;
}
STEAM_FLAT void SteamAPI_ISteamFriends_ActivateGameOverlayToStore(SteamInterface, AppId_t app, int flag) {
  LOCKED;
  Log("SteamAPI_ISteamFriends_ActivateGameOverlayToStore %u %d", app, flag);
  // A purchase happens only for apps listed by "buys": each matching DLC becomes installed and
  // available.
  for (uint32_t bought : world.buys)
    for (auto& dlc : world.dlcs)
      if (dlc.app == app && bought == app) dlc.installed = dlc.available = true;
  // Queues a record with 1 and then one with 0, so a single RunCallbacks delivers both in that
  // order.
  QueueCallback(STEAM_GAME_OVERLAY_ACTIVATED, GameOverlayActivated_t{1});
  QueueCallback(STEAM_GAME_OVERLAY_ACTIVATED, GameOverlayActivated_t{0});
}
STEAM_FLAT void SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(SteamInterface, const char* url) {
  LOCKED;
  Log("SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage %s", url);
}

// ISteamUtils
STEAM_FLAT uint32_t SteamAPI_ISteamUtils_GetAppID(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUtils_GetAppID");
  return world.app;
}
STEAM_FLAT uint32_t SteamAPI_ISteamUtils_GetServerRealTime(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUtils_GetServerRealTime");
  return world.server_time;
}
STEAM_FLAT bool SteamAPI_ISteamUtils_IsOverlayEnabled(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUtils_IsOverlayEnabled");
  return world.overlay;
}
STEAM_FLAT void SteamAPI_ISteamUtils_SetOverlayNotificationPosition(SteamInterface, int position) {
  LOCKED;
  Log("SteamAPI_ISteamUtils_SetOverlayNotificationPosition %d", position);
}

// ISteamUserStats
STEAM_FLAT bool SteamAPI_ISteamUserStats_RequestCurrentStats(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_RequestCurrentStats");
  // One received record that carries stats_result from the loaded state.
  QueueCallback(STEAM_USER_STATS_RECEIVED, UserStatsReceived_t{world.app, world.stats_result, world.user});
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUserStats_StoreStats(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_StoreStats");
  // The stored record goes first, then one achievement record per SetAchievement since the
  // previous StoreStats. Names are truncated to the record's name field.
  QueueCallback(STEAM_USER_STATS_STORED, UserStatsStored_t{world.app, 1});
  for (const std::string& name : world.achieved_since_store) {
    UserAchievementStored_t stored = {};
    stored.game_id = world.app;
    snprintf(stored.name, sizeof stored.name, "%s", name.c_str());
    QueueCallback(STEAM_USER_ACHIEVEMENT_STORED, stored);
  }
  world.achieved_since_store.clear();
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUserStats_SetAchievement(SteamInterface, const char* name) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_SetAchievement %s", name);
  world.achievements[name] = true;
  // Repeated calls for the same name queue repeated notifications at the next store.
  world.achieved_since_store.push_back(name);
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUserStats_GetStat(SteamInterface, const char* name, int32_t* value) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_GetStat %s", name);
  auto found = world.stats.find(name);
  // On a missing stat, *value is left untouched.
  if (found == world.stats.end()) return false;
  *value = found->second;
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUserStats_SetStat(SteamInterface, const char* name, int32_t value) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_SetStat %s %d", name, value);
  // Only stats present in the loaded state, or added by StandIn_GetStat, can be set.
  if (!world.stats.count(name)) return false;
  world.stats[name] = value;
  return true;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_FindOrCreateLeaderboard(SteamInterface, const char* name, int sort,
                                                                          int display) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_FindOrCreateLeaderboard %s %d %d", name, sort, display);
  // Linear search by name. A missing board is appended with the requested sort, so index becomes
  // its position either way and index + 1 is its handle. display is only logged.
  size_t index = 0;
  while (index < world.boards.size() && world.boards[index].name != name) ++index;
  if (index == world.boards.size()) {
    Board board;
    board.name = name;
    board.sort = sort;
    world.boards.push_back(board);
  }
  // The board is created even if an injected fault then withholds the result or fails it.
  return QueueCallResult("FindOrCreateLeaderboard", STEAM_LEADERBOARD_FIND_RESULT,
                         LeaderboardFindResult_t{index + 1, 1});
}
STEAM_FLAT const char* SteamAPI_ISteamUserStats_GetLeaderboardName(SteamInterface, SteamLeaderboard_t handle) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_GetLeaderboardName %s", U64(handle).c_str());
  Board* board = BoardOf(handle);
  return board ? board->name.c_str() : "";
}
STEAM_FLAT int SteamAPI_ISteamUserStats_GetLeaderboardEntryCount(SteamInterface, SteamLeaderboard_t handle) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_GetLeaderboardEntryCount %s", U64(handle).c_str());
  Board* board = BoardOf(handle);
  return board ? static_cast<int>(board->entries.size()) : 0;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_UploadLeaderboardScore(SteamInterface, SteamLeaderboard_t handle,
                                                                         int method, int32_t score,
                                                                         const int32_t* details, int count) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_UploadLeaderboardScore %s %d %d %d", U64(handle).c_str(), method, score, count);
  Board* board = BoardOf(handle);
  LeaderboardScoreUploaded_t uploaded = {};
  uploaded.leaderboard = handle;
  uploaded.score = score;
  // Peeks without consuming, so QueueCallResult below takes the same fault. While any fault is
  // queued for this method, the board stays unchanged and success stays 0.
  Fault peek = world.faults.count("UploadLeaderboardScore") && !world.faults["UploadLeaderboardScore"].empty()
                   ? world.faults["UploadLeaderboardScore"].front()
                   : Fault{"", 0, 0};
  if (board && peek.kind.empty()) {
    uploaded.success = 1;
    Entry* mine = nullptr;
    for (Entry& entry : board->entries)
      if (entry.user == world.user) mine = &entry;
    // The score counts as better if the user has no row yet, or if it is strictly better in the
    // board's order. Example on a descending board holding 100: 120 replaces it, while 90 is
    // ignored unless method is 2, which overwrites regardless.
    bool better = !mine || (board->sort == 1 ? score < mine->score : score > mine->score);
    // The comma operator appends the new row and points mine at it. A missing row already made
    // better true, so its details are recorded below.
    if (!mine) board->entries.push_back(Entry{world.user, score, {}}), mine = &board->entries.back();
    if (better || method == 2) {
      mine->score = score;
      // A zero or negative count stores no details.
      mine->details.assign(details, details + (count > 0 ? count : 0));
      uploaded.score_changed = 1;
    }
  }
  return QueueCallResult("UploadLeaderboardScore", STEAM_LEADERBOARD_SCORE_UPLOADED, uploaded);
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_DownloadLeaderboardEntries(SteamInterface, SteamLeaderboard_t handle,
                                                                             int request, int first, int last) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_DownloadLeaderboardEntries %s %d %d %d", U64(handle).c_str(), request, first, last);
  Board* board = BoardOf(handle);
  std::vector<Entry> chosen;
  std::vector<int> ranks;
  if (board) {
    // Sorting in place first makes each rank the 1-based position in the board's order.
    SortBoard(*board);
    int n = static_cast<int>(board->entries.size());
    int from = first, to = last;
    // Request 1 selects around the current user, with first and last as offsets from their rank.
    // Example: a user at rank 5 with first -2 and last 2 gets ranks 3 to 7. A user without a row
    // has rank 0, so the range becomes plain first..last. Request 2 picks the user and friends at
    // any rank, and other requests take ranks first to last directly.
    if (request == 1) {
      int mine = 0;
      for (int i = 0; i < n; ++i)
        if (board->entries[i].user == world.user) mine = i + 1;
      from = mine + first, to = mine + last;
    }
    for (int rank = 1; rank <= n; ++rank) {
      const Entry& entry = board->entries[rank - 1];
      bool friendly = entry.user == world.user ||
                      std::find(world.friends.begin(), world.friends.end(), entry.user) != world.friends.end();
      if (request == 2 ? friendly : rank >= from && rank <= to) {
        chosen.push_back(entry);
        ranks.push_back(rank);
      }
    }
  }
  // Each download gets a fresh handle, so an earlier handle keeps its own snapshot.
  uint64_t entries = ++world.next_handle;
  for (size_t i = 0; i < chosen.size(); ++i) chosen[i].details.insert(chosen[i].details.begin(), ranks[i]);
  world.downloads[entries] = chosen;  // each entry's first detail value holds its rank here
  return QueueCallResult("DownloadLeaderboardEntries", STEAM_LEADERBOARD_SCORES_DOWNLOADED,
                         LeaderboardScoresDownloaded_t{handle, entries, static_cast<int32_t>(chosen.size())});
}
STEAM_FLAT bool SteamAPI_ISteamUserStats_GetDownloadedLeaderboardEntry(SteamInterface, SteamLeaderboardEntries_t handle,
                                                                      int index, LeaderboardEntry_t* entry,
                                                                      int32_t* details, int details_max) {
  LOCKED;
  Log("SteamAPI_ISteamUserStats_GetDownloadedLeaderboardEntry %s %d %d", U64(handle).c_str(), index, details_max);
  auto found = world.downloads.find(handle);
  // The index is checked against this download's own size.
  if (found == world.downloads.end() || index < 0 || index >= static_cast<int>(found->second.size())) return false;
  const Entry& source = found->second[index];
  memset(entry, 0, sizeof *entry);
  entry->user = source.user;
  // details[0] is the rank prepended at download time, not an uploaded detail.
  entry->global_rank = source.details[0];
  entry->score = source.score;
  // detail_count reports every stored detail, even when details_max is smaller and fewer are
  // copied.
  entry->detail_count = static_cast<int32_t>(source.details.size()) - 1;
  for (int i = 0; i + 1 < static_cast<int>(source.details.size()) && i < details_max; ++i)
    details[i] = source.details[i + 1];
  return true;
}

// ISteamApps
STEAM_FLAT bool SteamAPI_ISteamApps_BIsDlcInstalled(SteamInterface, AppId_t app) {
  LOCKED;
  Log("SteamAPI_ISteamApps_BIsDlcInstalled %u", app);
  // Answers from the first DLC with this app id; an unknown app gives false.
  for (const auto& dlc : world.dlcs)
    if (dlc.app == app) return dlc.installed;
  return false;
}
STEAM_FLAT int SteamAPI_ISteamApps_GetDLCCount(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamApps_GetDLCCount");
  return static_cast<int>(world.dlcs.size());
}
STEAM_FLAT bool SteamAPI_ISteamApps_BGetDLCDataByIndex(SteamInterface, int index, AppId_t* app, bool* available,
                                                      char* name, int name_size) {
  LOCKED;
  Log("SteamAPI_ISteamApps_BGetDLCDataByIndex %d", index);
  if (index < 0 || index >= static_cast<int>(world.dlcs.size())) return false;
  *app = world.dlcs[index].app;
  *available = world.dlcs[index].available;
  // snprintf truncates the name to name_size bytes, terminator included.
  snprintf(name, static_cast<size_t>(name_size), "%s", world.dlcs[index].name.c_str());
  return true;
}
STEAM_FLAT const char* SteamAPI_ISteamApps_GetCurrentGameLanguage(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamApps_GetCurrentGameLanguage");
  return world.language.c_str();
}

// ISteamRemoteStorage
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileWrite(SteamInterface, const char* name, const void* data,
                                                      int32_t size) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_FileWrite %s %d", name, size);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Replaces any earlier contents with the given size bytes.
  world.files[name] = std::vector<unsigned char>(bytes, bytes + size);
  return true;
}
STEAM_FLAT int32_t SteamAPI_ISteamRemoteStorage_FileRead(SteamInterface, const char* name, void* data, int32_t size) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_FileRead %s %d", name, size);
  auto found = world.files.find(name);
  if (found == world.files.end()) return 0;
  // Example: a 10-byte file read with size 64 returns 10, or 9 if the name is in short_reads. With
  // size 4 it returns 4, or 3.
  int32_t n = std::min<int32_t>(size, static_cast<int32_t>(found->second.size()));
  if (std::find(world.short_reads.begin(), world.short_reads.end(), name) != world.short_reads.end() && n > 0) --n;
  memcpy(data, found->second.data(), static_cast<size_t>(n));
  return n;
}
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileExists(SteamInterface, const char* name) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_FileExists %s", name);
  return world.files.count(name) != 0;
}
STEAM_FLAT int32_t SteamAPI_ISteamRemoteStorage_GetFileSize(SteamInterface, const char* name) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_GetFileSize %s", name);
  auto found = world.files.find(name);
  return found == world.files.end() ? 0 : static_cast<int32_t>(found->second.size());
}
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileDelete(SteamInterface, const char* name) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_FileDelete %s", name);
  return world.files.erase(name) != 0;
}
STEAM_FLAT void SteamAPI_ISteamRemoteStorage_SetCloudEnabledForApp(SteamInterface, bool enabled) {
  LOCKED;
  Log("SteamAPI_ISteamRemoteStorage_SetCloudEnabledForApp %d", enabled ? 1 : 0);
}

// ISteamUGC
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_CreateItem(SteamInterface, AppId_t app, int type) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_CreateItem %u %d", app, type);
  CreateItemResult_t result = {};
  result.result = 1;
  // Success is preset, and a "result" fault may replace it through the result field.
  SteamAPICall_t call = QueueCallResult("CreateItem", STEAM_CREATE_ITEM_RESULT, result, &CreateItemResult_t::result);
  // Only a creation that succeeds makes an item.
  if (call && !world.pending.back().io_failure) {
    // Patches the queued bytes directly, so the delivered record carries the new id.
    auto* queued = reinterpret_cast<CreateItemResult_t*>(world.pending.back().data.data());
    if (queued->result == 1) {
      queued->published_id = world.next_item++;
      Item item;
      item.subscribed = false;
      item.state = 0;
      world.items[queued->published_id] = item;
    }
  }
  return call;
}
STEAM_FLAT UGCUpdateHandle_t SteamAPI_ISteamUGC_StartItemUpdate(SteamInterface, AppId_t app, PublishedFileId_t item) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_StartItemUpdate %u %s", app, U64(item).c_str());
  // The handle comes from the shared counter. app and item are only logged, and nothing records
  // the handle until SubmitItemUpdate.
  return ++world.next_handle;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemTitle(SteamInterface, UGCUpdateHandle_t, const char* title) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SetItemTitle %s", title);
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemDescription(SteamInterface, UGCUpdateHandle_t, const char* description) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SetItemDescription %s", description);
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemVisibility(SteamInterface, UGCUpdateHandle_t, int visibility) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SetItemVisibility %d", visibility);
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemTags(SteamInterface, UGCUpdateHandle_t, const SteamParamStringArray_t* tags) {
  LOCKED;
  std::string list;
  // Tags are joined with '|' for the log. Null tags log a count of -1 and return false.
  for (int i = 0; tags && i < tags->count; ++i) list += std::string(i ? "|" : "") + tags->strings[i];
  Log("SteamAPI_ISteamUGC_SetItemTags %d %s", tags ? tags->count : -1, list.c_str());
  return tags != nullptr;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemContent(SteamInterface, UGCUpdateHandle_t, const char* folder) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SetItemContent %s", folder);
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemPreview(SteamInterface, UGCUpdateHandle_t, const char* file) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SetItemPreview %s", file);
  return true;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SubmitItemUpdate(SteamInterface, UGCUpdateHandle_t update,
                                                             const char* note) {
  LOCKED;
  // Recorded even if a fault then fails the result, so progress is still reported for this handle.
  world.submitted_updates.push_back(update);
  Log("SteamAPI_ISteamUGC_SubmitItemUpdate %s", note ? note : "(null)");
  SubmitItemUpdateResult_t result = {};
  result.result = 1;
  return QueueCallResult("SubmitItemUpdate", STEAM_SUBMIT_ITEM_UPDATE_RESULT, result, &SubmitItemUpdateResult_t::result);
}
STEAM_FLAT int SteamAPI_ISteamUGC_GetItemUpdateProgress(SteamInterface, UGCUpdateHandle_t update, uint64_t* processed,
                                                       uint64_t* total) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_GetItemUpdateProgress %s", U64(update).c_str());
  auto& submitted = world.submitted_updates;
  if (std::find(submitted.begin(), submitted.end(), update) == submitted.end()) {
    *processed = *total = 0;
    return 0;  // k_EItemUpdateStatusInvalid
  }
  *processed = world.upload_done;
  *total = world.upload_total;
  return world.upload_status;
}
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetNumSubscribedItems(SteamInterface) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_GetNumSubscribedItems");
  uint32_t n = 0;
  for (const auto& item : world.items) n += item.second.subscribed ? 1 : 0;
  return n;
}
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetSubscribedItems(SteamInterface, PublishedFileId_t* items, uint32_t max) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_GetSubscribedItems %u", max);
  uint32_t n = 0;
  // std::map iterates ids in ascending order, so at most max of the smallest subscribed ids are
  // written, and the count written is returned.
  for (const auto& item : world.items)
    if (item.second.subscribed && n < max) items[n++] = item.first;
  return n;
}
STEAM_FLAT UGCQueryHandle_t SteamAPI_ISteamUGC_CreateQueryUGCDetailsRequest(SteamInterface, PublishedFileId_t* items,
                                                                            uint32_t count) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_CreateQueryUGCDetailsRequest %u", count);
  uint64_t query = ++world.next_handle;
  // The ids are copied, so the caller's array need not outlive this call.
  world.queries[query] = std::vector<uint64_t>(items, items + count);
  return query;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SendQueryUGCRequest(SteamInterface, UGCQueryHandle_t query) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SendQueryUGCRequest %s", U64(query).c_str());
  SteamUGCQueryCompleted_t completed = {};
  completed.query = query;
  completed.result = 1;
  // operator[] adds an empty list for an unknown or released handle, which gives a count of zero.
  completed.results_returned = completed.total_matching = static_cast<uint32_t>(world.queries[query].size());
  return QueueCallResult("SendQueryUGCRequest", STEAM_UGC_QUERY_COMPLETED, completed, &SteamUGCQueryCompleted_t::result);
}
STEAM_FLAT bool SteamAPI_ISteamUGC_GetQueryUGCResult(SteamInterface, UGCQueryHandle_t query, uint32_t index,
                                                    SteamUGCDetails_t* details) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_GetQueryUGCResult %s %u", U64(query).c_str(), index);
  auto found = world.queries.find(query);
  if (found == world.queries.end() || index >= found->second.size()) return false;
  // operator[] adds a default Item for an id that was never loaded, and that item then also counts
  // as subscribed.
  const Item& item = world.items[found->second[index]];
  memset(details, 0, sizeof *details);
  details->published_id = found->second[index];
  details->result = item.result;
  snprintf(details->title, sizeof details->title, "%s", item.title.c_str());
  // The description is built from the title.
  snprintf(details->description, sizeof details->description, "About %s", item.title.c_str());
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(SteamInterface, UGCQueryHandle_t query) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_ReleaseQueryUGCRequest %s", U64(query).c_str());
  // Returns true only if the handle existed.
  return world.queries.erase(query) != 0;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SubscribeItem(SteamInterface, PublishedFileId_t id) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_SubscribeItem %s", U64(id).c_str());
  // Unknown ids are added with default fields. The returned call handle has no queued result.
  world.items[id].subscribed = true;
  return ++world.next_call;
}
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_UnsubscribeItem(SteamInterface, PublishedFileId_t id) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_UnsubscribeItem %s", U64(id).c_str());
  world.items[id].subscribed = false;
  return ++world.next_call;
}
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetItemState(SteamInterface, PublishedFileId_t id) {
  LOCKED;
  auto found = world.items.find(id);
  return found == world.items.end() ? 0 : found->second.state;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_GetItemInstallInfo(SteamInterface, PublishedFileId_t id, uint64_t* size,
                                                     char* folder, uint32_t folder_size, uint32_t* stamp) {
  LOCKED;
  Log("SteamAPI_ISteamUGC_GetItemInstallInfo %s", U64(id).c_str());
  auto found = world.items.find(id);
  // Install info requires the STEAM_ITEM_INSTALLED bit in the item's state. Size and stamp are
  // fixed at 1.
  if (found == world.items.end() || !(found->second.state & STEAM_ITEM_INSTALLED)) return false;
  *size = 1;
  *stamp = 1;
  snprintf(folder, folder_size, "%s", found->second.folder.c_str());
  return true;
}
STEAM_FLAT bool SteamAPI_ISteamUGC_GetItemDownloadInfo(SteamInterface, PublishedFileId_t id, uint64_t* downloaded,
                                                      uint64_t* total) {
  LOCKED;
  auto found = world.items.find(id);
  *downloaded = found == world.items.end() ? 0 : found->second.downloaded;
  *total = found == world.items.end() ? 0 : found->second.download_total;
  return true;
}
