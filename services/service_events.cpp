// The leaderboard result events and the route of service events to the engine's queue.
#include "services/service_events.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "base/events.h"
#include "base/log.h"
#include "base/text.h"

namespace {

// Atomic, so a receiver set on one thread is seen by posts from other threads.
std::atomic<ServiceEventReceiver> receiver{nullptr};

}  // namespace

const char* OVS_FilterName(int filter) {
  if (filter == LEADERBOARD_FILTER_GLOBAL) return "GLOBAL";
  if (filter == LEADERBOARD_FILTER_FRIENDS) return "FRIENDS";
  return "ERROR";
}

void OVS_SetEventReceiver(ServiceEventReceiver to) { receiver = to; }

void OVS_PostEvent(const ProgramEvent* event, void* const* owned, int owned_count) {
  // Read once, so the value that was tested is the value that gets called, even if the receiver is
  // changed meanwhile.
  ServiceEventReceiver to = receiver;
  if (to) to(event, owned, owned_count);
  else OVI_PostOwnedEvent(event, owned, owned_count);
}

int OVS_AddressWord(const void* address) {
  // Keeps only the low 32 bits of the address.
  return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

void OVS_SendScores(const char* category, int filter, int first, int total, const LeaderboardScore* entries, int count) {
  if (count < 0) count = 0;
  if (count > 0)
    OV_Log("Sending event with scores %d..%d (%d scores of %d) for category '%s' with filter '%s'", first,
           first + count - 1, count, total, category ? category : "", OVS_FilterName(filter));
  else
    OV_Log("Sending event with no scores (%d scores in category) for category '%s' with filter '%s'", total,
           category ? category : "", OVS_FilterName(filter));
  char* name = OVI_DuplicateText(category);
  LeaderboardScore* copy = nullptr;
  // If the copy cannot be allocated, the event still goes out with count 0 and no entries, but
  // with the real total.
  if (count > 0) {
    copy = static_cast<LeaderboardScore*>(malloc(sizeof(LeaderboardScore) * count));
    if (copy) memcpy(copy, entries, sizeof(LeaderboardScore) * count);
    else count = 0;
  }
  ProgramEvent event = {};
  event.type = OV_EVENT_LEADERBOARD;
  // Word 0 is 1 for a result. The error event leaves it 0 and puts the reason's address in word 1,
  // which stays 0 here.
  event.word[0] = 1;
  event.word[1] = 0;
  event.word[2] = OVS_AddressWord(name);
  event.word[3] = total;
  event.word[4] = filter;
  event.word[5] = first;
  event.word[6] = count;
  event.word[7] = OVS_AddressWord(copy);
  // The null first slot holds the place of the absent reason, keeping the order reason, category,
  // entries that both senders share.
  void* owned[] = {nullptr, name, copy};
  OVS_PostEvent(&event, owned, 3);
}

void OVS_SendScoresError(const char* category, int filter, const char* reason) {
  OV_Log("Sending leaderboards error event for category '%s' filter '%s' with reason '%s'.", category ? category : "",
         OVS_FilterName(filter), reason ? reason : "");
  char* why = OVI_DuplicateText(reason);
  char* name = OVI_DuplicateText(category);
  // Zero-initialised, so total, first, count and the entries' address all read 0 in an error.
  ProgramEvent event = {};
  event.type = OV_EVENT_LEADERBOARD;
  event.word[1] = OVS_AddressWord(why);
  event.word[2] = OVS_AddressWord(name);
  event.word[4] = filter;
  void* owned[] = {why, name, nullptr};
  OVS_PostEvent(&event, owned, 3);
}
