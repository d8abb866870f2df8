// The local score store: one data-base array per category, one node per submitted score with the
// fields "player" (the name shown), "points" (the score in decimal) and, when data is attached,
// "data" (each byte as a decimal number, separated by single spaces).
#pragma once

#include <vector>

#include "orvel/orvel.h"

class DataArray;

enum { LOCAL_SCORES_PER_CATEGORY = 100 };

// Appends the entry's node (name, score and at most 188 data bytes, whatever length it claims).
void OVS_AppendScoreNode(DataArray* category, const LeaderboardScore& entry);
// Removes one worst node while the array holds more than the cap: the lowest score when high
// scores rank first, the highest when low scores rank first; of equal worst scores the later.
void OVS_EvictWorstScores(DataArray* category, bool lowest_first);
// Every node of the array as a score entry, ranked by the category's order; equal scores keep
// their stored order. An entry's id is its node's index in hexadecimal; ranks count from 1.
std::vector<LeaderboardScore> OVS_RankedScores(const DataArray& category, bool lowest_first);
