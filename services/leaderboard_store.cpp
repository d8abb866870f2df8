// The local score store's nodes.
#include "services/leaderboard_store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "data/data_base.h"

namespace {

int ClampedLength(int length) {
  // Negative lengths become 0, and lengths beyond the data array are cut to its size.
  if (length < 0) return 0;
  return length > static_cast<int>(sizeof(LeaderboardScore::data)) ? static_cast<int>(sizeof(LeaderboardScore::data))
                                                                    : length;
}

int Points(const DataNode& node) {
  // A missing or non-numeric "points" field counts as 0.
  const char* points = node.GetParameter("points");
  return points ? atoi(points) : 0;
}

// Reads "1 2 255" into at most 188 bytes; words that are not numbers end the list.
int ReadDataBytes(const char* text, unsigned char* out) {
  int count = 0;
  const char* at = text;
  while (at && count < static_cast<int>(sizeof(LeaderboardScore::data))) {
    char* end;
    // strtol skips leading spaces. The cast keeps the low byte, so "256" is stored as 0. A null
    // text gives no bytes.
    long value = strtol(at, &end, 10);
    if (end == at) break;
    out[count++] = static_cast<unsigned char>(value);
    at = end;
  }
  return count;
}

}  // namespace

void OVS_AppendScoreNode(DataArray* category, const LeaderboardScore& entry) {
  DataNode* node = category->AddNode();
  char name[sizeof entry.display_name + 1];
  // display_name need not hold a NUL; the precision stops at its size and name has room for the
  // terminator.
  snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof entry.display_name), entry.display_name);
  node->SetParameter("player", name);
  char points[16];
  snprintf(points, sizeof points, "%d", entry.score);
  node->SetParameter("points", points);
  // The data bytes are stored as decimal numbers separated by spaces, and the field is left out
  // when there are none.
  int length = ClampedLength(entry.data_length);
  if (length > 0) {
    std::string data;
    for (int i = 0; i < length; ++i) {
      if (i) data += ' ';
      data += std::to_string(entry.data[i]);
    }
    node->SetParameter("data", data.c_str());
  }
}

void OVS_EvictWorstScores(DataArray* category, bool lowest_first) {
  // Removes one worst node per pass until LOCAL_SCORES_PER_CATEGORY remain. Ties pick the last of
  // them (>= and <=), so among equal scores the most recently appended goes first.
  while (category->nodes.size() > LOCAL_SCORES_PER_CATEGORY) {
    size_t worst = 0;
    for (size_t i = 1; i < category->nodes.size(); ++i) {
      int score = Points(*category->nodes[i]), candidate = Points(*category->nodes[worst]);
      if (lowest_first ? score >= candidate : score <= candidate) worst = i;
    }
    category->nodes.erase(category->nodes.begin() + static_cast<long>(worst));
  }
}

std::vector<LeaderboardScore> OVS_RankedScores(const DataArray& category, bool lowest_first) {
  std::vector<LeaderboardScore> ranked;
  ranked.reserve(category.nodes.size());
  for (size_t i = 0; i < category.nodes.size(); ++i) {
    const DataNode& node = *category.nodes[i];
    LeaderboardScore entry = {};
    // player_id is the node's store index in hex, taken before sorting.
    snprintf(entry.player_id, sizeof entry.player_id, "%x", static_cast<unsigned>(i));
    const char* player = node.GetParameter("player");
    snprintf(entry.display_name, sizeof entry.display_name, "%s", player ? player : "");
    entry.score = Points(node);
    entry.data_length = ReadDataBytes(node.GetParameter("data"), entry.data);
    ranked.push_back(entry);
  }
  // The stable sort keeps store order among equal scores. Ranks then run 1, 2, 3… with no shared
  // places for ties.
  std::stable_sort(ranked.begin(), ranked.end(), [lowest_first](const LeaderboardScore& a, const LeaderboardScore& b) {
    return lowest_first ? a.score < b.score : a.score > b.score;
  });
  for (size_t i = 0; i < ranked.size(); ++i) ranked[i].rank = static_cast<int>(i) + 1;
  return ranked;
}
