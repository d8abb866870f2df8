// Steam leaderboards (feature 1): the categories of "leaderboards/leaderboards.xml" bound to
// Steam boards. Uploads and downloads run on worker threads fed by two locked queues; Steam's
// results arrive as call results on the main thread; a short-lived thread waits (bounded) for
// the players' names and posts the result event.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "modules/pellum/steam_callback.h"
#include "services/extension_module.h"

namespace pellum {

struct SteamScoreClient;
struct BoardFinder;
struct ScoreRequest;
struct ScoreSubmit;

class SteamLeaderboardsImplementation final : public LeaderboardsImplementation {
 public:
  SteamLeaderboardsImplementation();
  ~SteamLeaderboardsImplementation();
  bool Initialize() override;
  void Shutdown() override;
  void Update() override;  // the first one starts the worker that reads the categories
  void SubmitScore(int player, LeaderboardScore entry, const char* category) override;
  bool RequestScores(int first, int count, int filter, const char* category) override;
  bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
  const char* GetPlayerId(int player) override;
  int GetLoginState(int player) override;
  bool Operation10() override { return false; }
  bool Operation14() override { return false; }

  // Longest wait for the players' names of one result (milliseconds).
  static const int kNameWaitMs = 5000;
  static const int kMaxUploadAttempts = 10;

 private:
  static void InitializeWorker(void* self);
  static void RequestWorker(void* self);
  static void SubmitWorker(void* self);
  static void OnFound(void* client, void* parameter, bool io_failure);
  static void OnDownloaded(void* request, void* parameter, bool io_failure);
  static void OnUploaded(void* submit, void* parameter, bool io_failure);

  SteamScoreClient* FindClient(const char* category, int filter);
  void Queue(ScoreRequest* request);
  void Queue(ScoreSubmit* submit);
  void Forget(ScoreRequest* request);
  void Forget(ScoreSubmit* submit);

  EngineMutex* request_mutex_ = nullptr;  // "STEAM_LEADERBOARDS_REQUEST": the download queue
  EngineMutex* submit_mutex_ = nullptr;   // "STEAM_LEADERBOARDS_SUBMIT": the upload queue
  std::deque<ScoreRequest*> requests_;
  std::deque<ScoreSubmit*> submits_;
  // Requests whose Steam call is under way (their call results are registered): main thread and
  // workers, under in_flight_lock_.
  std::mutex in_flight_lock_;
  std::set<ScoreRequest*> requests_in_flight_;
  std::set<ScoreSubmit*> submits_in_flight_;
  // Clients are made by the initialising worker and read by the main thread and the workers;
  // their board handles are set by the main thread. All under clients_lock_.
  std::mutex clients_lock_;
  std::vector<std::unique_ptr<SteamScoreClient>> global_, friends_, around_;
  std::vector<std::unique_ptr<BoardFinder>> finders_;  // one per category
  char player_id_[16] = "";
  bool categories_started_ = false;  // main thread
};

}  // namespace pellum
