// The Steam extension module: start-up, shutdown, named functions.
#include "modules/pellum/pellum_module.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "modules/pellum/achievements.h"
#include "modules/pellum/cloud.h"
#include "modules/pellum/leaderboards.h"
#include "modules/pellum/pellum_context.h"
#include "modules/pellum/purchases.h"
#include "modules/pellum/workshop.h"

namespace pellum {

namespace {

// The same text is logged at level 2 when SteamAPI_Init fails and travels in address slot 2 of the
// failed login event, so the program sees the logged wording.
const char kInitFailed[] = "Steam Init failed.";
// How long the shutdown waits for the module's own threads after the engine's wait.
const int kThreadWaitMs = 3000;
// How long it then waits for a thread inside a Steam call to come out, before it leaves Steam as it is.
const int kGateWaitMs = 2000;

// Installed as the Steam client's warning hook; the severity is dropped, every warning is logged
// at level 0, and a null text prints as empty.
void WarningHook(int, const char* text) { ov->OV_LogLevel(0, "STEAM: %s", text ? text : ""); }

// The login event. The engine starts the modules before the program's frames run, and an event
// posted then never reaches the program; so the event waits for the module's first update.
struct PendingLogin {
  // Set by QueueLogin and cleared by the first PostQueuedLogin or by Shutdown, so one start
  // produces at most one login event.
  bool waiting = false;
  bool success = false;
  // Wide enough for a 32-bit account id in decimal, at most ten digits plus the terminator.
  char player[16] = "";
};
// A single record: a second QueueLogin before the next update overwrites the first.
PendingLogin login;

void QueueLogin(bool success, const char* player) {
  login.waiting = true;
  login.success = success;
  CopyBounded(login.player, sizeof login.player, player);
}

// Runs from Update. word[0] carries 1 or 0 for success, address slot 1 holds the account text on
// success, slot 2 holds the failure text otherwise, and the six other slots stay null.
void PostQueuedLogin() {
  if (!login.waiting) return;
  login.waiting = false;
  ProgramEvent event = {};
  event.type = OV_EVENT_LOGIN;
  event.word[0] = login.success ? 1 : 0;
  void* addresses[8] = {};
  if (login.success) addresses[1] = CopyText(login.player);
  else addresses[2] = CopyText(kInitFailed);
  PostEvent(event, addresses);
}

// Argument fields: cut at the separator into eight rotating 512-character buffers; a field of
// 512 characters or more counts as missing (null).
const char* Field(const char* text, char separator, int index) {
  // Each call fills the next of eight buffers, picked by the shared counter masked with & 7, so a
  // returned field stays intact only until eight further calls. Example: Field("a;bc;d", ';', 1)
  // skips one separator and copies "bc".
  static char buffers[8][512];
  static std::atomic<int> next{0};
  if (!text) return nullptr;
  for (int i = 0; i < index; ++i) {
    text = strchr(text, separator);
    // With fewer separators than the index, the field does not exist: Field("a;b", ';', 2) returns
    // null.
    if (!text) return nullptr;
    ++text;
  }
  const char* end = strchr(text, separator);
  // The last field runs to the end of the text, so Field("a;b", ';', 1) is "b".
  size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
  if (length > 511) return nullptr;
  char* buffer = buffers[next.fetch_add(1) & 7];
  memcpy(buffer, text, length);
  buffer[length] = 0;
  return buffer;
}

struct LanguageCode {
  const char* steam;
  const char* code;
};
// Pairs Steam's language name, as GetCurrentGameLanguage reports it, with the program's code.
// Language scans this table in order and returns the first exact match, so "schinese" gives
// "zh-s".
const LanguageCode languages[] = {
    {"brazilian", "br"}, {"bulgarian", "bu"}, {"czech", "cs"},     {"danish", "da"},     {"dutch", "nl"},
    {"finnish", "fi"},   {"french", "fr"},    {"german", "de"},    {"greek", "gr"},      {"hungarian", "hu"},
    {"italian", "it"},   {"japanese", "jp"},  {"koreana", "kr"},   {"norwegian", "no"},  {"polish", "pl"},
    {"portuguese", "pt"}, {"romanian", "ro"}, {"russian", "ru"},   {"schinese", "zh-s"}, {"spanish", "sp"},
    {"swedish", "se"},   {"tchinese", "zh-t"}, {"thai", "th"},     {"turkish", "tu"},    {"arabic", "ar"},
    {"ukrainian", "uk"}};

// False when either side is null, so a missing field or argument never matches a command name.
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

class ExtensionPellum final : public ExtensionModule {
 public:
  const char* GetName() override { return "Steam"; }
  bool Initialize(const EngineServices* services) override;
  void Shutdown() override;
  void Update(float seconds) override;
  const char* CallExtensionFunction(const char* name, const char* argument) override;
  BaseImplementation* GetImplementation(int feature) override;

