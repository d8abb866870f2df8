// The module's only door to Steam: the C exports of the 32-bit steam_api.dll (the 1.42
// generation of the Steamworks API), written from its public documentation. Steam is called
// through these flat functions only, never through C++ virtual tables of this compiler (their
// calling convention differs from the one the library was built with). Every interface method
// takes the interface pointer as its first argument.
//
// Steam's records use 8-byte packing on Windows; the sizes and the offsets the module reads are
// checked below in the 32-bit build. scripts/check_steam_imports.py keeps pellum.dll's imports
// from steam_api.dll within the names declared with STEAM_FLAT here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__) || defined(_M_IX86)
// thiscall passes the object in ECX on 32-bit x86; Steam calls the three table functions with that
// convention.
#define STEAM_THISCALL __attribute__((thiscall))
// Turns on the layout checks below.
#define STEAM_LAYOUT_32 1
#else
#define STEAM_THISCALL
// Elsewhere the convention attribute is empty and no layout is checked.
#define STEAM_LAYOUT_32 0
#endif

// C linkage keeps the names unmangled, so they match steam_api.dll's exports.
#define STEAM_FLAT extern "C"

// Handle of an asynchronous call; 0 means no call, which SteamCallback::Expect refuses.
typedef uint64_t SteamAPICall_t;
typedef uint64_t SteamId;  // CSteamID: the account id in its low 32 bits
typedef uint64_t SteamLeaderboard_t;
typedef uint64_t SteamLeaderboardEntries_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t UGCHandle_t;
typedef uint64_t UGCQueryHandle_t;
typedef uint64_t UGCUpdateHandle_t;
// Downloadable content has 32-bit app ids too; the purchase code compares them with the items'
// steam_id values.
typedef uint32_t AppId_t;
// Obtained from SteamAPI_GetHSteamUser and SteamAPI_GetHSteamPipe and passed back when fetching
// interfaces.
typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
// Pointer-wide, so 4 bytes in the 32-bit build; the module treats 0 as an unavailable interface.
typedef intptr_t SteamInterface;  // an interface pointer as the flat functions take it

// The interface versions the module asks for.
#define STEAM_CLIENT_VERSION "SteamClient017"
// Each name goes to the matching ISteamClient getter in StartSteam.
#define STEAM_USER_VERSION "SteamUser019"
#define STEAM_FRIENDS_VERSION "SteamFriends015"
#define STEAM_UTILS_VERSION "SteamUtils009"
#define STEAM_USER_STATS_VERSION "STEAMUSERSTATS_INTERFACE_VERSION011"
#define STEAM_APPS_VERSION "STEAMAPPS_INTERFACE_VERSION008"
#define STEAM_REMOTE_STORAGE_VERSION "STEAMREMOTESTORAGE_INTERFACE_VERSION014"
#define STEAM_UGC_VERSION "STEAMUGC_INTERFACE_VERSION010"

// Result codes (EResult) the module tells apart.
enum {
  // Values of Steam's EResult; the result fields in the records below hold such codes.
  STEAM_RESULT_OK = 1,
  STEAM_RESULT_FAIL = 2,
  STEAM_RESULT_INVALID_PARAM = 8,
  STEAM_RESULT_FILE_NOT_FOUND = 9,
  STEAM_RESULT_TIMEOUT = 16
};

// Callback and call-result ids.
enum {
  // Passed as the id to Listen or Expect together with the size of the matching record, e.g. this
  // id with sizeof(GameOverlayActivated_t).
  STEAM_GAME_OVERLAY_ACTIVATED = 331,
  STEAM_USER_STATS_RECEIVED = 1101,
  STEAM_USER_STATS_STORED = 1102,
  STEAM_USER_ACHIEVEMENT_STORED = 1103,
  STEAM_LEADERBOARD_FIND_RESULT = 1104,
  STEAM_LEADERBOARD_SCORES_DOWNLOADED = 1105,
  STEAM_LEADERBOARD_SCORE_UPLOADED = 1106,
  STEAM_UGC_QUERY_COMPLETED = 3401,
  STEAM_CREATE_ITEM_RESULT = 3403,
  STEAM_SUBMIT_ITEM_UPDATE_RESULT = 3404
};

