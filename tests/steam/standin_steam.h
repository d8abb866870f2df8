// The stand-in Steam's own view of the 1.42 Steamworks records, callback ids and callback objects,
// written from Steam's public documentation apart from the module's adapter
// (modules/pellum/steam_flat.h), so that the module and the stand-in cannot share a mistake: a
// record the module declares with another size or id than Steam's is not delivered, as Steam
// does not deliver it. The SDK's field names are given beside the short names used here.
//
// Records use 8-byte packing on Windows; sizes and offsets are checked in the 32-bit build.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__) || defined(_M_IX86)
#define STANDIN_THISCALL __attribute__((thiscall))
#define STANDIN_LAYOUT_32 1
#else
#define STANDIN_THISCALL
#define STANDIN_LAYOUT_32 0
#endif

#define STEAM_FLAT extern "C"

typedef uint64_t SteamAPICall_t;
typedef uint64_t SteamId;
typedef uint64_t SteamLeaderboard_t;
typedef uint64_t SteamLeaderboardEntries_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t UGCHandle_t;
typedef uint64_t UGCQueryHandle_t;
typedef uint64_t UGCUpdateHandle_t;
typedef uint32_t AppId_t;
typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
typedef intptr_t SteamInterface;
typedef void (*SteamWarningHook)(int severity, const char* text);

// The interface versions of the 1.42 generation.
#define STEAM_CLIENT_VERSION "SteamClient017"
#define STEAM_USER_VERSION "SteamUser019"
#define STEAM_FRIENDS_VERSION "SteamFriends015"
#define STEAM_UTILS_VERSION "SteamUtils009"
#define STEAM_USER_STATS_VERSION "STEAMUSERSTATS_INTERFACE_VERSION011"
#define STEAM_APPS_VERSION "STEAMAPPS_INTERFACE_VERSION008"
#define STEAM_REMOTE_STORAGE_VERSION "STEAMREMOTESTORAGE_INTERFACE_VERSION014"
#define STEAM_UGC_VERSION "STEAMUGC_INTERFACE_VERSION010"

// k_iCallback of each record: the callback base of its interface plus its number.
enum {
  STEAM_GAME_OVERLAY_ACTIVATED = 300 + 31,         // k_iSteamFriendsCallbacks + 31
  STEAM_USER_STATS_RECEIVED = 1100 + 1,            // k_iSteamUserStatsCallbacks + 1
  STEAM_USER_STATS_STORED = 1100 + 2,
  STEAM_USER_ACHIEVEMENT_STORED = 1100 + 3,
  STEAM_LEADERBOARD_FIND_RESULT = 1100 + 4,
  STEAM_LEADERBOARD_SCORES_DOWNLOADED = 1100 + 5,
  STEAM_LEADERBOARD_SCORE_UPLOADED = 1100 + 6,
  STEAM_UGC_QUERY_COMPLETED = 3400 + 1,            // k_iClientUGCCallbacks + 1
  STEAM_CREATE_ITEM_RESULT = 3400 + 3,
  STEAM_SUBMIT_ITEM_UPDATE_RESULT = 3400 + 4
};

enum { STEAM_ITEM_INSTALLED = 4 };  // k_EItemStateInstalled

// CCallbackBase as steam_api.dll sees it: the table of its three virtual functions (in the order
// the Windows compiler lays out the overloaded Run: the call-result form first), the flags byte
// and the callback id.
struct SteamCallbackObject;
struct SteamCallbackTable {
  void(STANDIN_THISCALL* run_result)(SteamCallbackObject* self, void* parameter, bool io_failure, SteamAPICall_t call);
  void(STANDIN_THISCALL* run)(SteamCallbackObject* self, void* parameter);
  int(STANDIN_THISCALL* parameter_size)(SteamCallbackObject* self);  // GetCallbackSizeBytes
};
struct SteamCallbackObject {
  const SteamCallbackTable* table;
  uint8_t flags;        // m_nCallbackFlags
  int32_t callback_id;  // m_iCallback
};
enum { STEAM_CALLBACK_REGISTERED = 1 };

