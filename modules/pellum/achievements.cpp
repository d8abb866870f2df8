// Achievements and statistics through Steam.
#include "modules/pellum/achievements.h"

#include "modules/pellum/pellum_context.h"

namespace pellum {

// game_id_ stays 0 without utils; every callback drops replies whose game id differs from it. The
// callbacks are registered before the stats request is sent.
SteamAchievements::SteamAchievements() {
  received_.Listen(STEAM_USER_STATS_RECEIVED, sizeof(UserStatsReceived_t), this, OnStatsReceived);
  stored_.Listen(STEAM_USER_STATS_STORED, sizeof(UserStatsStored_t), this, OnStatsStored);
  achievement_stored_.Listen(STEAM_USER_ACHIEVEMENT_STORED, sizeof(UserAchievementStored_t), this,
                             OnAchievementStored);
  if (steam.utils) game_id_ = SteamAPI_ISteamUtils_GetAppID(steam.utils);
  if (steam.user_stats && steam.user && SteamAPI_ISteamUser_BLoggedOn(steam.user))
    SteamAPI_ISteamUserStats_RequestCurrentStats(steam.user_stats);
  // The updater touches no part of this object, so it may outlive it.
  StartThread("SteamStats_Updater", Updater, nullptr);
}

SteamAchievements::~SteamAchievements() {
  // The three callbacks were registered with this object as their self pointer.
  received_.Cancel();
  stored_.Cancel();
  achievement_stored_.Cancel();
}

// Only a successful reply opens the stats_received_ gate that Unlock waits on. A failure is logged
// with its result code.
void SteamAchievements::OnStatsReceived(void* self, void* parameter, bool) {
  auto* stats = static_cast<SteamAchievements*>(self);
  auto* received = static_cast<UserStatsReceived_t*>(parameter);
  if (received->game_id != stats->game_id_) return;
  if (received->result == STEAM_RESULT_OK) stats->stats_received_ = true;
  else ov->OV_LogLevel(1, "RequestStats - failed, %d", received->result);
}

// Success is silent. STEAM_RESULT_INVALID_PARAM logs a message and also sets stats_received_; any
// other result logs its code.
void SteamAchievements::OnStatsStored(void* self, void* parameter, bool) {
  auto* stats = static_cast<SteamAchievements*>(self);
  auto* stored = static_cast<UserStatsStored_t*>(parameter);
  if (stored->game_id != stats->game_id_) return;
  if (stored->result == STEAM_RESULT_OK) return;
  if (stored->result == STEAM_RESULT_INVALID_PARAM) {
    ov->OV_LogLevel(1, "StoreStats - some failed to validate");
    stats->stats_received_ = true;
  } else {
    ov->OV_LogLevel(1, "StatsStored - failed, %d", stored->result);
  }
}

void SteamAchievements::OnAchievementStored(void* self, void* parameter, bool) {
  auto* stats = static_cast<SteamAchievements*>(self);
  if (static_cast<UserAchievementStored_t*>(parameter)->game_id != stats->game_id_) return;
  ov->OV_LogLevel(0, "Stored Achievement for Steam");
}

// Wakes every 400 ms and stores once more than 20000 has passed since the last store. From a start
// at t=0, the first store comes at the first check after t=20000, near t=20400.
void SteamAchievements::Updater(void*) {
  int last_store = ov->OV_GetTime();
  while (!Quitting()) {
    ov->OV_Sleep(400);
    if (ov->OV_GetTime() - last_store > 20000) {
      SteamGate gate;
      if (gate.open() && steam.user_stats) SteamAPI_ISteamUserStats_StoreStats(steam.user_stats);
      // Reset even when the gate was closed, so a skipped store waits a full period before the
      // next try.
      last_store = ov->OV_GetTime();
    }
  }
  // After quitting, one final store runs under the same gate.
  SteamGate gate;
  if (gate.open() && steam.user_stats) SteamAPI_ISteamUserStats_StoreStats(steam.user_stats);
}

// Does nothing until the stats have arrived. StoreStats is called at once, so the unlock does not
// wait for the updater.
void SteamAchievements::Unlock(const char* name) {
  if (!name || !SteamStarted() || !stats_received() || !steam.user_stats) return;
  SteamAPI_ISteamUserStats_SetAchievement(steam.user_stats, name);
  SteamAPI_ISteamUserStats_StoreStats(steam.user_stats);
}

int GetSteamStat(const char* name) {
  int32_t value = 0;
  if (!name || !SteamStarted() || !steam.user_stats) return 0;
  // A failed lookup and a stored zero both return 0.
  if (!SteamAPI_ISteamUserStats_GetStat(steam.user_stats, name, &value)) return 0;
  return value;
}

bool SetSteamStat(const char* name, int value) {
  if (!name || !SteamStarted() || !steam.user_stats) return false;
  return SteamAPI_ISteamUserStats_SetStat(steam.user_stats, name, value);
}

// The integer argument is unused; without a statistics object, nothing is unlocked.
void AchievementImplementationSteam::Unlock(int, const char* name) {
  if (stats_) stats_->Unlock(name);
}

// Both forwarders go straight to Steam and skip the stats-received gate.
bool AchievementImplementationSteam::SetStatInt(const char* name, int value) { return SetSteamStat(name, value); }

int AchievementImplementationSteam::GetStatInt(const char* name) { return GetSteamStat(name); }

}  // namespace pellum