// Item state bits (GetItemState).
enum { STEAM_ITEM_INSTALLED = 4, STEAM_ITEM_NEEDS_UPDATE = 8, STEAM_ITEM_DOWNLOADING = 16 };

// A callback or call-result object as steam_api.dll sees it: a table of three __thiscall
// functions, a flags byte and the callback id at offsets 0, 4 and 8.
struct SteamCallbackObject;
// Field order is the order Steam calls through: run_result, run, parameter_size. SteamCallback
// fills it from one static table.
struct SteamCallbackTable {
  // Used for call results, with the call handle and an input/output failure flag.
  void(STEAM_THISCALL* run_result)(SteamCallbackObject* self, void* parameter, bool io_failure, SteamAPICall_t call);
  // Used for plain callbacks, without failure flag or handle.
  void(STEAM_THISCALL* run)(SteamCallbackObject* self, void* parameter);
  // Steam asks the object for the size of the record it delivers.
  int(STEAM_THISCALL* parameter_size)(SteamCallbackObject* self);
};
// Plain data with no virtual functions, so the table pointer stays at offset 0 where Steam looks
// for it.
struct SteamCallbackObject {
  const SteamCallbackTable* table;
  uint8_t flags;  // 1: registered, 2: game server
  // On 32-bit the flags byte is padded to 4 bytes, putting the id at offset 8.
  int32_t callback_id;
};
// The flags bit for a registered object; SteamCallback's constructor starts flags at 0.
enum { STEAM_CALLBACK_REGISTERED = 1 };

#pragma pack(push, 8)
// result sits at 8 after the 8-byte game id, and 4 bytes of padding put user at 16, for a total of
// 24.
struct UserStatsReceived_t {
  uint64_t game_id;
  int32_t result;
  SteamId user;
};
// result sits at 8 after the 8-byte game id; the record pads to 16.
struct UserStatsStored_t {
  uint64_t game_id;
  int32_t result;
};
// name runs from 9 to 137, progress aligns up to 140, max_progress ends at 148, and the total
// rounds up to 152.
struct UserAchievementStored_t {
  uint64_t game_id;
  bool group_achievement;
  char name[128];
  uint32_t progress;
  uint32_t max_progress;
};
// found sits at 8; the 8-byte handle pads the record to 16.
struct LeaderboardFindResult_t {
  SteamLeaderboard_t leaderboard;
  uint8_t found;
};
// entries is the handle passed to GetDownloadedLeaderboardEntry together with an entry index.
struct LeaderboardScoresDownloaded_t {
  SteamLeaderboard_t leaderboard;
  SteamLeaderboardEntries_t entries;
  int32_t entry_count;
};
// success sits at 0, then padding puts leaderboard at 8, score at 16, score_changed at 20 and the
// ranks at 24 and 28, for a total of 32.
struct LeaderboardScoreUploaded_t {
  uint8_t success;
  SteamLeaderboard_t leaderboard;
  int32_t score;
  uint8_t score_changed;
  int32_t global_rank_new;
  int32_t global_rank_previous;
};
// user spans 0 to 8, rank sits at 8, score at 12 and detail_count at 16, then padding puts ugc at
// 24, for a total of 32.
struct LeaderboardEntry_t {
  SteamId user;
  int32_t global_rank;
  int32_t score;
  int32_t detail_count;
  UGCHandle_t ugc;
};
// Only the active byte; OnOverlay acts when it is 0.
struct GameOverlayActivated_t {
  uint8_t active;
};
// result sits at 0, padding moves published_id to 8, and the bool at 16 pads the record to 24.
struct CreateItemResult_t {
  int32_t result;
  PublishedFileId_t published_id;
  bool needs_legal_agreement;
};
// result at 0 and the bool at 4 share the first 8 bytes, so published_id sits at 8 and the record
// is 16 bytes.
struct SubmitItemUpdateResult_t {
  int32_t result;
  bool needs_legal_agreement;
  PublishedFileId_t published_id;  // since SDK 1.41
};
// query sits at 0, result at 8, the counts at 12 and 16 and cached at 20, for a total of 24.
struct SteamUGCQueryCompleted_t {
  UGCQueryHandle_t query;
  int32_t result;
  uint32_t results_returned;
  uint32_t total_matching;
  bool cached;
};
// title starts at 24 and description at 24 + 129 = 153. Description ends at 8153 and owner aligns
// up to 8160; the times and visibility fill 8168 to 8184. The three bools end at 8187, where tags
// begin; tags end at 9212 and file aligns up to 9216. The fields after it end at 9772, which
// rounds to 9776.
struct SteamUGCDetails_t {
  PublishedFileId_t published_id;
  int32_t result;
  int32_t file_type;
  AppId_t creator_app;
  AppId_t consumer_app;
  char title[129];
  char description[8000];
  uint64_t owner;
  uint32_t time_created, time_updated, time_added;
  int32_t visibility;
  bool banned, accepted, tags_truncated;
  char tags[1025];
  UGCHandle_t file, preview_file;
  char file_name[260];
  int32_t file_size, preview_file_size;
  char url[256];
  uint32_t votes_up, votes_down;
  float score;
  uint32_t children;
};
// A pointer and a count, 8 bytes in the 32-bit build, passed to SetItemTags by address.
struct SteamParamStringArray_t {
  const char** strings;
  int32_t count;
};
#pragma pack(pop)

