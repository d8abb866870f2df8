// Steam leaderboards.
#include "modules/pellum/leaderboards.h"

#include <stdio.h>
#include <string.h>

#include "data/data_base.h"
#include "modules/pellum/pellum_context.h"

namespace pellum {

// FILTER_GLOBAL and FILTER_FRIENDS take the engine's values. FILTER_AROUND_USER is used inside the
// module only, to pick the around_ client list. Event words carry 1 for friends and 0 for any
// other filter.
enum { FILTER_GLOBAL = OV_LEADERBOARD_GLOBAL, FILTER_FRIENDS = OV_LEADERBOARD_FRIENDS, FILTER_AROUND_USER = 2 };
// Uploads copy sizeof details bytes out of LeaderboardScore::data, and downloads copy sizeof data
// bytes out of these 47 values. Both copies stay in bounds only while data is exactly 188 bytes.
enum { DETAIL_VALUES = 47 };  // the 188 data bytes of a score entry as 32-bit values

// There is one client per category and filter. InitializeWorker fixes category, filter and owner
// when it makes the client. OnFound writes board and entries under clients_lock_, and the workers
// read them under that same lock.
struct SteamScoreClient {
  char category[32] = "";
  int filter = FILTER_GLOBAL;
  SteamLeaderboard_t board = 0;  // 0 until found
  int entries = 0;               // board size; the friends client keeps 0
  SteamLeaderboardsImplementation* owner = nullptr;
};

// One board's find call: a single call result that hands the board to the category's three
// clients at once (three registrations for one call would let a result delivered between them
// reach only the clients registered so far).
struct BoardFinder {
  // The index order is global, around-user, friends, the order InitializeWorker fills. OnFound
  // dereferences all three without checking.
  SteamScoreClient* clients[3] = {};
  std::mutex* lock = nullptr;  // the owner's clients lock
  SteamCallback found;
};

// The queue owns a request, then the in-flight set and its call result do. A first of 0 means
// "around the user"; only RequestScoresAroundUserRank produces it, because RequestScores raises
// first to at least 1.
struct ScoreRequest {
  int first, count, filter;
  SteamScoreClient* client;
  SteamLeaderboardsImplementation* owner;
  SteamCallback result;
};

// The same object goes back on the queue for each retry, so entry and client outlive every
// attempt. attempts counts the uploads already started.
struct ScoreSubmit {
  LeaderboardScore entry;
  int attempts;
  SteamScoreClient* client;
  SteamLeaderboardsImplementation* owner;
  SteamCallback result;
};

namespace {

const char* FilterName(int filter) {
  return filter == FILTER_GLOBAL ? "GLOBAL" : filter == FILTER_FRIENDS ? "FRIENDS" : "ERROR";
}

void SendScores(const char* category, int filter, int first, int total, const LeaderboardScore* entries, int count) {
  if (count > 0)
    ov->OV_Log("Sending event with scores %d..%d (%d scores of %d) for category '%s' with filter '%s'", first,
               first + count - 1, count, total, category, FilterName(filter));
  else
    ov->OV_Log("Sending event with no scores (%d scores in category) for category '%s' with filter '%s'", total,
               category, FilterName(filter));
  // The entries are copied into an engine-allocated block, so the event does not depend on the
  // caller's vector, which is freed when ProcessDownloadResults returns. If the allocation fails
  // the event is still sent, reporting zero scores.
  LeaderboardScore* copy = nullptr;
  if (count > 0) {
    copy = static_cast<LeaderboardScore*>(Allocate(sizeof(LeaderboardScore) * count));
    if (copy) memcpy(copy, entries, sizeof(LeaderboardScore) * count);
    else count = 0;
  }
  ProgramEvent event = {};
  event.type = OV_EVENT_LEADERBOARD;
  // Word 0 is set to 1 only here; the error event leaves it at 0. Word 3 is the board total, 4 the
  // filter, 5 the first rank and 6 the count. PostEvent writes address slot 2 (category) and slot
  // 7 (entries) into their words.
  event.word[0] = 1;
  event.word[3] = total;
  event.word[4] = filter;
  event.word[5] = first;
  event.word[6] = count;
  void* addresses[8] = {nullptr, nullptr, CopyText(category), nullptr, nullptr, nullptr, nullptr, copy};
  PostEvent(event, addresses);
}

void SendScoresError(const char* category, int filter, const char* reason) {
  ov->OV_Log("Sending leaderboards error event for category '%s' filter '%s' with reason '%s'.", category,
             FilterName(filter), reason);
  ProgramEvent event = {};
  event.type = OV_EVENT_LEADERBOARD;
  event.word[4] = filter;
  // The error event sets only the filter word; the reason travels in slot 1 and the category in
  // slot 2.
  void* addresses[8] = {nullptr, CopyText(reason), CopyText(category)};
  PostEvent(event, addresses);
}

// What the result thread needs from one download: Steam's entries with their detail values.
struct DownloadResults {
  char category[32];
  int filter;
  // This is the board's full entry count for global requests, otherwise the number of entries
  // downloaded.
  int total;
  std::vector<LeaderboardEntry_t> entries;
  std::vector<int32_t> details;  // DETAIL_VALUES per entry
};

// Waits for the entry's name (bounded by the deadline and by the engine quitting), then fills
// the score entry. Steam is called only inside the gate.
void FillEntry(const LeaderboardEntry_t& steam_entry, const int32_t* details, int deadline, LeaderboardScore* out) {
  // The entry is zeroed first, so every early return below still leaves score, rank, data and id
  // filled, with only the display name empty.
  memset(out, 0, sizeof *out);
  // Negative scores and ranks from Steam are stored as 0.
  out->score = steam_entry.score > 0 ? steam_entry.score : 0;
  out->rank = steam_entry.global_rank > 0 ? steam_entry.global_rank : 0;
  memcpy(out->data, details, sizeof out->data);
  out->data_length = sizeof out->data;
  // The id is the low 32 bits of the 64-bit Steam id in decimal, the same form AccountId gives
  // GetPlayerId.
  snprintf(out->player_id, sizeof out->player_id, "%u", static_cast<uint32_t>(steam_entry.user & 0xFFFFFFFFu));
  for (;;) {
    {
      // The gate sits in an inner block, so it is released before the 20 ms sleep. Holding it
      // while sleeping would make CloseSteamGate wait.
      SteamGate gate;
      if (!gate.open() || !steam.friends) return;
      // Steam's RequestUserInformation returns false when the persona name is already available,
      // so it is copied now. True means a fetch is under way and the loop tries again.
      if (!SteamAPI_ISteamFriends_RequestUserInformation(steam.friends, steam_entry.user, true)) {
        CopyBounded(out->display_name, sizeof out->display_name,
                    SteamAPI_ISteamFriends_GetFriendPersonaName(steam.friends, steam_entry.user));
        return;
      }
    }
    // The deadline is shared by every entry of the result. The signed difference stays correct
    // when the engine timer wraps. Once the deadline has passed, each remaining entry gets a
    // single check.
    if (ov->OV_GetTime() - deadline >= 0 || !SleepUnlessQuitting(20)) return;  // the name stays empty
  }
}

void ProcessDownloadResults(void* block) {
  // This takes ownership of the block OnDownloaded released, so it is freed on every return,
  // including when quitting.
  std::unique_ptr<DownloadResults> results(static_cast<DownloadResults*>(block));
  int n = static_cast<int>(results->entries.size());
  std::vector<LeaderboardScore> scores(n);
  // There is one deadline for the whole result, so 100 entries wait about kNameWaitMs in total,
  // not per entry.
  int deadline = ov->OV_GetTime() + SteamLeaderboardsImplementation::kNameWaitMs;
  for (int i = 0; i < n; ++i) {
    FillEntry(results->entries[i], &results->details[i * DETAIL_VALUES], deadline, &scores[i]);
    if (Quitting()) return;  // the engine is going: no event
  }
  // Friends lists always start at 1. Other lists report the first kept entry's global rank: an
  // around-user download starting at rank 37 reports 37. An empty result reports 0.
  int first = results->filter == FILTER_FRIENDS ? 1 : n > 0 ? scores[0].rank : 0;
  // The filter is mapped to 1 for friends and 0 otherwise, so around-user results are reported as
  // global.
  SendScores(results->category, results->filter == FILTER_FRIENDS ? 1 : 0, first, results->total, scores.data(), n);
}

}  // namespace

SteamLeaderboardsImplementation::SteamLeaderboardsImplementation() = default;

// Shutdown first frees queued and in-flight requests. The finders' find calls are then cancelled
// while clients_lock_ is held, the lock OnFound takes before it writes to the clients.
SteamLeaderboardsImplementation::~SteamLeaderboardsImplementation() {
  Shutdown();
  std::lock_guard<std::mutex> hold(clients_lock_);
  for (auto& finder : finders_) finder->found.Cancel();
  if (request_mutex_) ov->OV_DestroyMutex(request_mutex_);
  if (submit_mutex_) ov->OV_DestroyMutex(submit_mutex_);
}

bool SteamLeaderboardsImplementation::Initialize() {
  if (!request_mutex_) request_mutex_ = ov->OV_CreateMutex("STEAM_LEADERBOARDS_REQUEST");
  if (!submit_mutex_) submit_mutex_ = ov->OV_CreateMutex("STEAM_LEADERBOARDS_SUBMIT");
  // AccountId is 0 until Steam has started, so player_id_ holds "0" if Initialize runs before
  // that.
  snprintf(player_id_, sizeof player_id_, "%u", AccountId());
  StartThread("Steam_Leaderboards_RequestScore", RequestWorker, this);
  StartThread("Steam_Leaderboards_SubmitScore", SubmitWorker, this);
  return true;
}

// The engine initialises the implementations before it has added all of its search paths (the
// category file may be in any of them); by the first frame it has.
void SteamLeaderboardsImplementation::Update() {
  // Nothing happens until Initialize has made the request mutex. The flag is set only when the
  // worker is started, so the categories are read once.
  if (categories_started_ || !request_mutex_) return;
  categories_started_ = true;
  StartThread("Steam_Leaderboards_Initialize", InitializeWorker, this);
}

void SteamLeaderboardsImplementation::Shutdown() {
  std::vector<ScoreRequest*> requests;
  std::vector<ScoreSubmit*> submits;
  if (request_mutex_) {
    ov->OV_LockMutex(request_mutex_);
    requests.assign(requests_.begin(), requests_.end());
    requests_.clear();
    ov->OV_UnlockMutex(request_mutex_);
  }
  if (submit_mutex_) {
    ov->OV_LockMutex(submit_mutex_);
    submits.assign(submits_.begin(), submits_.end());
    submits_.clear();
    ov->OV_UnlockMutex(submit_mutex_);
  }
  {
    std::lock_guard<std::mutex> hold(in_flight_lock_);
    requests.insert(requests.end(), requests_in_flight_.begin(), requests_in_flight_.end());
    submits.insert(submits.end(), submits_in_flight_.begin(), submits_in_flight_.end());
    requests_in_flight_.clear();
    submits_in_flight_.clear();
  }
  for (ScoreRequest* request : requests) delete request;  // the call result unregisters itself
  for (ScoreSubmit* submit : submits) delete submit;
}

void SteamLeaderboardsImplementation::InitializeWorker(void* self) {
  auto* leaderboards = static_cast<SteamLeaderboardsImplementation*>(self);
  // Without the feature no clients exist, so FindClient finds nothing and RequestScores returns
  // false.
  if (!ov->OV_HasFeature("LEADERBOARDS")) return;
  struct Category {
    char id[32];
    int sort, display;
  };
  std::vector<Category> categories;
  {
    // The lock is held only while the database is read. Categories are copied into a local list so
    // that the Steam calls below run without it.
    std::lock_guard<std::mutex> hold(DataBaseLock());
    DataManager* file = OVD_GetDataBase(ov, "leaderboards/leaderboards.xml");
    DataArray* array = file ? file->FindArray("CATEGORIES") : nullptr;
    if (!array) {
      ov->OV_Report(2, "Unable to locate leaderboards.xml! Leaderboards will not work.");
      return;
    }
    for (DataNode* node : array->nodes) {
      if (!node->id.present) continue;
      Category category = {};
      CopyBounded(category.id, sizeof category.id, node->id.c_str());
      const char* sort = node->GetParameter("sort");
      // Sort is 1 for the two ascending names and 2 otherwise, including when the parameter is
      // absent. Display is 2 or 3 for the two time names and 1 otherwise.
      category.sort = sort && (strcmp(sort, "ASCENDING") == 0 || strcmp(sort, "LOWEST_SCORE_FIRST") == 0) ? 1 : 2;
      const char* display = node->GetParameter("display_type");
      category.display = display && strcmp(display, "SECONDS") == 0        ? 2
                         : display && strcmp(display, "MILLISECONDS") == 0 ? 3
                                                                             : 1;
      categories.push_back(category);
    }
  }
  for (const Category& category : categories) {
    BoardFinder* finder;
    {
      // The lists are extended under clients_lock_ because FindClient may walk them from the main
      // thread at the same time.
      std::lock_guard<std::mutex> hold(leaderboards->clients_lock_);
      leaderboards->finders_.push_back(std::make_unique<BoardFinder>());
      finder = leaderboards->finders_.back().get();
      finder->lock = &leaderboards->clients_lock_;
      // Index i pairs filters[i] with lists[i] and finder->clients[i]: 0 is global, 1 around-user,
      // 2 friends.
      const int filters[3] = {FILTER_GLOBAL, FILTER_AROUND_USER, FILTER_FRIENDS};
      std::vector<std::unique_ptr<SteamScoreClient>>* lists[3] = {&leaderboards->global_, &leaderboards->around_,
                                                                  &leaderboards->friends_};
      int i = 0;
      for (auto* list : lists) {
        auto client = std::make_unique<SteamScoreClient>();
        CopyBounded(client->category, sizeof client->category, category.id);
        client->filter = filters[i];
        client->owner = leaderboards;
        finder->clients[i++] = client.get();
        list->push_back(std::move(client));
      }
    }
    SteamGate gate;
    // If Steam is not started, the worker stops here. This category and the later ones keep
    // clients with board 0, and RequestWorker drops their requests.
    if (!gate.open() || !steam.user_stats) return;
    SteamAPICall_t call =
        SteamAPI_ISteamUserStats_FindOrCreateLeaderboard(steam.user_stats, category.id, category.sort, category.display);
    // One call result serves all three clients. The finder stays valid because finders_ owns it
    // until the destructor.
    finder->found.Expect(call, STEAM_LEADERBOARD_FIND_RESULT, sizeof(LeaderboardFindResult_t), finder, OnFound);
  }
}

void SteamLeaderboardsImplementation::OnFound(void* self, void* parameter, bool io_failure) {
  auto* finder = static_cast<BoardFinder*>(self);
  auto* found = static_cast<LeaderboardFindResult_t*>(parameter);
  // On failure the clients keep board 0, and nothing retries the find.
  if (!found->found || io_failure) {
    ov->OV_LogLevel(2, "OnCreateLeaderboard: Did not found leaderboard (handle = %d), %s", found->found,
                    io_failure ? "IO failure detected" : "no errors detected");
    return;
  }
  const char* name = steam.user_stats ? SteamAPI_ISteamUserStats_GetLeaderboardName(steam.user_stats, found->leaderboard)
                                      : nullptr;
  ov->OV_LogLevel(0, "OnCreateLeaderboard: Found leaderboard (handle = %d, name = %s), %s", found->found,
                  name ? name : "", "no errors detected");
  // The global and around-user clients know the board's size; the friends client keeps 0.
  int entries[3];
  // Entry counts are fetched before the lock is taken, so no Steam call runs while clients_lock_
  // is held.
  for (int i = 0; i < 3; ++i)
    entries[i] = finder->clients[i]->filter == FILTER_FRIENDS || !steam.user_stats
                     ? 0
                     : SteamAPI_ISteamUserStats_GetLeaderboardEntryCount(steam.user_stats, found->leaderboard);
  // The lock comes through the finder because OnFound is static and BoardFinder has no owner
  // pointer.
  std::lock_guard<std::mutex> hold(*finder->lock);
  for (int i = 0; i < 3; ++i) {
    finder->clients[i]->board = found->leaderboard;
    finder->clients[i]->entries = entries[i];
  }
}

SteamScoreClient* SteamLeaderboardsImplementation::FindClient(const char* category, int filter) {
  if (!category) return nullptr;
  // Any filter other than around-user or friends selects the global list.
  auto& list = filter == FILTER_AROUND_USER ? around_ : filter == FILTER_FRIENDS ? friends_ : global_;
  // The lock is needed because the initialising worker may still be appending to the lists.
  std::lock_guard<std::mutex> hold(clients_lock_);
  for (auto& client : list)
    if (strcmp(client->category, category) == 0) return client.get();
  return nullptr;
}

// OnUploaded also uses this to requeue a failed upload. The workers pop in FIFO order.
void SteamLeaderboardsImplementation::Queue(ScoreRequest* request) {
  ov->OV_LockMutex(request_mutex_);
  requests_.push_back(request);
  ov->OV_UnlockMutex(request_mutex_);
}

void SteamLeaderboardsImplementation::Queue(ScoreSubmit* submit) {
  ov->OV_LockMutex(submit_mutex_);
  submits_.push_back(submit);
  ov->OV_UnlockMutex(submit_mutex_);
}

// A call result calls this before it takes the object over, so Shutdown cannot free it a second
// time. Erasing a pointer that is not present does nothing.
void SteamLeaderboardsImplementation::Forget(ScoreRequest* request) {
  std::lock_guard<std::mutex> hold(in_flight_lock_);
  requests_in_flight_.erase(request);
}

void SteamLeaderboardsImplementation::Forget(ScoreSubmit* submit) {
  std::lock_guard<std::mutex> hold(in_flight_lock_);
  submits_in_flight_.erase(submit);
}

void SteamLeaderboardsImplementation::SubmitScore(int, LeaderboardScore entry, const char* category) {
  // The score is dropped silently before Steam starts, before Initialize, or for an unknown
  // category. The global client is enough because all three clients of a category share one board.
  if (!SteamStarted() || !submit_mutex_) return;
  SteamScoreClient* client = FindClient(category, FILTER_GLOBAL);
  if (!client) return;
  uint32_t account = AccountId();
  // The local user's persona name and account id overwrite whatever the caller put in entry.
  if (steam.friends && steam.user)
    CopyBounded(entry.display_name, sizeof entry.display_name,
                SteamAPI_ISteamFriends_GetFriendPersonaName(steam.friends, SteamAPI_ISteamUser_GetSteamID(steam.user)));
  snprintf(entry.player_id, sizeof entry.player_id, "%u", account);
  Queue(new ScoreSubmit{entry, 0, client, this, {}});
}

bool SteamLeaderboardsImplementation::RequestScores(int first, int count, int filter, const char* category) {
  // The client is null before Initialize, for a null or unknown category, or while the categories
  // are still being read.
  SteamScoreClient* client = request_mutex_ ? FindClient(category, filter) : nullptr;
  if (!client) {
    ov->OV_LogLevel(1, "RequestScore - client for category %s not found.", category ? category : "");
    return false;
  }
  // first is raised to 1 so that 0 stays reserved for around-user requests; for example, first -3
  // becomes 1.
  Queue(new ScoreRequest{first < 1 ? 1 : first, count, filter, client, this, {}});
  return true;
}

bool SteamLeaderboardsImplementation::RequestScoresAroundUserRank(int, int count, const char* category) {
  SteamScoreClient* client = request_mutex_ ? FindClient(category, FILTER_GLOBAL) : nullptr;
  if (!client) {
    ov->OV_LogLevel(1, "RequestScore - client for category %s not found.", category ? category : "");
    return false;
  }
  // first 0 marks the request as around the user. The player argument is ignored.
  Queue(new ScoreRequest{0, count, FILTER_GLOBAL, client, this, {}});
  return true;
}

const char* SteamLeaderboardsImplementation::GetPlayerId(int) { return player_id_; }

// Returns 2 while Steam is started and 0 otherwise.
int SteamLeaderboardsImplementation::GetLoginState(int) { return SteamStarted() ? 2 : 0; }

void SteamLeaderboardsImplementation::RequestWorker(void* self) {
  auto* leaderboards = static_cast<SteamLeaderboardsImplementation*>(self);
  // The worker polls, sleeping 1 ms when the queue is empty. It ends when the engine quits,
  // leaving queued requests for Shutdown.
  while (!Quitting()) {
    ScoreRequest* request = nullptr;
    ov->OV_LockMutex(leaderboards->request_mutex_);
    if (!leaderboards->requests_.empty()) {
      request = leaderboards->requests_.front();
      leaderboards->requests_.pop_front();
    }
    ov->OV_UnlockMutex(leaderboards->request_mutex_);
    if (!request) {
      ov->OV_Sleep(1);
      continue;
    }
    SteamLeaderboard_t board;
    {
      std::lock_guard<std::mutex> hold(leaderboards->clients_lock_);
      board = request->client->board;
    }
    if (!board) {  // the board is not known yet: dropped without an event
      delete request;
      continue;
    }
    int type, first, last;
    // Any non-global filter uses type 2 with first..first+count-1. First 0 uses type 1 centred on
    // the user: count 10 gives -5..4 and count 5 gives -2..2. Otherwise type 0 is used, so first
    // 11 with count 10 gives 11..20.
    if (request->filter != FILTER_GLOBAL) {
      type = 2, first = request->first, last = request->first + request->count - 1;
    } else if (request->first == 0) {
      type = 1, first = -(request->count / 2), last = -(request->count / 2) + request->count - 1;
    } else {
      type = 0, first = request->first, last = request->first + request->count - 1;
    }
    SteamGate gate;
    // If Steam has stopped, the request is freed and no event is sent.
    if (!gate.open() || !steam.user_stats) {
      delete request;
      continue;
    }
    {
      // The request is recorded before the call so Shutdown can free it whether or not its result
      // has arrived. OnDownloaded removes it first thing.
      std::lock_guard<std::mutex> hold(leaderboards->in_flight_lock_);
      leaderboards->requests_in_flight_.insert(request);
    }
    SteamAPICall_t call = SteamAPI_ISteamUserStats_DownloadLeaderboardEntries(steam.user_stats, board, type, first, last);
    // If Expect fails no result will ever come, so the worker undoes the in-flight record itself.
    if (!request->result.Expect(call, STEAM_LEADERBOARD_SCORES_DOWNLOADED, sizeof(LeaderboardScoresDownloaded_t),
                                request, OnDownloaded)) {
      leaderboards->Forget(request);
      delete request;
    }
  }
}

void SteamLeaderboardsImplementation::OnDownloaded(void* self, void* parameter, bool io_failure) {
  // The unique_ptr frees the request when OnDownloaded returns, whichever path it takes.
  std::unique_ptr<ScoreRequest> request(static_cast<ScoreRequest*>(self));
  request->owner->Forget(request.get());
  const char* category = request->client->category;
  int filter = request->filter == FILTER_FRIENDS ? 1 : 0;
  if (io_failure) {
    SendScoresError(category, filter, "IO failure detected");
    return;
  }
  auto* downloaded = static_cast<LeaderboardScoresDownloaded_t*>(parameter);
  // The count is clamped to 0..100; a count of 250 reads only the first 100 entries.
  int n = downloaded->entry_count < 0 ? 0 : downloaded->entry_count > 100 ? 100 : downloaded->entry_count;
  if (n == 0) ov->OV_LogLevel(0, "OnDownloadScore: Downloaded %d scores", n);
  auto results = std::make_unique<DownloadResults>();
  CopyBounded(results->category, sizeof results->category, category);
  results->filter = request->filter;
  // Global requests report the board's full size; friends and around-user requests report n.
  results->total = request->filter == FILTER_GLOBAL && steam.user_stats
                       ? SteamAPI_ISteamUserStats_GetLeaderboardEntryCount(steam.user_stats, downloaded->leaderboard)
                       : n;
  results->entries.resize(n);
  // Details are zero-filled, so an entry returning fewer than DETAIL_VALUES values keeps zeros in
  // the rest.
  results->details.assign(static_cast<size_t>(n) * DETAIL_VALUES, 0);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    // kept compacts the list: an entry that fails leaves its slot to the next one, so entries and
    // details stay aligned at the same index.
    LeaderboardEntry_t& entry = results->entries[kept];
    if (!steam.user_stats ||
        !SteamAPI_ISteamUserStats_GetDownloadedLeaderboardEntry(steam.user_stats, downloaded->entries, i, &entry,
                                                                &results->details[kept * DETAIL_VALUES], DETAIL_VALUES))
      continue;
    // The name fetch starts now, so FillEntry on the other thread often finds the name ready.
    if (steam.friends) SteamAPI_ISteamFriends_RequestUserInformation(steam.friends, entry.user, true);
    ++kept;
  }
  results->entries.resize(kept);
  // When quitting, no thread starts and the unique_ptr frees the results.
  if (Quitting()) return;
  // Names are awaited on a separate thread so that call results, which run on the main thread, are
  // not held up for kNameWaitMs.
  StartThread("STEAM_ProcessResultsDownloadResults", ProcessDownloadResults, results.release());
}

