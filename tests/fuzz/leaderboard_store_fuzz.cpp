// Fuzzes the local leaderboard store's loader: a data base (plain or scrambled) read into ranked
// score entries in both orders, one more score stored and the worst evicted.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "data/data_base.h"
#include "data/scrambled.h"
#include "services/leaderboard_store.h"

namespace {

int OV_CALL Ignore(int, const char*, ...) { return 0; }
int OV_CALL IgnoreLog(const char*, ...) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  EngineServices services = {};
  services.OV_Report = Ignore;
  services.OV_Log = IgnoreLog;
  size_t plain_length = size;
  unsigned char* plain = OVD_IsScrambled(data, size) ? OVD_Unwrap(data, size, &plain_length) : nullptr;
  DataManager store(&services, "leaderboards-db.xml");
  bool loaded = store.LoadXmlFromMemory(plain ? plain : data, static_cast<int>(plain ? plain_length : size));
  free(plain);
  if (!loaded) return 0;
  for (const auto& category : store.arrays) {
    for (bool lowest_first : {false, true}) {
      std::vector<LeaderboardScore> ranked = OVS_RankedScores(*category, lowest_first);
      for (const LeaderboardScore& entry : ranked)
        if (entry.data_length < 0 || entry.data_length > 188 || entry.rank < 1) abort();
    }
    LeaderboardScore entry = {};
    entry.data_length = 188;
    OVS_AppendScoreNode(category.get(), entry);
    OVS_EvictWorstScores(category.get(), false);
  }
  store.BuildXmlText();
  return 0;
}