#if STEAM_LAYOUT_32
// Fails the 32-bit build when the compiler lays out any checked record differently from these
// numbers, instead of misreading fields at run time.
static_assert(offsetof(SteamCallbackObject, flags) == 4 && offsetof(SteamCallbackObject, callback_id) == 8 &&
                  sizeof(SteamCallbackObject) == 12,
              "callback object");
static_assert(sizeof(UserStatsReceived_t) == 24 && offsetof(UserStatsReceived_t, result) == 8, "UserStatsReceived_t");
static_assert(sizeof(UserStatsStored_t) == 16 && offsetof(UserStatsStored_t, result) == 8, "UserStatsStored_t");
static_assert(sizeof(UserAchievementStored_t) == 152, "UserAchievementStored_t");
static_assert(sizeof(GameOverlayActivated_t) == 1, "GameOverlayActivated_t");
static_assert(sizeof(LeaderboardFindResult_t) == 16 && offsetof(LeaderboardFindResult_t, found) == 8,
              "LeaderboardFindResult_t");
static_assert(sizeof(LeaderboardScoresDownloaded_t) == 24 && offsetof(LeaderboardScoresDownloaded_t, entries) == 8 &&
                  offsetof(LeaderboardScoresDownloaded_t, entry_count) == 16,
              "LeaderboardScoresDownloaded_t");
static_assert(sizeof(LeaderboardScoreUploaded_t) == 32 && offsetof(LeaderboardScoreUploaded_t, leaderboard) == 8 &&
                  offsetof(LeaderboardScoreUploaded_t, score) == 16,
              "LeaderboardScoreUploaded_t");
static_assert(sizeof(LeaderboardEntry_t) == 32 && offsetof(LeaderboardEntry_t, global_rank) == 8 &&
                  offsetof(LeaderboardEntry_t, score) == 12 && offsetof(LeaderboardEntry_t, detail_count) == 16 &&
                  offsetof(LeaderboardEntry_t, ugc) == 24,
              "LeaderboardEntry_t");
static_assert(sizeof(CreateItemResult_t) == 24 && offsetof(CreateItemResult_t, published_id) == 8,
              "CreateItemResult_t");