void SteamLeaderboardsImplementation::SubmitWorker(void* self) {
  auto* leaderboards = static_cast<SteamLeaderboardsImplementation*>(self);
  while (!Quitting()) {
    ScoreSubmit* submit = nullptr;
    ov->OV_LockMutex(leaderboards->submit_mutex_);
    if (!leaderboards->submits_.empty()) {
      submit = leaderboards->submits_.front();
      leaderboards->submits_.pop_front();
    }
    ov->OV_UnlockMutex(leaderboards->submit_mutex_);
    if (!submit) {
      ov->OV_Sleep(1);
      continue;
    }
    // Retries wait longer each time; the wait ends early when the engine quits.
    if (submit->attempts > 0 && !SleepUnlessQuitting(submit->attempts * 1000)) {
      delete submit;
      // Quitting ends this worker; Shutdown frees whatever is still queued.
      break;
    }
    // The wait before an upload is attempts*1000 ms taken before this increment. The second upload
    // follows 1 s later, the third 2 s, the tenth 9 s.
    ++submit->attempts;
    SteamLeaderboard_t board;
    {
      std::lock_guard<std::mutex> hold(leaderboards->clients_lock_);
      // The board may still be 0 if the find has not succeeded.
      board = submit->client->board;
    }
    SteamGate gate;
    // If Steam has stopped, the submit is dropped without a retry.
    if (!gate.open() || !steam.user_stats) {
      delete submit;
      continue;
    }
    int32_t details[DETAIL_VALUES];
    memcpy(details, submit->entry.data, sizeof details);
    {
      std::lock_guard<std::mutex> hold(leaderboards->in_flight_lock_);
      // The submit is recorded before the call, as for downloads, so Shutdown can free it at any
      // point.
      leaderboards->submits_in_flight_.insert(submit);
    }
    SteamAPICall_t call = SteamAPI_ISteamUserStats_UploadLeaderboardScore(steam.user_stats, board, 1,
                                                                         submit->entry.score, details, DETAIL_VALUES);
    if (!submit->result.Expect(call, STEAM_LEADERBOARD_SCORE_UPLOADED, sizeof(LeaderboardScoreUploaded_t), submit,
                               OnUploaded)) {
      leaderboards->Forget(submit);
      delete submit;  // no call handle: dropped without retry
    }
  }
}

void SteamLeaderboardsImplementation::OnUploaded(void* self, void* parameter, bool io_failure) {
  auto* submit = static_cast<ScoreSubmit*>(self);
  SteamLeaderboardsImplementation* owner = submit->owner;
  // Forget runs before the requeue or delete, so the submit is never both in flight and queued.
  owner->Forget(submit);
  auto* uploaded = static_cast<LeaderboardScoreUploaded_t*>(parameter);
  if (!io_failure && uploaded->success) {
    delete submit;
    return;
  }
  // attempts counts uploads started, so after the tenth failure it equals kMaxUploadAttempts and
  // the score is dropped.
  if (submit->attempts < kMaxUploadAttempts) {
    owner->Queue(submit);
    return;
  }
  ov->OV_LogLevel(2, "OnUploadScore: Score not send, %s", io_failure ? "IO failure detected." : "upload failed.");
  delete submit;
}

}  // namespace pellum
