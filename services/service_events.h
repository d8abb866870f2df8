// Events the online services send to the program: the leaderboard results (type 19) shared by
// every leaderboards implementation, and the way service events reach the engine's queue. The
// texts and arrays an event carries are heap blocks the event owns; the engine frees them after
// the program's event callback.
#pragma once

#include "orvel/orvel.h"

enum { LEADERBOARD_FILTER_GLOBAL = OV_LEADERBOARD_GLOBAL, LEADERBOARD_FILTER_FRIENDS = OV_LEADERBOARD_FRIENDS };

// "GLOBAL", "FRIENDS", or "ERROR" for any other value.
const char* OVS_FilterName(int filter);

// Where service events go: the engine's event queue, unless a test has put its own receiver in
// place. The receiver takes over the owned blocks (free them with free()).
typedef void (*ServiceEventReceiver)(const ProgramEvent* event, void* const* owned, int owned_count);
void OVS_SetEventReceiver(ServiceEventReceiver receiver);  // null: the engine's queue
void OVS_PostEvent(const ProgramEvent* event, void* const* owned, int owned_count);

// An event word holding an address: the engine is a 32-bit program, where it fits.
int OVS_AddressWord(const void* address);

// The leaderboard result event. Success: the category, its total (of the category or of the
// filtered list), the filter, the first rank asked for and count entries copied into an owned
// array (null when count is 0). The owned blocks are posted in the order reason, category,
// entries. Both may be called from any thread.
void OVS_SendScores(const char* category, int filter, int first, int total, const LeaderboardScore* entries, int count);
void OVS_SendScoresError(const char* category, int filter, const char* reason);