static_assert(sizeof(SubmitItemUpdateResult_t) == 16 && offsetof(SubmitItemUpdateResult_t, published_id) == 8,
              "SubmitItemUpdateResult_t");
static_assert(sizeof(SteamUGCQueryCompleted_t) == 24 && offsetof(SteamUGCQueryCompleted_t, result) == 8,
              "SteamUGCQueryCompleted_t");
static_assert(sizeof(SteamUGCDetails_t) == 9776 && offsetof(SteamUGCDetails_t, result) == 8 &&
                  offsetof(SteamUGCDetails_t, title) == 24 && offsetof(SteamUGCDetails_t, description) == 153 &&
                  offsetof(SteamUGCDetails_t, tags) == 8187,
              "SteamUGCDetails_t");
static_assert(sizeof(SteamParamStringArray_t) == 8, "SteamParamStringArray_t");
#endif

// Process-wide calls.
STEAM_FLAT bool SteamAPI_Init();
// Shutdown calls it only when Steam started and no module thread remains inside a Steam call.
STEAM_FLAT void SteamAPI_Shutdown();
// A true answer makes StartSteam end the process, and CheckSteamIsRunning does too when Steam is
// not running.
STEAM_FLAT bool SteamAPI_RestartAppIfNecessary(uint32_t app_id);
STEAM_FLAT bool SteamAPI_IsSteamRunning();
// Delivers pending callbacks and call results on the calling thread, through the table functions
// of registered objects.
STEAM_FLAT void SteamAPI_RunCallbacks();
STEAM_FLAT HSteamUser SteamAPI_GetHSteamUser();
STEAM_FLAT HSteamPipe SteamAPI_GetHSteamPipe();
// Registers the object for every record of that id; the object must stay alive until it is
// unregistered.
STEAM_FLAT void SteamAPI_RegisterCallback(SteamCallbackObject* callback, int id);
STEAM_FLAT void SteamAPI_UnregisterCallback(SteamCallbackObject* callback);
// Registers for one call's result, matched by the call handle.
STEAM_FLAT void SteamAPI_RegisterCallResult(SteamCallbackObject* callback, SteamAPICall_t call);
STEAM_FLAT void SteamAPI_UnregisterCallResult(SteamCallbackObject* callback, SteamAPICall_t call);
// Returns the client interface as void*, which StartSteam casts to SteamInterface.
STEAM_FLAT void* SteamInternal_CreateInterface(const char* version);

// ISteamClient: the other interfaces.
typedef void (*SteamWarningHook)(int severity, const char* text);
// Each getter takes the client interface first, then the user and pipe handles and the version
// name.
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUser(SteamInterface self, HSteamUser user, HSteamPipe pipe,
                                                              const char* version);
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamFriends(SteamInterface self, HSteamUser user, HSteamPipe pipe,
                                                                 const char* version);
// The utils getter takes no user handle.
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUtils(SteamInterface self, HSteamPipe pipe,
                                                               const char* version);
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUserStats(SteamInterface self, HSteamUser user,
                                                                   HSteamPipe pipe, const char* version);
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamApps(SteamInterface self, HSteamUser user, HSteamPipe pipe,
                                                              const char* version);
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamRemoteStorage(SteamInterface self, HSteamUser user,
                                                                       HSteamPipe pipe, const char* version);
STEAM_FLAT SteamInterface SteamAPI_ISteamClient_GetISteamUGC(SteamInterface self, HSteamUser user, HSteamPipe pipe,
                                                             const char* version);
// The hook is a plain C function, not thiscall; WarningHook is the one installed.
STEAM_FLAT void SteamAPI_ISteamClient_SetWarningMessageHook(SteamInterface self, SteamWarningHook hook);

// ISteamUser
STEAM_FLAT bool SteamAPI_ISteamUser_BLoggedOn(SteamInterface self);
// Returns the 64-bit id whose low 32 bits are the account id.
STEAM_FLAT SteamId SteamAPI_ISteamUser_GetSteamID(SteamInterface self);

