// The stand-in Steam for the tests: a scriptable simulation behind the same C exports as
// steam_api.dll, read from a small state text (users, stats, achievements, boards, files, DLC,
// workshop items, failures to inject). Callbacks and call results are delivered only inside
// SteamAPI_RunCallbacks on the calling thread. Every call is logged with its arguments.
//
// State text, one directive a line ('#' starts a comment):
//   user ID NAME | friend ID NAME        the logged-on user (first) and other users
//   app ID | language NAME | server_time N
//   running 0|1 | restart 0|1 | logged_on 0|1 | overlay 0|1 | stats_result CODE
//   stat NAME VALUE | achievement NAME 0|1
//   board NAME SORT | entry BOARD USER SCORE [D0,D1,...]
//   file NAME TEXT | dlc APP INSTALLED AVAILABLE NAME | buys APP (a store visit installs it)
//   item ID RESULT STATE FOLDER TITLE (a subscribed workshop item)
//   download ID DONE TOTAL               the item's download so far (bytes), after its item line
//   upload STATUS DONE TOTAL             what GetItemUpdateProgress reports for a submitted update
//   fail init | fail interface VERSION | fail short_read NAME
//   fail io METHOD [COUNT] | fail result METHOD CODE [COUNT] | fail nocall METHOD [COUNT]
//   persona late N | persona never       names known only after N requests, or never
//   hang METHOD [SKIP]                   the call of METHOD (RequestUserInformation) after SKIP others
//                                        does not return until StandIn_ReleaseHang (stuck in Steam)
// Without a call of StandIn_Load, SteamAPI_Init reads the file named by ORVEL_STEAM_STATE.
#pragma once

#ifdef _WIN32
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C"
#endif

STANDIN_API void StandIn_Load(const char* state);    // resets everything, then reads the state
STANDIN_API const char* StandIn_CallLog();           // every call so far, one a line
STANDIN_API int StandIn_CallsAfterShutdown();        // calls other than SteamAPI_Shutdown's own after it
STANDIN_API int StandIn_GetStat(const char* name);
STANDIN_API int StandIn_IsAchieved(const char* name);
STANDIN_API int StandIn_Hanging();                   // calls stuck in a hang now
STANDIN_API void StandIn_ReleaseHang();
STANDIN_API int StandIn_BestScore(const char* board, unsigned long long user);  // -1 without an entry
