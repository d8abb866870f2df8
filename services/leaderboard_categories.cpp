// The leaderboard category file.
#include "services/leaderboard_categories.h"

#include <string.h>

#include "base/log.h"
#include "base/service_table.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"

namespace {

// The search-path count with which the file was last missing; -1 while it is not.
int failed_with_paths = -1;

// Plain ASCII ranges, independent of locale.
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Null when there is no id, no file or no such node.
const DataNode* Category(const char* id) {
  const DataArray* categories = OVS_Categories();
  return categories && id ? categories->FindNode(id) : nullptr;
}

}  // namespace

const DataArray* OVS_Categories() {
  // A file that could not be read is not asked for again (and reported again) until the search
  // paths change: the runtime adds "res://" only after the modules have started.
  int paths = OV_GetSearchPathCount();
  // While the search-path count matches the failed one, returns null without looking at the file
  // again.
  if (failed_with_paths == paths) return nullptr;
  DataManager* file = OVD_GetDataBase(&service_table, LEADERBOARD_CATEGORY_FILE);
  const DataArray* categories = file ? file->FindArray("CATEGORIES") : nullptr;
  // Success is judged by the file having any arrays. A file with arrays but no "CATEGORIES" counts
  // as found, so the lookup runs again on every call.
  failed_with_paths = file && !file->arrays.empty() ? -1 : paths;
  return categories;
}

void OVS_ForgetMissingCategories() { failed_with_paths = -1; }

int OVS_CategoryCount() {
  const DataArray* categories = OVS_Categories();
  return categories ? static_cast<int>(categories->nodes.size()) : 0;
}

const char* OVS_CategoryId(int index) {
  const DataArray* categories = OVS_Categories();
  // Out-of-range indexes, including any index when there are no categories, give null.
  if (!categories || index < 0 || index >= static_cast<int>(categories->nodes.size())) return nullptr;
  return categories->nodes[index]->id.c_str();
}

int OVS_CategoryIndex(const char* id) {
  const DataArray* categories = OVS_Categories();
  return categories && id ? categories->IndexOfNode(id) : -1;
}

bool OVS_IsLowestScoreFirst(const char* id) {
  const DataNode* category = Category(id);
  const char* sort = category ? category->GetParameter("sort") : nullptr;
  // The two spellings must match exactly and in case; a missing field ranks high scores first.
  return sort && (strcmp(sort, "LOWEST_SCORE_FIRST") == 0 || strcmp(sort, "ASCENDING") == 0);
}

const char* OVS_CategoryValue(const char* id, const char* key) {
  const DataNode* category = Category(id);
  return category && key ? category->GetParameter(key) : nullptr;
}

int OVS_ValidateCategories() {
  const DataArray* categories = OVS_Categories();
  if (!categories) return 0;
  int problems = 0;
  // Each of the first three checks gives one problem per id. The character loop counts one per bad
  // character: "a-b-c" gives two warnings and adds two.
  for (size_t i = 0; i < categories->nodes.size(); ++i) {
    const char* id = categories->nodes[i]->id.c_str();
    if (!id || !*id) {
      OV_Report(LOG_WARNING, "Leaderboard category with index %d has no id. Id is required.", static_cast<int>(i));
      ++problems;
    } else if (strlen(id) > 31) {
      OV_Report(LOG_WARNING, "Leaderboard category id '%s' is too long (can be max 31 characters).", id);
      ++problems;
    } else if (!Letter(id[0])) {
      OV_Report(LOG_WARNING, "Leaderboard category id '%s' has to start with an English alphabet.", id);
      ++problems;
    } else {
      for (const char* c = id; *c; ++c) {
        if (Letter(*c) || Digit(*c) || *c == '_') continue;
        OV_Report(LOG_WARNING, "Leaderboard category id '%s' can only contain English alphabets, digits, and '_' character.",
                  id);
        ++problems;
      }
    }
  }
  return problems;
}