// ISteamFriends
STEAM_FLAT const char* SteamAPI_ISteamFriends_GetFriendPersonaName(SteamInterface self, SteamId user);
STEAM_FLAT bool SteamAPI_ISteamFriends_RequestUserInformation(SteamInterface self, SteamId user, bool name_only);
// The flag is passed straight through: 0 from OpenStore and 2 from PurchaseItem.
STEAM_FLAT void SteamAPI_ISteamFriends_ActivateGameOverlayToStore(SteamInterface self, AppId_t app, int flag);
STEAM_FLAT void SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(SteamInterface self, const char* url);

// ISteamUtils
STEAM_FLAT uint32_t SteamAPI_ISteamUtils_GetAppID(SteamInterface self);
// Printed unsigned by GetServerTime.
STEAM_FLAT uint32_t SteamAPI_ISteamUtils_GetServerRealTime(SteamInterface self);
// Checked before every overlay call; with the overlay off the module falls back to a URL.
STEAM_FLAT bool SteamAPI_ISteamUtils_IsOverlayEnabled(SteamInterface self);
STEAM_FLAT void SteamAPI_ISteamUtils_SetOverlayNotificationPosition(SteamInterface self, int position);

// ISteamUserStats
STEAM_FLAT bool SteamAPI_ISteamUserStats_RequestCurrentStats(SteamInterface self);
STEAM_FLAT bool SteamAPI_ISteamUserStats_StoreStats(SteamInterface self);
STEAM_FLAT bool SteamAPI_ISteamUserStats_SetAchievement(SteamInterface self, const char* name);
// The value comes back through the out pointer, and the return tells whether it was read.
STEAM_FLAT bool SteamAPI_ISteamUserStats_GetStat(SteamInterface self, const char* name, int32_t* value);
STEAM_FLAT bool SteamAPI_ISteamUserStats_SetStat(SteamInterface self, const char* name, int32_t value);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_FindOrCreateLeaderboard(SteamInterface self, const char* name,
                                                                          int sort_method, int display_type);
STEAM_FLAT const char* SteamAPI_ISteamUserStats_GetLeaderboardName(SteamInterface self, SteamLeaderboard_t board);
STEAM_FLAT int SteamAPI_ISteamUserStats_GetLeaderboardEntryCount(SteamInterface self, SteamLeaderboard_t board);
// details points to detail_count extra integers.
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_UploadLeaderboardScore(SteamInterface self, SteamLeaderboard_t board,
                                                                         int method, int32_t score,
                                                                         const int32_t* details, int detail_count);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUserStats_DownloadLeaderboardEntries(SteamInterface self,
                                                                             SteamLeaderboard_t board, int request,
                                                                             int first, int last);
// Copies entry number index into entry and up to details_max detail integers into details.
STEAM_FLAT bool SteamAPI_ISteamUserStats_GetDownloadedLeaderboardEntry(SteamInterface self,
                                                                      SteamLeaderboardEntries_t entries, int index,
                                                                      LeaderboardEntry_t* entry, int32_t* details,
                                                                      int details_max);

// ISteamApps
STEAM_FLAT bool SteamAPI_ISteamApps_BIsDlcInstalled(SteamInterface self, AppId_t app);
// Together with BGetDLCDataByIndex this walks entries 0 to count - 1, as UpdatePurchases and
// RestorePurchases do.
STEAM_FLAT int SteamAPI_ISteamApps_GetDLCCount(SteamInterface self);
// name receives at most name_size bytes; both callers pass a 128-byte buffer.
STEAM_FLAT bool SteamAPI_ISteamApps_BGetDLCDataByIndex(SteamInterface self, int index, AppId_t* app, bool* available,
                                                      char* name, int name_size);
// Returns Steam's language name, which the module matches against its languages table.
STEAM_FLAT const char* SteamAPI_ISteamApps_GetCurrentGameLanguage(SteamInterface self);

// ISteamRemoteStorage
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileWrite(SteamInterface self, const char* name, const void* data,
                                                      int32_t size);
