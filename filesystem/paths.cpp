#include "filesystem/paths.h"

#include <stdio.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "os/ov_os.h"

namespace {

// A prefix with its native folder; an empty folder means the prefix cannot be resolved yet.
struct BaseFolder {
  const char* prefix;
  char folder[OVFS_FOLDER_SIZE];
};

// In the order that virtualising tries them.
BaseFolder base_folders[] = {{"user", ""}, {"res", ""}, {"docs", ""}, {"logs", ""}, {"cache", ""}, {"ugc", ""}};
// http and ms-appdata are known here but have no row in base_folders, so Find returns null for
// them.
const char* const known_prefixes[] = {"res", "user", "logs", "docs", "http", "cache", "ms-appdata", "ugc"};

BaseFolder* Find(const char* prefix) {
  for (BaseFolder& base : base_folders)
    if (strcmp(base.prefix, prefix) == 0) return &base;
  return nullptr;
}

// A null folder clears the entry, longer folders are cut to OVFS_FOLDER_SIZE - 1 bytes, and
// backslashes become '/' so joined and searched paths use one separator.
void Store(BaseFolder* base, const char* folder) {
  snprintf(base->folder, sizeof base->folder, "%s", folder ? folder : "");
  for (char* c = base->folder; *c; ++c)
    if (*c == '\\') *c = '/';
}

}  // namespace

bool OVFS_IsKnownPrefix(const char* prefix) {
  for (const char* known : known_prefixes)
    if (strcmp(known, prefix) == 0) return true;
  return false;
}

bool OVFS_HasPrefixSeparator(const char* name) {
  const char* separator = name ? strstr(name, "://") : nullptr;
  // A separator at offset 15 or less leaves a prefix of at most 15 characters, which with its NUL
  // fits the 16-byte buffers of OVFS_Prefix and OVFS_Resolve.
  return separator && separator - name < 16;
}

bool OVFS_Prefix(const char* name, char* out) {
  out[0] = 0;
  if (!OVFS_HasPrefixSeparator(name)) return false;
  size_t length = static_cast<size_t>(strstr(name, "://") - name);
  memcpy(out, name, length);
  out[length] = 0;
  return OVFS_IsKnownPrefix(out);
}

void OVFS_SetupBasePaths(const char* developer_name, const char* program_name) {
  char executable[OVFS_FOLDER_SIZE] = ".";
  OVOS_ExecutableFolder(executable, sizeof executable);
  char app_data[OVFS_FOLDER_SIZE];
  if (!OVOS_GetUserFolder(OVOS_FOLDER_APP_DATA, app_data, sizeof app_data)) snprintf(app_data, sizeof app_data, "%s", executable);
  char user[OVFS_FOLDER_SIZE * 2];
  // For app data "A", developer "D" and program "P" this gives "A/D/P", and logs and cache below
  // become "A/D/P/logs" and "A/D/P/cache".
  snprintf(user, sizeof user, "%s/%s/%s", app_data, developer_name, program_name);
  char documents[OVFS_FOLDER_SIZE * 2];
  // Documents fall back to a folder under the user folder when the platform gives none or an empty
  // one.
  if (!OVOS_GetUserFolder(OVOS_FOLDER_DOCUMENTS, documents, OVFS_FOLDER_SIZE) || !documents[0])
    snprintf(documents, sizeof documents, "%s/documents", user);
  char logs[OVFS_FOLDER_SIZE * 2], cache[OVFS_FOLDER_SIZE * 2];
  snprintf(logs, sizeof logs, "%s/logs", user);
  snprintf(cache, sizeof cache, "%s/cache", user);
  Store(Find("res"), executable);
  Store(Find("user"), user);
  Store(Find("docs"), documents);
  Store(Find("logs"), logs);
  Store(Find("cache"), cache);
}

bool OVFS_SetBaseFolder(const char* prefix, const char* folder) {
  BaseFolder* base = prefix ? Find(prefix) : nullptr;
  if (!base) return false;
  Store(base, folder);
  return true;
}

const char* OVFS_BaseFolder(const char* prefix) {
  BaseFolder* base = prefix ? Find(prefix) : nullptr;
  return base ? base->folder : nullptr;
}

