// Leaderboards kept on this computer, in the data base "user://leaderboards-db.xml" (scrambled
// outside developer runs). Answers come at once, as events of type 19.
#pragma once

#include <memory>

#include "services/extension_module.h"

class DataManager;

#define LOCAL_LEADERBOARD_FILE "user://leaderboards-db.xml"

class LocalLeaderboardsImplementation final : public LeaderboardsImplementation {
 public:
  explicit LocalLeaderboardsImplementation(const EngineServices* services);
  ~LocalLeaderboardsImplementation();
  void SubmitScore(int player, LeaderboardScore entry, const char* category) override;
  bool RequestScores(int first, int count, int filter, const char* category) override;
  bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
  const char* GetPlayerId(int player) override;
  // Nothing in the engine asks for it: an empty entry.
  LeaderboardScore GetPlayerScore(const char* category);
  // The memory the store has taken (it stays near what the kept scores need).
  size_t StoreBytes();

 private:
  void Compact();  // under the mutex, after a save
  const EngineServices* ov_;
  std::unique_ptr<DataManager> store_;
  EngineMutex* mutex_;
  int counter_ = 1;
  size_t compacted_bytes_ = 0;  // the store's memory after its last compaction
  static const size_t kCompactionSlack = 64 * 1024;
  char player_id_[32];
};