 private:
  bool StartSteam();
  void OpenStore(const char* argument);
  const char* GameCenter(const char* argument);
  const char* Language();

  // Created only when Steam starts. The achievements implementation receives this object in its
  // constructor, and GameCenter uses it directly for unlocks.
  SteamAchievements* stats_ = nullptr;
  InAppPurchaseSteam* purchases_ = nullptr;
  SteamLeaderboardsImplementation* leaderboards_ = nullptr;
  CloudImplementationSteam* cloud_ = nullptr;
  AchievementImplementationSteam* achievements_ = nullptr;
  UGCImplementationSteam* ugc_ = nullptr;
  // Answer text for GetPlayerOnlineID and GetServerTime; each such call overwrites the previous
  // answer, so the caller must read it before the next call.
  char shared_answer_[64] = "";
  // Eight rotating answers for GetStatisticsInt, picked by next_stat_answer_ & 7.
  char stat_answers_[8][128] = {};
  int next_stat_answer_ = 0;
};

// The restart check comes before SteamAPI_Init, and interfaces are fetched only after Init
// succeeds. Both failure paths return false, so Initialize creates no implementations.
bool ExtensionPellum::StartSteam() {
  ov->OV_Log("Initializing Steam..");
  uint32_t app = AppId();
  // When this returns true, the engine is told to quit and the process is ended with code 0.
  if (SteamAPI_RestartAppIfNecessary(app)) {
    ov->OV_LogLevel(1, "The app will now restart through Steam.");
    ov->OV_Quit();
    EndProcess(0);
    return false;
  }
  // Only logged; Init is still tried.
  if (!SteamAPI_IsSteamRunning()) ov->OV_LogLevel(1, "Steam still not running.");
  if (!SteamAPI_Init()) {
    ov->OV_LogLevel(2, kInitFailed);
    // A failed start still queues a login event, with success 0, so the program learns of it on
    // the first update.
    QueueLogin(false, nullptr);
    return false;
  }
  HSteamUser user = SteamAPI_GetHSteamUser();
  HSteamPipe pipe = SteamAPI_GetHSteamPipe();
  // Cleared first, so any interface not fetched below stays null and every caller's null check
  // skips it.
  steam = SteamInterfaces{};
  steam.client = reinterpret_cast<SteamInterface>(SteamInternal_CreateInterface(STEAM_CLIENT_VERSION));
  // Without the client interface none of the others can be fetched; the module then runs with
  // Steam started but every interface null.
  if (steam.client) {
    steam.user = SteamAPI_ISteamClient_GetISteamUser(steam.client, user, pipe, STEAM_USER_VERSION);
    steam.friends = SteamAPI_ISteamClient_GetISteamFriends(steam.client, user, pipe, STEAM_FRIENDS_VERSION);
    steam.utils = SteamAPI_ISteamClient_GetISteamUtils(steam.client, pipe, STEAM_UTILS_VERSION);
    steam.user_stats = SteamAPI_ISteamClient_GetISteamUserStats(steam.client, user, pipe, STEAM_USER_STATS_VERSION);
    steam.apps = SteamAPI_ISteamClient_GetISteamApps(steam.client, user, pipe, STEAM_APPS_VERSION);
    steam.remote_storage =
        SteamAPI_ISteamClient_GetISteamRemoteStorage(steam.client, user, pipe, STEAM_REMOTE_STORAGE_VERSION);
    steam.ugc = SteamAPI_ISteamClient_GetISteamUGC(steam.client, user, pipe, STEAM_UGC_VERSION);
  }
  if (steam.utils) SteamAPI_ISteamUtils_SetOverlayNotificationPosition(steam.utils, 1);  // top right
  if (steam.client) SteamAPI_ISteamClient_SetWarningMessageHook(steam.client, WarningHook);
  // From here SteamStarted() is true. That gates CallExtensionFunction, the callback pump in
  // Update and the SteamAPI_Shutdown call in Shutdown.
  SetSteamStarted(true);
  stats_ = new SteamAchievements();
  ov->OV_Log("Steam OK.");
  char player[16];
  // The player text is the account id in decimal, e.g. 12345 becomes "12345".
  snprintf(player, sizeof player, "%u", AccountId());
  QueueLogin(true, player);
  return true;
}

// ov must be set first, since StartSteam and everything after it log through it. The five
// implementations exist only after a successful start; on failure they stay null and
// GetImplementation hands out null for every feature.
bool ExtensionPellum::Initialize(const EngineServices* services) {
  ov = services;
  if (!StartSteam()) return false;
  purchases_ = new InAppPurchaseSteam();
  leaderboards_ = new SteamLeaderboardsImplementation();
  cloud_ = new CloudImplementationSteam();
  // Gets the same stats object the module uses for GameCenter unlocks; Shutdown frees or keeps
  // both together.
  achievements_ = new AchievementImplementationSteam(stats_);
  ugc_ = new UGCImplementationSteam();
  return true;
}

void ExtensionPellum::Shutdown() {
  // Returns at once when Initialize never ran. Steam is shut down only if it had started and the
  // gate closed in time; otherwise Steam's state is left in place.
  if (!ov) return;
  bool was_started = SteamStarted();
  // The engine asked every thread to end before it shuts the modules down; give the module's own
  // a moment more, then close the gate so that none of them reaches Steam after its shutdown.
  bool threads_ended = WaitForThreads(kThreadWaitMs);
  bool gate_closed = CloseSteamGate(kGateWaitMs);
  if (!gate_closed)
    ov->OV_LogLevel(2, "Steam: a module thread is still inside a Steam call; Steam is not shut down under it.");
  // Objects are freed only when every module thread has ended, because a thread still running may
  // use them.
  if (threads_ended) {
    delete leaderboards_;
    delete ugc_;
    delete purchases_;
    delete achievements_;
    delete cloud_;
    delete stats_;
  } else {
    // A thread that is still running may yet touch these objects: they stay allocated (and
    // reachable) for the rest of the process.
    ov->OV_LogLevel(1, "Steam: %d module threads still running at shutdown; their objects are not freed.",
                    RunningThreads());
    // Function-local statics made with new and never deleted keep the abandoned pointers reachable
    // until the process exits. A second abandoned shutdown appends to the same lists.
    static auto* abandoned = new std::vector<BaseImplementation*>();  // never destroyed
    static auto* abandoned_stats = new std::vector<SteamAchievements*>();
    for (BaseImplementation* implementation :
         std::initializer_list<BaseImplementation*>{leaderboards_, ugc_, purchases_, achievements_, cloud_})
      if (implementation) abandoned->push_back(implementation);
    if (stats_) abandoned_stats->push_back(stats_);
  }
  // Nulled on both paths, so GetImplementation and Update see no implementation after shutdown.
  leaderboards_ = nullptr;
  ugc_ = nullptr;
  purchases_ = nullptr;
  achievements_ = nullptr;
  cloud_ = nullptr;
  stats_ = nullptr;
  if (was_started && gate_closed) SteamAPI_Shutdown();
  // Every interface pointer goes back to null, so later null checks skip Steam calls.
  steam = SteamInterfaces{};
  login.waiting = false;  // no frame ran: nobody to tell
  ReleaseEventBlocks(true);
}

// Each frame runs in this order: ReleaseEventBlocks(false); the login queued at start reaches the
// program on the first frame; Steam callbacks run on this thread, which may call OnOverlay; then
// the purchase poll.
void ExtensionPellum::Update(float seconds) {
  ReleaseEventBlocks(false);
  PostQueuedLogin();
  if (SteamStarted()) SteamAPI_RunCallbacks();
  if (purchases_) purchases_->UpdatePurchases(seconds);
}

void ExtensionPellum::OpenStore(const char* argument) {
  const char* app_text = Field(argument, ';', 0);
  uint32_t app = static_cast<uint32_t>(ParseUnsigned64(app_text));
  if (steam.utils && steam.friends && SteamAPI_ISteamUtils_IsOverlayEnabled(steam.utils)) {
    SteamAPI_ISteamFriends_ActivateGameOverlayToStore(steam.friends, app, 0);
    return;
  }
  char url[256];
  snprintf(url, sizeof url, "steam://purchase/%u", app);
  ov->OV_CallExtension("OpenURL", url);
}

// Commands come as "Command,field,..." split at commas; for example "GetStatisticsInt,wins" reads
// the Steam stat "stat_wins". "IsAvailable" answers "OK" only after a successful start.
const char* ExtensionPellum::GameCenter(const char* argument) {
  const char* command = Field(argument, ',', 0);
  if (Is(command, "UnlockAchievement")) {
    if (stats_) stats_->Unlock(Field(argument, ',', 1));
    // The answer is "OK" whether or not a stats object exists.
    return "OK";
  }
  if (Is(command, "IsAvailable")) return SteamStarted() ? "OK" : nullptr;
  if (Is(command, "GetStatisticsInt")) {
    const char* name = Field(argument, ',', 1);
    if (!name) return nullptr;
    // 600 bytes hold the "stat_" prefix plus any field Field can return, at most 511 characters.
    char stat[600];
    snprintf(stat, sizeof stat, "stat_%s", name);
    int value = GetSteamStat(stat);
    // A stat of zero is answered as null, the same as a missing name.
    if (!value) return nullptr;
    // The counter only grows and & 7 picks one of eight buffers, so an answer survives seven later
    // reads.
    char* answer = stat_answers_[next_stat_answer_++ & 7];
    snprintf(answer, sizeof stat_answers_[0], "%d", value);
    return answer;
  }
  if (Is(command, "SetStatisticsInt")) {
    const char* name = Field(argument, ',', 1);
    const char* value = Field(argument, ',', 2);
    if (name && value) {
      char stat[600];
      snprintf(stat, sizeof stat, "stat_%s", name);
      // atoi turns a non-numeric value into 0, which is then stored; this command always answers
      // null.
      SetSteamStat(stat, atoi(value));
    }
    return nullptr;
  }
  return nullptr;  // "ShowAchievements" and the rest
}

// Logs Steam's language name, then maps it through the table. A name not in the table and a
// missing apps interface both answer null.
const char* ExtensionPellum::Language() {
  const char* language = steam.apps ? SteamAPI_ISteamApps_GetCurrentGameLanguage(steam.apps) : nullptr;
  if (!language) {
    ov->OV_Log("Steam extension GetCurrentGameLanguage() returned null");
    return nullptr;
  }
  ov->OV_Log("Steam extension GetCurrentGameLanguage() returned:%s", language);
  for (const LanguageCode& entry : languages)
    if (strcmp(entry.steam, language) == 0) return entry.code;
  return nullptr;
}

const char* ExtensionPellum::CallExtensionFunction(const char* name, const char* argument) {
  if (!name || !ov) return nullptr;
  // Handled before the started check, so it works even after a failed start. When Steam is not
  // running and asks for a relaunch, the engine reports, quits and the process is ended with code
  // -1.
  if (Is(name, "Steam") && Is(argument, "CheckSteamIsRunning")) {
    if (!SteamAPI_IsSteamRunning() && SteamAPI_RestartAppIfNecessary(AppId())) {
      ov->OV_Report(0, "Steam not Running!");
      ov->OV_Quit();
      EndProcess(-1);
    }
    return nullptr;
  }
  // Every other function needs a successful start and otherwise answers null.
  if (!SteamStarted()) return nullptr;
  if (Is(name, "Steam")) {
    // Lets the program pump Steam callbacks itself, on top of the pump in Update.
    if (Is(argument, "RunCallbacks")) SteamAPI_RunCallbacks();
    return nullptr;
  }
  if (Is(name, "OpenStoreWithAppId")) {
    OpenStore(argument);
    return nullptr;
  }
  if (Is(name, "GetPlayerOnlineID")) {
    uint32_t account = AccountId();
    // Account id 0 answers null.
    if (!account) return nullptr;
    snprintf(shared_answer_, sizeof shared_answer_, "%u", account);
    return shared_answer_;
  }
  if (Is(name, "GetServerTime")) {
    // Without the utils interface the answer is "0".
    uint32_t time = steam.utils ? SteamAPI_ISteamUtils_GetServerRealTime(steam.utils) : 0;
    snprintf(shared_answer_, sizeof shared_answer_, "%u", time);
    return shared_answer_;
  }
  if (Is(name, "GameCenter")) return GameCenter(argument);
  if (Is(name, "GetLanguage")) return Language();
  return nullptr;
}

// Feature numbers map one-to-one to the five implementations. An unknown feature, or any feature
// before a start or after Shutdown, yields null.
BaseImplementation* ExtensionPellum::GetImplementation(int feature) {
  switch (feature) {
    case FEATURE_CLOUD: return cloud_;
    case FEATURE_LEADERBOARDS: return leaderboards_;
    case FEATURE_ACHIEVEMENTS: return achievements_;
    case FEATURE_IN_APP_PURCHASES: return purchases_;
    case FEATURE_UGC: return ugc_;
    default: return nullptr;
  }
}

// The single module instance, with static storage; Module() returns its address to the export.
ExtensionPellum module;

}  // namespace

ExtensionModule* Module() { return &module; }

}  // namespace pellum