// Returns the number of bytes read into data, at most size.
STEAM_FLAT int32_t SteamAPI_ISteamRemoteStorage_FileRead(SteamInterface self, const char* name, void* data,
                                                        int32_t size);
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileExists(SteamInterface self, const char* name);
STEAM_FLAT int32_t SteamAPI_ISteamRemoteStorage_GetFileSize(SteamInterface self, const char* name);
STEAM_FLAT bool SteamAPI_ISteamRemoteStorage_FileDelete(SteamInterface self, const char* name);
STEAM_FLAT void SteamAPI_ISteamRemoteStorage_SetCloudEnabledForApp(SteamInterface self, bool enabled);

// ISteamUGC
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_CreateItem(SteamInterface self, AppId_t app, int file_type);
// The update handle from here goes to the setters and then to SubmitItemUpdate.
STEAM_FLAT UGCUpdateHandle_t SteamAPI_ISteamUGC_StartItemUpdate(SteamInterface self, AppId_t app,
                                                                PublishedFileId_t item);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemTitle(SteamInterface self, UGCUpdateHandle_t update, const char* title);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemDescription(SteamInterface self, UGCUpdateHandle_t update,
                                                     const char* description);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemVisibility(SteamInterface self, UGCUpdateHandle_t update, int visibility);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemTags(SteamInterface self, UGCUpdateHandle_t update,
                                              const SteamParamStringArray_t* tags);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemContent(SteamInterface self, UGCUpdateHandle_t update, const char* folder);
STEAM_FLAT bool SteamAPI_ISteamUGC_SetItemPreview(SteamInterface self, UGCUpdateHandle_t update, const char* file);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SubmitItemUpdate(SteamInterface self, UGCUpdateHandle_t update,
                                                             const char* change_note);
STEAM_FLAT int SteamAPI_ISteamUGC_GetItemUpdateProgress(SteamInterface self, UGCUpdateHandle_t update,
                                                       uint64_t* processed, uint64_t* total);
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetNumSubscribedItems(SteamInterface self);
// Fills at most max_items ids and returns how many it wrote.
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetSubscribedItems(SteamInterface self, PublishedFileId_t* items,
                                                          uint32_t max_items);
// The query handle goes to SendQueryUGCRequest, then to GetQueryUGCResult for each index, then to
// ReleaseQueryUGCRequest.
STEAM_FLAT UGCQueryHandle_t SteamAPI_ISteamUGC_CreateQueryUGCDetailsRequest(SteamInterface self,
                                                                            PublishedFileId_t* items, uint32_t count);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SendQueryUGCRequest(SteamInterface self, UGCQueryHandle_t query);
STEAM_FLAT bool SteamAPI_ISteamUGC_GetQueryUGCResult(SteamInterface self, UGCQueryHandle_t query, uint32_t index,
                                                    SteamUGCDetails_t* details);
STEAM_FLAT bool SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(SteamInterface self, UGCQueryHandle_t query);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_SubscribeItem(SteamInterface self, PublishedFileId_t item);
STEAM_FLAT SteamAPICall_t SteamAPI_ISteamUGC_UnsubscribeItem(SteamInterface self, PublishedFileId_t item);
// Returns a bit set of the STEAM_ITEM_ values above.
STEAM_FLAT uint32_t SteamAPI_ISteamUGC_GetItemState(SteamInterface self, PublishedFileId_t item);
// folder receives at most folder_size bytes.
STEAM_FLAT bool SteamAPI_ISteamUGC_GetItemInstallInfo(SteamInterface self, PublishedFileId_t item,
                                                     uint64_t* size_on_disk, char* folder, uint32_t folder_size,
                                                     uint32_t* time_stamp);
STEAM_FLAT bool SteamAPI_ISteamUGC_GetItemDownloadInfo(SteamInterface self, PublishedFileId_t item,
                                                      uint64_t* downloaded, uint64_t* total);
