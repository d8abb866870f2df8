// The services' sub-tables and the engine's purchase and achievement named functions.
#include "services/service_tables.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "services/leaderboard_categories.h"
#include "services/module_registry.h"
#include "services/service_events.h"

namespace {

// The static_cast relies on Resolve having stored the implementation only after its GetFeature
// matched this feature id.
template <typename Interface>
Interface* Resolved(int feature) {
  return static_cast<Interface*>(OVS_Resolved(feature));
}
// Each accessor looks the slot up on every call, so the tables follow a fresh OVS_SetUpModules and
// give null after shutdown.
CloudImplementation* Cloud() { return Resolved<CloudImplementation>(FEATURE_CLOUD); }
LeaderboardsImplementation* Boards() { return Resolved<LeaderboardsImplementation>(FEATURE_LEADERBOARDS); }
AchievementImplementation* Achievements() { return Resolved<AchievementImplementation>(FEATURE_ACHIEVEMENTS); }
StatisticImplementation* Statistics() { return Resolved<StatisticImplementation>(FEATURE_STATISTICS); }
SocialImplementation* Social() { return Resolved<SocialImplementation>(FEATURE_SOCIAL); }
UGCImplementation* Ugc() { return Resolved<UGCImplementation>(FEATURE_UGC); }
NotificationImplementation* Notifications() { return Resolved<NotificationImplementation>(FEATURE_NOTIFICATIONS); }
InAppPurchaseImplementation* Purchases() { return Resolved<InAppPurchaseImplementation>(FEATURE_IN_APP_PURCHASES); }

// Keeps log lines from receiving a null text.
const char* Text(const char* text) { return text ? text : ""; }

// ---- 151: cloud.
ov_bool OV_CALL CloudIsAvailable() { return Cloud() != nullptr; }
// Without a cloud implementation, writes and removes return false and reads return null.
ov_bool OV_CALL CloudWrite(const char* name, const void* data, int size) {
  return Cloud() && Cloud()->Write(name, data, size);
}
ByteBuffer* OV_CALL CloudRead(const char* name) { return Cloud() ? Cloud()->Read(name) : nullptr; }
ov_bool OV_CALL CloudRemove(const char* name) { return Cloud() && Cloud()->Remove(name); }

// ---- 152: leaderboards.
void OV_CALL SubmitScore(int player, LeaderboardScore score, const char* category) {
  // Without a leaderboards implementation the score is dropped, and no log line is written.
  if (!Boards()) return;
  OV_Log("Submitting score of %d points to category '%s'", score.score, Text(category));
  Boards()->SubmitScore(player, score, category);
}
ov_bool OV_CALL RequestScores(int first, int count, int filter, const char* category) {
  if (!Boards()) return false;
  OV_Log("Requesting scores %d..%d (%d scores) for category '%s' with filter '%s'", first, first + count - 1, count,
         Text(category), OVS_FilterName(filter));
  // A false from the implementation means no result event will come, so the caller gets false too.
  if (Boards()->RequestScores(first, count, filter, category)) return true;
  OV_Log("RequestScores returned false. No return event will be sent.");
  return false;
}
ov_bool OV_CALL RequestScoresAroundUser(int player, int count, const char* category) {
  if (!Boards()) return false;
  OV_Log("Requesting %d scores around user #%d for category '%s'", count, player, Text(category));
  if (Boards()->RequestScoresAroundUserRank(player, count, category)) return true;
  OV_Log("RequestScoresAroundUserRank returned false. No return event will be sent.");
  return false;
}
// The numbered operations pass straight through. Without an implementation they return false or do
// nothing.
ov_bool OV_CALL BoardsOperation14() { return Boards() && Boards()->Operation14(); }
void OV_CALL BoardsOperation15(int first, int second) {
  if (Boards()) Boards()->Operation15(first, second);
}
const char* OV_CALL GetPlayerId(int player) {
  // Only players 0 to 3 are passed on; any other player gives null.
  return Boards() && player >= 0 && player <= 3 ? Boards()->GetPlayerId(player) : nullptr;
}
int OV_CALL GetLoginState(int player) { return Boards() ? Boards()->GetLoginState(player) : 0; }
void OV_CALL Login(int player) {
  if (!Boards()) {
    OV_Report(LOG_WARNING,
              "No leaderboard implementation defined while calling ov->leaderboards->Login. Requires feature "
              "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for local score "
              "lists.");
    return;
  }
  // The implementation is asked to log in only while the state is 0. Repeated calls for a player
  // in another state do nothing but the check below.
  if (Boards()->GetLoginState(player) == 0) {
    OV_Log("Login for player %d", player);
    Boards()->Login(player);
  }
  // In developer mode the categories are validated on every call, even when no login was asked
  // for.
  if (core.developer_mode) OVS_ValidateCategories();
}
ov_bool OV_CALL BoardsOperation10() { return Boards() && Boards()->Operation10(); }
void OV_CALL BoardsOperation11(const char* text) {
  // A null or empty text is ignored.
  if (Boards() && text && *text) Boards()->Operation11(text);
}
// The category functions answer from the category list and work without any leaderboards
// implementation.
int OV_CALL GetCategoryCount() { return OVS_CategoryCount(); }
const char* OV_CALL GetCategoryId(int index) { return OVS_CategoryId(index); }
int OV_CALL GetCategoryIndex(const char* id) { return OVS_CategoryIndex(id); }
ov_bool OV_CALL IsLowestScoreFirst(const char* category) { return OVS_IsLowestScoreFirst(category); }
void OV_CALL Nothing() {}
const char* OV_CALL GetCategoryValue(const char* category, const char* key) { return OVS_CategoryValue(category, key); }

// ---- 153: achievements; 154: statistics.
void OV_CALL Unlock(int value, const char* name) {
  // Achievement, statistic, social, UGC and notification calls are likewise dropped when their
  // implementation is missing.
  if (Achievements()) Achievements()->Unlock(value, name);
}
ov_bool OV_CALL AchievementsOperation7() { return Achievements() && Achievements()->Operation7(); }
void OV_CALL AchievementsOperation8(const char* argument) {
  if (Achievements()) Achievements()->Operation8(argument);
}
// The integer statistics go through the achievements implementation, not the statistics one.
// Without it, set gives false and get gives 0.
ov_bool OV_CALL SetStatInt(const char* name, int value) { return Achievements() && Achievements()->SetStatInt(name, value); }
int OV_CALL GetStatInt(const char* name) { return Achievements() ? Achievements()->GetStatInt(name) : 0; }
void OV_CALL StatisticsOperation6(const char* name, int first, int second, int third) {
  if (Statistics()) Statistics()->Operation6(name, first, second, third);
}

// ---- 155: social.
ov_bool OV_CALL SocialIsAvailable() { return Social() != nullptr; }
void OV_CALL SocialLogin() {
  if (Social()) Social()->Login();
}
void OV_CALL SocialLogout() {
  if (Social()) Social()->Logout();
}
void OV_CALL RequestFriends() {
  if (Social()) Social()->RequestFriends();
}
void OV_CALL SetScore(int score) {
  if (Social()) Social()->SetScore(score);
}
Bitmap* OV_CALL GetProfilePicture(const char* user_id, int size) {
  // The implementation is asked only with a non-null user id and a size above 3; otherwise the
  // result is null.
  return Social() && user_id && size > 3 ? Social()->GetProfilePicture(user_id, size) : nullptr;
}

// ---- 156: user-generated content.
ov_bool OV_CALL UgcIsAvailable() { return Ugc() && Ugc()->IsAvailable(); }
void OV_CALL RefreshSubscriptions() {
  if (Ugc()) Ugc()->RefreshSubscriptions();
}
// With no UGC implementation the list counts as ready, holding 0 items.
ov_bool OV_CALL IsSubscriptionListReady() { return Ugc() ? Ugc()->IsSubscriptionListReady() : true; }
int OV_CALL GetSubscribedItemCount() { return Ugc() ? Ugc()->GetSubscribedItemCount() : 0; }
UGCItem* OV_CALL GetSubscribedItem(int index) { return Ugc() ? Ugc()->GetSubscribedItem(index) : nullptr; }
void OV_CALL Subscribe(const char* id) {
  if (Ugc()) Ugc()->Subscribe(id);
}
void OV_CALL Unsubscribe(const char* id) {
  if (Ugc()) Ugc()->Unsubscribe(id);
}
// Returns the implementation's item, or null when there is no implementation.
UGCItem* OV_CALL CreateOrUpdate(const UGCItem* item) { return Ugc() ? Ugc()->CreateOrUpdate(item) : nullptr; }
void OV_CALL OpenWorkshop() {
  if (Ugc()) Ugc()->OpenWorkshop();
}

// ---- 157: notifications.
ov_bool OV_CALL NotificationsIsAvailable() { return Notifications() != nullptr; }
void OV_CALL RegisterForNotifications() {
  if (Notifications()) Notifications()->RegisterForNotifications();
}
void OV_CALL RemoveAllLocalNotifications() {
  if (Notifications()) Notifications()->RemoveAllLocalNotifications();
}
void OV_CALL SetLocalNotification(const char* title, const char* text, const char* data, int seconds) {
  if (Notifications()) Notifications()->SetLocalNotification(title, text, data, seconds);
}

const CloudServices cloud = {CloudIsAvailable, CloudWrite, CloudRead, CloudRemove};
// Filled by position, so each function must sit at its field's place in LeaderboardServices,
// Nothing included.
const LeaderboardServices leaderboards = {
    SubmitScore,       RequestScores,    RequestScoresAroundUser, BoardsOperation14, BoardsOperation15,
    GetPlayerId,       GetLoginState,    Login,                   BoardsOperation10, BoardsOperation11,
    GetCategoryCount,  GetCategoryId,    GetCategoryIndex,        IsLowestScoreFirst, Nothing,
    GetCategoryValue};
const AchievementServices achievements = {Unlock, AchievementsOperation7, AchievementsOperation8, SetStatInt, GetStatInt};
const StatisticServices statistics = {StatisticsOperation6};
const SocialServices social = {SocialIsAvailable, SocialLogin, SocialLogout, RequestFriends, SetScore, GetProfilePicture};
const UGCServices ugc = {UgcIsAvailable,  RefreshSubscriptions, IsSubscriptionListReady, GetSubscribedItemCount,
                         GetSubscribedItem, Subscribe,          Unsubscribe,             CreateOrUpdate,
                         OpenWorkshop};
const NotificationServices notifications = {NotificationsIsAvailable, RegisterForNotifications,
                                            RemoveAllLocalNotifications, SetLocalNotification};

// ---- The named functions.
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Null unless a purchases implementation is resolved and available, and null for unknown names. A
// null answer lets OVS_ServiceExtension try the achievement commands next.
const char* PurchaseAnswer(const char* function, const char* parameter) {
  InAppPurchaseImplementation* purchases = Purchases();
  if (!purchases || !purchases->IsAvailable()) return nullptr;
  if (Is(function, "IAP_RequestItemData")) {
    purchases->RequestItemData(parameter);
    // The item-data request answers "OK"; the other purchase names answer "YES".
    return "OK";
  }
  if (Is(function, "IAP_IsAvailable")) return "YES";
  if (Is(function, "IAP_PurchaseItem")) {
    purchases->PurchaseItem(parameter);
    return "YES";
  }
  if (Is(function, "IAP_RestorePurchases")) {
    purchases->RestorePurchases();
    return "YES";
  }
  return nullptr;
}

// "GameCenter" commands: "IsAvailable", "UnlockAchievement,<name>[,<value>]",
// "SubmitScore,<category>,<score>"; showing the service's own screens is not offered here.
const char* AchievementServiceAnswer(const char* parameter) {
  AchievementImplementation* achievements = Achievements();
  if (!achievements || !parameter) return nullptr;
  char command[64] = "", first[256] = "", second[64] = "";
  // Example: "UnlockAchievement,win,50" gives command "UnlockAchievement", first "win" and second
  // "50". An empty field stops the scan, so "SubmitScore,,5" leaves first empty and gets null. The
  // value keeps at most 63 characters and stops at white space.
  sscanf(parameter, "%63[^,],%255[^,],%63s", command, first, second);
  // No "NO" is ever given: an unavailable service answers null.
  if (Is(command, "IsAvailable")) return achievements->IsAvailable() ? "YES" : nullptr;
  if (Is(command, "UnlockAchievement") && first[0]) {
    // Without a value, the unlock passes 100.
    achievements->Unlock(second[0] ? atoi(second) : 100, first);
    return "OK";
  }
  // Goes through this file's SubmitScore, so the submission is logged and sent as player 0.
  if (Is(command, "SubmitScore") && first[0] && Boards()) {
    LeaderboardScore score = {};
    // The entry is zero-initialised, so every field but the score is empty or 0. A value that
    // isn't a number gives score 0.
    score.score = atoi(second);
    SubmitScore(0, score, first);
    return "OK";
  }
  return nullptr;
}

}  // namespace

// The tables have static storage, so these pointers stay valid for the whole process.
void OVS_FillSlots(EngineServices* table) {
  table->cloud = &cloud;
  table->leaderboards = &leaderboards;
  table->achievements = &achievements;
  table->statistics = &statistics;
  table->social = &social;
  table->ugc = &ugc;
  table->notifications = &notifications;
}

const char* OVS_ServiceExtension(const char* function, const char* parameter) {
  // Purchase names are tried first. Only "GameCenter" or "GAME_CENTER" reach the achievement
  // commands.
  if (const char* purchase = PurchaseAnswer(function, parameter)) return purchase;
  if (Is(function, "GameCenter") || Is(function, "GAME_CENTER")) return AchievementServiceAnswer(parameter);
  return nullptr;
}