#pragma pack(push, 8)
struct UserStatsReceived_t {
  uint64_t game_id;  // m_nGameID
  int32_t result;    // m_eResult
  SteamId user;      // m_steamIDUser
};
struct UserStatsStored_t {
  uint64_t game_id;  // m_nGameID
  int32_t result;    // m_eResult
};
struct UserAchievementStored_t {
  uint64_t game_id;        // m_nGameID
  bool group_achievement;  // m_bGroupAchievement
  char name[128];          // m_rgchAchievementName
  uint32_t progress;       // m_nCurProgress
  uint32_t max_progress;   // m_nMaxProgress
};
struct LeaderboardFindResult_t {
  SteamLeaderboard_t leaderboard;  // m_hSteamLeaderboard
  uint8_t found;                   // m_bLeaderboardFound
};
struct LeaderboardScoresDownloaded_t {
  SteamLeaderboard_t leaderboard;     // m_hSteamLeaderboard
  SteamLeaderboardEntries_t entries;  // m_hSteamLeaderboardEntries
  int32_t entry_count;                // m_cEntryCount
};
struct LeaderboardScoreUploaded_t {
  uint8_t success;                 // m_bSuccess
  SteamLeaderboard_t leaderboard;  // m_hSteamLeaderboard
  int32_t score;                   // m_nScore
  uint8_t score_changed;           // m_bScoreChanged
  int32_t global_rank_new;         // m_nGlobalRankNew
  int32_t global_rank_previous;    // m_nGlobalRankPrevious
};
struct LeaderboardEntry_t {
  SteamId user;          // m_steamIDUser
  int32_t global_rank;   // m_nGlobalRank
  int32_t score;         // m_nScore
  int32_t detail_count;  // m_cDetails
  UGCHandle_t ugc;       // m_hUGC
};
struct GameOverlayActivated_t {
  uint8_t active;  // m_bActive
};
struct CreateItemResult_t {
  int32_t result;                  // m_eResult
  PublishedFileId_t published_id;  // m_nPublishedFileId
  bool needs_legal_agreement;      // m_bUserNeedsToAcceptWorkshopLegalAgreement
};
struct SubmitItemUpdateResult_t {
  int32_t result;                  // m_eResult
  bool needs_legal_agreement;      // m_bUserNeedsToAcceptWorkshopLegalAgreement
  PublishedFileId_t published_id;  // m_nPublishedFileId (since SDK 1.41)
};
struct SteamUGCQueryCompleted_t {
  UGCQueryHandle_t query;     // m_handle
  int32_t result;             // m_eResult
  uint32_t results_returned;  // m_unNumResultsReturned
  uint32_t total_matching;    // m_unTotalMatchingResults
  bool cached;                // m_bCachedData
};
struct SteamUGCDetails_t {
  PublishedFileId_t published_id;  // m_nPublishedFileId
  int32_t result;                  // m_eResult
  int32_t file_type;               // m_eFileType
  AppId_t creator_app;             // m_nCreatorAppID
  AppId_t consumer_app;            // m_nConsumerAppID
  char title[129];                 // m_rgchTitle
  char description[8000];          // m_rgchDescription
  uint64_t owner;                  // m_ulSteamIDOwner
  uint32_t time_created;           // m_rtimeCreated
  uint32_t time_updated;           // m_rtimeUpdated
  uint32_t time_added;             // m_rtimeAddedToUserList
  int32_t visibility;              // m_eVisibility
  bool banned;                     // m_bBanned
  bool accepted;                   // m_bAcceptedForUse
  bool tags_truncated;             // m_bTagsTruncated
  char tags[1025];                 // m_rgchTags
  UGCHandle_t file;                // m_hFile
  UGCHandle_t preview_file;        // m_hPreviewFile
  char file_name[260];             // m_pchFileName
  int32_t file_size;               // m_nFileSize
  int32_t preview_file_size;       // m_nPreviewFileSize
  char url[256];                   // m_rgchURL
  uint32_t votes_up;               // m_unVotesUp
  uint32_t votes_down;             // m_unVotesDown
  float score;                     // m_flScore
  uint32_t children;               // m_unNumChildren
};
struct SteamParamStringArray_t {
  const char** strings;  // m_ppStrings
  int32_t count;         // m_nNumStrings
};
#pragma pack(pop)

#if STANDIN_LAYOUT_32
static_assert(sizeof(SteamCallbackObject) == 12 && offsetof(SteamCallbackObject, callback_id) == 8, "CCallbackBase");
static_assert(sizeof(UserStatsReceived_t) == 24, "UserStatsReceived_t");
static_assert(sizeof(UserStatsStored_t) == 16, "UserStatsStored_t");
static_assert(sizeof(UserAchievementStored_t) == 152, "UserAchievementStored_t");
static_assert(sizeof(LeaderboardFindResult_t) == 16, "LeaderboardFindResult_t");
static_assert(sizeof(LeaderboardScoresDownloaded_t) == 24, "LeaderboardScoresDownloaded_t");
static_assert(sizeof(LeaderboardScoreUploaded_t) == 32 && offsetof(LeaderboardScoreUploaded_t, score) == 16,
              "LeaderboardScoreUploaded_t");
static_assert(sizeof(LeaderboardEntry_t) == 32 && offsetof(LeaderboardEntry_t, ugc) == 24, "LeaderboardEntry_t");
static_assert(sizeof(GameOverlayActivated_t) == 1, "GameOverlayActivated_t");
static_assert(sizeof(CreateItemResult_t) == 24 && offsetof(CreateItemResult_t, published_id) == 8,
              "CreateItemResult_t");
static_assert(sizeof(SubmitItemUpdateResult_t) == 16 && offsetof(SubmitItemUpdateResult_t, published_id) == 8,
              "SubmitItemUpdateResult_t");
static_assert(sizeof(SteamUGCQueryCompleted_t) == 24, "SteamUGCQueryCompleted_t");
static_assert(sizeof(SteamUGCDetails_t) == 9776 && offsetof(SteamUGCDetails_t, tags) == 8187, "SteamUGCDetails_t");
#endif
