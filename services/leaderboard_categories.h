// The leaderboard categories of "leaderboards/leaderboards.xml": an array "CATEGORIES" whose
// nodes are the categories, each named by its id and ranked by its field "sort"
// ("LOWEST_SCORE_FIRST" or "ASCENDING" rank low scores first, anything else high scores first).
// The file is read when first asked; a missing file means no categories until the search paths
// change (then it is looked for again).
#pragma once

#include "orvel/orvel.h"

class DataArray;

#define LEADERBOARD_CATEGORY_FILE "leaderboards/leaderboards.xml"

const DataArray* OVS_Categories();  // null without the file or its array
void OVS_ForgetMissingCategories();  // the next question looks for the file again (module set-up)
int OVS_CategoryCount();
const char* OVS_CategoryId(int index);  // null outside 0..count - 1
int OVS_CategoryIndex(const char* id);  // -1 when absent
bool OVS_IsLowestScoreFirst(const char* id);
const char* OVS_CategoryValue(const char* id, const char* key);  // null when absent
// Reports every category id that breaks the naming rules (1 to 31 characters, an English letter
// first, then letters, digits and '_'); returns how many problems were found.
int OVS_ValidateCategories();