bool OVFS_IsValidName(const char* name) {
  if (!name || name[0] == '/') return false;
  const char* colon = strchr(name, ':');
  if (colon) {
    char prefix[16];
    size_t length = static_cast<size_t>(colon - name);
    // Only the first colon is checked; a colon outside "://" still fails the character test below,
    // so "res:x" is rejected.
    if (length >= sizeof prefix) return false;
    memcpy(prefix, name, length);
    prefix[length] = 0;
    if (!OVFS_IsKnownPrefix(prefix)) return false;
  }
  if (strstr(name, "..")) return false;
  const char* rest = name;
  if (OVFS_HasPrefixSeparator(name)) rest = strstr(name, "://") + 3;
  if (strstr(rest, "//")) return false;
  for (const char* c = rest; *c; ++c) {
    bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                   strchr("_-./@ ()", *c);
    if (!allowed) return false;
  }
  return true;
}

bool OVFS_IsQuietName(const char* name) {
  if (!core.core_ready) return true;
  if (!name) return false;
  const char* log_file = OVI_LogFileName();
  if (log_file[0] && strcmp(name, log_file) == 0) return true;
  return strstr(name, "orvel-") && strstr(name, ".log");
}

namespace {

// A segment made of dots and spaces only, with at least two dots: ".." itself, and names that
// Windows turns into ".." by dropping trailing dots and spaces.
bool IsClimbingSegment(const char* begin, const char* end) {
  int dots = 0;
  for (const char* c = begin; c < end; ++c) {
    if (*c == '.') ++dots;
    else if (*c != ' ') return false;
  }
  // A single "." or the empty segment of "a//b" does not count as climbing.
  return dots >= 2;
}

bool ClimbsOut(const char* rest) {
  const char* segment = rest;
  for (const char* c = rest;; ++c) {
    if (*c != '/' && *c != '\\' && *c != 0) continue;
    if (IsClimbingSegment(segment, c)) return true;
    if (*c == 0) return false;
    segment = c + 1;
  }
}

}  // namespace

bool OVFS_Resolve(const char* name, char* out, size_t out_size, const char** problem) {
  const char* ignored;
  // why refers to the caller's pointer, or to a local when problem is null, so every failure path
  // can set it the same way.
  const char*& why = problem ? *problem : ignored;
  if (out_size) out[0] = 0;
  char prefix[16];
  if (!OVFS_Prefix(name, prefix)) {
    why = "no known prefix";
    return false;
  }
  BaseFolder* base = Find(prefix);
  if (!base || !base->folder[0]) {
    why = "the prefix has no base folder";
    return false;
  }
  const char* rest = strstr(name, "://") + 3;
  if (ClimbsOut(rest)) {
    why = "the path leaves its base folder";
    return false;
  }
  // With out_size 0 snprintf writes nothing but returns the full length, so the call fails as too
  // long. Folder "/g" and rest "a/b" give "/g/a/b", length 6.
  size_t limit = out_size < static_cast<size_t>(OVFS_PATH_SIZE) ? out_size : static_cast<size_t>(OVFS_PATH_SIZE);
  int length = snprintf(out, limit, "%s/%s", base->folder, rest);
  if (length < 0 || static_cast<size_t>(length) >= limit) {
    if (out_size) out[0] = 0;
    why = "the native path is too long";
    return false;
  }
  return true;
}

bool OVFS_ResolveOrReport(const char* operation, const char* name, char* out, size_t out_size) {
  // Starts non-null so the report always has a text to print.
  const char* problem = "";
  if (OVFS_Resolve(name, out, out_size, &problem)) return true;
  if (!OVFS_IsQuietName(name))
    OV_Report(LOG_WARNING, "%s: '%s' does not resolve to a native path: %s.", operation, name ? name : "(null)",
              problem);
  return false;
}

bool OVFS_Virtualise(const char* native, char* out, size_t out_size) {
  if (!native) return false;
  for (const BaseFolder& base : base_folders) {
    size_t length = strlen(base.folder);
    if (!length) continue;
    // The folder may match anywhere in the native path, byte for byte, so a '\' where the stored
    // folder has '/' does not match.
    const char* at = strstr(native, base.folder);
    if (!at) continue;
    const char* rest = at + length;
    if (*rest == '/' || *rest == '\\') ++rest;
    snprintf(out, out_size, "%s://%s", base.prefix, rest);
    return true;
  }
  return false;
}
