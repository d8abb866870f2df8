// The local leaderboards.
#include "services/local_leaderboards.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "data/data_base.h"
#include "services/leaderboard_categories.h"
#include "services/leaderboard_store.h"
#include "services/service_events.h"

namespace {

bool FileExists(const EngineServices* ov, const char* name) {
  FileHandle* file = ov->OV_OpenFile(name, "rb");
  if (!file) return false;
  ov->OV_CloseFile(file);
  return true;
}

}  // namespace

LocalLeaderboardsImplementation::LocalLeaderboardsImplementation(const EngineServices* services)
    : ov_(services), store_(std::make_unique<DataManager>(services, LOCAL_LEADERBOARD_FILE)) {
  if (FileExists(ov_, LOCAL_LEADERBOARD_FILE)) store_->Load(LOCAL_LEADERBOARD_FILE);
  mutex_ = ov_->OV_CreateMutex("LOCAL_LEADERBOARDS");
  // The first id joins the system time and counter_, which starts at 1, so a time of 5000 gives
  // "5000_1".
  snprintf(player_id_, sizeof player_id_, "%d_%d", ov_->OV_GetSystemTime(), counter_);
}

LocalLeaderboardsImplementation::~LocalLeaderboardsImplementation() { ov_->OV_DestroyMutex(mutex_); }

void LocalLeaderboardsImplementation::SubmitScore(int, LeaderboardScore entry, const char* category) {
  if (!category || !*category) return;
  ++counter_;
  // Each submission takes a fresh id and writes it into the entry, replacing whatever the caller
  // put there. The display name below is likewise replaced by the current date and time.
  snprintf(player_id_, sizeof player_id_, "%d_%d", ov_->OV_GetSystemTime(), counter_);
  snprintf(entry.player_id, sizeof entry.player_id, "%s", player_id_);
  // The lock covers the lookup, append, eviction, save and any compaction. RequestScores and
  // StoreBytes take the same mutex, so they never see a half-done update.
  ov_->OV_LockMutex(mutex_);
  DataArray* scores = store_->FindArray(category);
  if (!scores) scores = store_->AddArray(category);
  OV_Date date;
  ov_->OV_GetDate(&date);
  snprintf(entry.display_name, 32, "%d-%.2d-%.2d %.2d:%.2d", date.year, date.month, date.day, date.hour, date.minute);
  OVS_AppendScoreNode(scores, entry);
  // Appending comes before evicting. With the cap of 100, the 101st score is stored and then the
  // worst of the 101 is removed, which may be the new one.
  OVS_EvictWorstScores(scores, OVS_IsLowestScoreFirst(category));
  store_->Save(LOCAL_LEADERBOARD_FILE, !core.developer_mode);  // whole or not at all
  // Example: after a compaction left 200 KB, the next one comes once the store passes 464 KB
  // (twice 200 KB plus 64 KB). While compacted_bytes_ is still 0, the first comes past 64 KB.
  if (store_->ArenaBytes() > 2 * compacted_bytes_ + kCompactionSlack) Compact();
  ov_->OV_UnlockMutex(mutex_);
}

// The data base keeps the memory of every node it ever held; a fresh copy of what the store holds
// now brings its memory back to the kept scores. It is made when the store has grown to twice
// the last copy (and a little more), so the memory stays within about twice what the scores need.
void LocalLeaderboardsImplementation::Compact() {
  std::string text = store_->BuildXmlText();
  auto compact = std::make_unique<DataManager>(ov_, LOCAL_LEADERBOARD_FILE);
  // If the copy fails to load, the old store stays. compacted_bytes_ still takes its size, which
  // lifts the next threshold.
  if (compact->LoadXmlFromMemory(text.data(), static_cast<int>(text.size()))) store_ = std::move(compact);
  compacted_bytes_ = store_->ArenaBytes();
}

size_t LocalLeaderboardsImplementation::StoreBytes() {
  ov_->OV_LockMutex(mutex_);
  size_t bytes = store_->ArenaBytes();
  ov_->OV_UnlockMutex(mutex_);
  return bytes;
}

bool LocalLeaderboardsImplementation::RequestScores(int first, int count, int filter, const char* category) {
  if (!store_) {
    OVS_SendScoresError(category, filter, "Not yet initialized.");
    return true;
  }
  // Only the global list exists locally, so any other filter gets an empty answer with total 0.
  if (filter != LEADERBOARD_FILTER_GLOBAL) {
    OVS_SendScores(category, filter, first, 0, nullptr, 0);
    return true;
  }
  std::vector<LeaderboardScore> window;
  int total = 0;
  {
    ov_->OV_LockMutex(mutex_);
    const DataArray* scores = category ? store_->FindArray(category) : nullptr;
    if (!scores) {
      ov_->OV_Log("No scores in category '%s', returning 0 scores.", category ? category : "");
    } else {
      std::vector<LeaderboardScore> ranked = OVS_RankedScores(*scores, OVS_IsLowestScoreFirst(category));
      total = static_cast<int>(ranked.size());
      // Ranks count from 1, and the window is ranks first to first+count-1, clipped to 1..total.
      // The sum is widened so a large count cannot overflow. Example: with 10 scores, first 8 and
      // count 5 give ranks 8 to 10, and first 0 with count 3 gives ranks 1 and 2.
      long long end = static_cast<long long>(first) + (count > 0 ? count : 0);
      for (long long rank = first < 1 ? 1 : first; rank < end && rank <= total; ++rank)
        window.push_back(ranked[static_cast<size_t>(rank - 1)]);
    }
    ov_->OV_UnlockMutex(mutex_);
  }
  // Sent after the unlock. The event reports first as asked, even when the window was clipped.
  OVS_SendScores(category, filter, first, total, window.data(), static_cast<int>(window.size()));
  return true;
}

bool LocalLeaderboardsImplementation::RequestScoresAroundUserRank(int, int count, const char* category) {
  // The player is ignored, so this answers with the top count scores.
  return RequestScores(1, count, LEADERBOARD_FILTER_GLOBAL, category);
}

// The id of the latest submission, or the one made at construction.
const char* LocalLeaderboardsImplementation::GetPlayerId(int) { return player_id_; }

LeaderboardScore LocalLeaderboardsImplementation::GetPlayerScore(const char* category) {
  ov_->OV_Log("Returning dummy player score for category '%s'", category ? category : "");
  return LeaderboardScore{};
}
