// Achievements and statistics through Steam: the statistics object (stats-received gate, the
// three user-stats callbacks, the "SteamStats_Updater" thread that stores stats every 20 s) and
// the achievement implementation (feature 2).
#pragma once

#include <atomic>

#include "modules/pellum/steam_callback.h"
#include "services/extension_module.h"

namespace pellum {

class SteamAchievements {
 public:
  // Registers the callbacks, asks for the current stats when the user is logged on and starts
  // the updater thread.
  SteamAchievements();
  ~SteamAchievements();
  bool stats_received() const { return stats_received_.load(); }
  void Unlock(const char* name);  // once the stats arrived: SetAchievement, StoreStats

 private:
  static void OnStatsReceived(void* self, void* parameter, bool io_failure);
  static void OnStatsStored(void* self, void* parameter, bool io_failure);
  static void OnAchievementStored(void* self, void* parameter, bool io_failure);
  static void Updater(void* self);
  uint64_t game_id_ = 0;
  std::atomic<bool> stats_received_{false};
  SteamCallback received_, stored_, achievement_stored_;
};

class AchievementImplementationSteam final : public AchievementImplementation {
 public:
  explicit AchievementImplementationSteam(SteamAchievements* stats) : stats_(stats) {}
  void Unlock(int value, const char* name) override;
  bool Operation7() override { return false; }
  void Operation8(const char*) override {}
  bool SetStatInt(const char* name, int value) override;
  int GetStatInt(const char* name) override;

 private:
  SteamAchievements* stats_;
};

// The integer statistic of that Steam name: 0 when Steam is not started or has none.
int GetSteamStat(const char* name);
bool SetSteamStat(const char* name, int value);

}  // namespace pellum
