/*
 * Opens engine files by handing a name to a chain of openers (pak, plain file, HTTP) and wrapping
 * the result in a malloc'd FileHandle kept in a locked list, so that leaks and double closes can
 * be reported by name. Relative names are tried against each search path in priority order; adding
 * a search path also loads a manifest whose name is derived from that path, and manifests can then
 * be asked for a file by name. Search paths and manifests share the GET_PATH mutex, while
 * open-file bookkeeping has its own mutex. OVFS_Start must install the openers before any file is
 * opened. Directory listing merges pak entries and folder walks into one list without duplicates.
 */
#include "filesystem/file_api.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/text.h"
#include "base/threads.h"
#include "data/data_base.h"
#include "filesystem/files.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"

namespace {

// Filled by OVFS_Start and emptied by OVFS_Stop; the first opener that returns a file wins.
std::vector<ovFileOpener*> openers;  // pak, plain file, HTTP: asked in this order
// The same object as the first opener, kept for archive listings and for forgetting changed
// archives; null outside Start and Stop.
ovFileOpenerPak* pak_opener;
// Guards open_files, open_count, engine_files, recently_closed and next_closed.
std::mutex open_files_lock;
std::vector<FileHandle*> open_files;
int open_count;
// They are left out of the leak count and out of the names handed to callers.
std::vector<FileHandle*> engine_files;  // the engine's own among open_files
// Guarded by MUTEX_GET_PATH; index 0 has the highest priority and every entry ends with '/'.
std::vector<std::string> search_paths;
// Names of recently closed handles, so that closing one again is reported by its name without
// touching the freed record.
struct ClosedHandle {
  const void* handle;
  std::string name;
};
// Written round-robin, so only the last 64 closes can be named.
ClosedHandle recently_closed[64];
int next_closed;

ovFile* Inner(FileHandle* handle) { return static_cast<ovFile*>(handle->file); }

// A copy of the search paths, for walking them without holding the lock while files open.
std::vector<std::string> SearchPaths() {
  MutexGuard lock(MUTEX_GET_PATH);
  return search_paths;
}

ovFile* OpenThroughOpeners(const char* name, const char* mode) {
  if (OVFS_HasPrefixSeparator(name)) {
    for (ovFileOpener* opener : openers)
      if (ovFile* file = opener->Open(name, mode)) return file;
    return nullptr;
  }
  if (strcmp(mode, "rb") != 0) return nullptr;  // a relative name never creates a file
  for (const std::string& path : SearchPaths()) {
    std::string candidate = path + name;
    for (ovFileOpener* opener : openers) {
      if (!opener->AcceptsSearchedNames()) continue;
      if (ovFile* file = opener->Open(candidate.c_str(), mode)) return file;
    }
  }
  return nullptr;
}

std::string NormaliseSearchPath(const char* path) {
  std::string normal(path, strnlen(path, 510));
  std::replace(normal.begin(), normal.end(), '\\', '/');
  if (normal.empty() || normal.back() != '/') normal += '/';
  return normal;
}

// '*' stands for any run of bytes; everything else matches itself.
bool WildcardMatch(const char* pattern, const char* name) {
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') {
    for (const char* rest = name;; ++rest) {
      if (WildcardMatch(pattern + 1, rest)) return true;
      if (*rest == 0) return false;
    }
  }
  return *pattern == *name && WildcardMatch(pattern + 1, name + 1);
}

bool PatternMatches(const std::string& pattern, const std::string& name) {
  // These match every name, including names without a dot.
  if (pattern == "*" || pattern == "*.*") return true;
  // A lone "*.ext" becomes a suffix test, and the name must be longer than the suffix: for
  // "*.png", "a.png" matches but ".png" alone does not.
  if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find('*', 1) == std::string::npos) {
    std::string ending = pattern.substr(1);
    return name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
  }
  return WildcardMatch(pattern.c_str(), name.c_str());
}

// Patterns come from the caller's semicolon list; names collect the matches, each kept once, in
// the order they were first found.
struct Listing {
  std::vector<std::string> patterns;
  std::vector<std::string> names;
  bool recursive;
  bool Matches(const std::string& name) const {
    // Only the part after the last slash is tested, so "ui/icons/a.png" is matched as "a.png".
    std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    for (const std::string& pattern : patterns)
      if (PatternMatches(pattern, base)) return true;
    return false;
  }
  void Add(const std::string& name) {
    // The first occurrence wins, so a name found under a higher priority search path keeps its
    // earlier place.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
};

// Passed as the void pointer to the listing callback; subfolders are gathered here and walked only
// after OVOS_ListFolder returns, so the callback never nests.
struct WalkContext {
  Listing* listing;
  std::string native;
  std::string relative;  // "" or "sub/"
  std::vector<std::string> folders;
};

// Adds each matching file of one native folder, prefixed by relative, then descends into its
// subfolders when the listing is recursive.
void Walk(Listing& listing, const std::string& native, const std::string& relative) {
  WalkContext context{&listing, native, relative, {}};
  OVOS_ListFolder(
      native.c_str(),
      [](const char* name, bool is_folder, void* raw) {
        WalkContext* c = static_cast<WalkContext*>(raw);
        if (is_folder) {
          // Skipping names that start with '.' keeps "." and ".." from looping the walk and also
          // skips hidden folders.
          if (name[0] != '.') c->folders.push_back(name);
        } else if (c->listing->Matches(name)) {
          c->listing->Add(c->relative + name);
        }
      },
      &context);
  if (!listing.recursive) return;
  // For native "/x/res" and folder "ui" the walk continues in "/x/res/ui" with relative "ui/".
  for (const std::string& folder : context.folders) Walk(listing, native + "/" + folder, relative + folder + "/");
}

std::vector<DataManager*> manifests;  // guarded by "GET_PATH", like the search paths

bool IsKnownManifest(const char* path) {
  MutexGuard lock(MUTEX_GET_PATH);
  for (DataManager* manifest : manifests)
    if (manifest->name.Is(path)) return true;
  return false;
}

// The manifest of a search path: docs://dlc/pack/ has docs://manifest-dlc-pack.xml.
void AddManifestOf(const std::string& path) {
  // The root resource path has no manifest.
  if (path == "res://") return;
  std::string text = path.substr(0, path.size() - 1) + ".xml";
  size_t separator = text.find("://");
  if (separator == std::string::npos) return;
  std::string rest = text.substr(separator + 3);
  std::replace(rest.begin(), rest.end(), '/', '-');
  OVFS_AddManifest((text.substr(0, separator) + "://manifest-" + rest).c_str());
}

}  // namespace

const std::vector<DataManager*>& OVFS_Manifests() { return manifests; }

// Skips known names, checks that the file exists by opening and closing it, loads it without
// holding the lock, and then checks again under the lock by comparing the loaded pointer before
// storing it.
void OVFS_AddManifest(const char* path) {
  if (!path || IsKnownManifest(path)) return;
  FileHandle* file = OV_OpenFile(path, "rb");
  if (!file) return;
  OV_CloseFile(file);
  DataManager* loaded = OVD_GetDataBase(&service_table, path);
  {
    MutexGuard lock(MUTEX_GET_PATH);  // not held while logging: the log file opens through the pak opener
    for (DataManager* manifest : manifests)
      if (manifest == loaded) return;  // another thread added it while this one loaded
    manifests.push_back(loaded);
  }
  OV_Log("Added manifest '%s'.", path);
}

// Each manifest's first array serves as its file table. A name with an extension is looked up as
// given; one without gets each image extension in turn, so "ui/logo" tries "ui/logo.png", then
// ".jpg", ".tga" and ".bms", manifest by manifest. The dot is searched only after the last slash,
// so "a.b/c" counts as having no extension.
const DataNode* OVFS_FindInManifests(const char* name) {
  if (!name) return nullptr;
  const char* slash = strrchr(name, '/');
  bool has_extension = strchr(slash ? slash : name, '.') != nullptr;
  static const char* const extensions[] = {".png", ".jpg", ".tga", ".bms"};
  MutexGuard lock(MUTEX_GET_PATH);
  for (DataManager* manifest : manifests) {
    if (manifest->arrays.empty()) continue;
    const DataArray& files = *manifest->arrays.front();
    if (has_extension) {
      if (DataNode* node = files.FindNode(name)) return node;
      continue;
    }
    for (const char* extension : extensions)
      if (DataNode* node = files.FindNode((std::string(name) + extension).c_str())) return node;
  }
  return nullptr;
}

// The openers are function statics, so they outlive every call. The function stops at the first
// opener whose Start fails and returns false, leaving the opener list installed.
bool OVFS_Start() {
  static ovFileOpenerPak pak;
  static ovFileOpenerPosix plain;
  static ovFileOpenerHTTP http;
  pak_opener = &pak;
  openers = {&pak, &plain, &http};
  for (ovFileOpener* opener : openers)
    if (!opener->Start()) return false;
  return true;
}

// Every installed opener is stopped before the list is cleared.
void OVFS_Stop() {
  for (ovFileOpener* opener : openers) opener->Stop();
  openers.clear();
  pak_opener = nullptr;
}

ovFileOpenerPak* OVFS_PakOpener() { return pak_opener; }

void OVFS_ForgetChangedArchive(const char* native_path) {
  if (pak_opener && native_path) pak_opener->ForgetArchiveFile(native_path);
}

void OVFS_CreateUserFolders(const char* developer_name, const char* program_name) {
  char app_data[OVFS_FOLDER_SIZE];
  if (OVOS_GetUserFolder(OVOS_FOLDER_APP_DATA, app_data, sizeof app_data)) {
    std::string developer = std::string(app_data) + "/" + developer_name;
    OVOS_CreateFolder(developer.c_str());
    OVOS_CreateFolder((developer + "/" + program_name).c_str());
  }
  OV_CreateDirectory("cache://");
}

// Counts only handles that are not the engine's own.
int OVFS_OpenFileCount() {
  std::lock_guard<std::mutex> lock(open_files_lock);
  return open_count - static_cast<int>(engine_files.size());
}

// Fills at most capacity names but returns only how many were filled; each name points into its
// handle and lives only as long as that handle stays open.
int OVFS_OpenFileNames(const char** names, int capacity) {
  std::lock_guard<std::mutex> lock(open_files_lock);
  int count = 0;
  for (FileHandle* handle : open_files)
    if (count < capacity && std::find(engine_files.begin(), engine_files.end(), handle) == engine_files.end())
      names[count++] = handle->name;
  return count;
}

// The handle is marked as the engine's own only after OV_OpenFile has returned it.
FileHandle* OVFS_OpenEngineFile(const char* name, const char* mode) {
  FileHandle* handle = OV_OpenFile(name, mode);
  if (handle) {
    std::lock_guard<std::mutex> lock(open_files_lock);
    engine_files.push_back(handle);
  }
  return handle;
}

FileHandle* OV_CALL OV_OpenFile(const char* name, const char* mode) {
  if (!name) return nullptr;
  // Quiet names suppress the warnings below but are still refused.
  bool quiet = OVFS_IsQuietName(name);
  if (!OVFS_IsValidName(name)) {
    if (!quiet)
      OV_Report(LOG_WARNING,
                "ov->OpenFile: Illegal file name '%s'.\nValid name can start with either res://, user://, cache://or "
                "relative path like ('ui/'). No double slashes (//) allowed after that. Name must not contain other "
                "characters than alphanumerocal and / - _ characters.",
                name);
    return nullptr;
  }
  // A null mode becomes "" and is refused; "r", "w" and "a" map to their binary forms, and any
  // other mode, such as "r+", is refused.
  const char* wanted = mode ? mode : "";
  if (strcmp(wanted, "r") == 0) wanted = "rb";
  else if (strcmp(wanted, "w") == 0) wanted = "wb";
  else if (strcmp(wanted, "a") == 0) wanted = "ab";
  if (strcmp(wanted, "rb") != 0 && strcmp(wanted, "wb") != 0 && strcmp(wanted, "ab") != 0) {
    if (!quiet)
      OV_Report(LOG_WARNING,
                "ov->OpenFile: Illegal mode '%s' while opening file '%s'\nValid modes are read (\"r\"), write (\"w\"), "
                "and append (\"a\").",
                mode ? mode : "(null)", name);
    return nullptr;
  }
  ovFile* file = OpenThroughOpeners(name, wanted);
  // Only successful reads are recorded for asset watching, under the opener's native path.
  if (file && wanted[0] == 'r' && OVI_AssetWatchEnabled()) OVI_NoteFileRead(file->NativePath());
  // A failed open still passes through, so the many-files check runs and a null handle is
  // returned.
  return OVFS_AddOpenFile(file, name);
}

FileHandle* OVFS_AddOpenFile(ovFile* file, const char* name, bool engine_own) {
  FileHandle* handle = nullptr;
  int count;
  {
    std::lock_guard<std::mutex> lock(open_files_lock);
    if (file) {
      // Allocated with malloc and released with free in OV_CloseFile.
      handle = static_cast<FileHandle*>(malloc(sizeof(FileHandle)));
      handle->name = file->Name();
      handle->size = file->Size();
      handle->file = file;
      open_files.push_back(handle);
      ++open_count;
      if (engine_own) engine_files.push_back(handle);
    }
    // The count is taken under the lock; the warning is issued after it is released.
    count = open_count - static_cast<int>(engine_files.size());
  }
  // Fires on every open, failed ones included, while 16 or more non-engine handles are open.
  if (count >= 16) {
    const char* text = "OV_OpenFile: suspiciously many (%d) files opened without closing. Last file opened '%s'.";
    if (!OVFS_IsQuietName(name)) {
      OV_LogLevel(LOG_WARNING, text, count, name);
      OV_Report(LOG_WARNING, text, count, name);
    }
  }
  return handle;
}

// Always returns 0; only a handle found in the open list is ever dereferenced.
int OV_CALL OV_CloseFile(FileHandle* handle) {
  if (!handle) return 0;
  bool found = false;
  int count;
  {
    std::lock_guard<std::mutex> lock(open_files_lock);
    auto at = std::find(open_files.begin(), open_files.end(), handle);
    if (at != open_files.end()) {
      open_files.erase(at);
      --open_count;
      found = true;
      engine_files.erase(std::remove(engine_files.begin(), engine_files.end(), handle), engine_files.end());
    }
    count = open_count;
    // The count is clamped so that unmatched closes cannot drive it below zero.
    if (open_count < 0) open_count = 0;
  }
  // A handle that is not in the list is not touched: it may already be freed.
  if (!found) {
    // The name is looked up only in the ring of recent closes; "?" when the handle is not there.
    std::string name = "?";
    {
      std::lock_guard<std::mutex> lock(open_files_lock);
      for (const ClosedHandle& closed : recently_closed)
        if (closed.handle == handle) name = closed.name;
    }
    if (!OVFS_IsQuietName(name.c_str()))
      OV_Report(LOG_WARNING, "CloseFile closing file '%s' which was never opened or was already closed.", name.c_str());
    return 0;
  }
  // The name is read before the handle is freed; the ring keeps its own std::string copy, so the
  // name outlives the handle.
  const char* name = handle->name ? handle->name : "";
  {
    std::lock_guard<std::mutex> lock(open_files_lock);
    recently_closed[next_closed] = ClosedHandle{handle, name};
    next_closed = (next_closed + 1) % 64;
  }
  if (count < 0 && !OVFS_IsQuietName(name))
    OV_Report(LOG_WARNING,
              "CloseFile closing too many file handles (count %d) after file '%s' (might not be the source of problem "
              "though).",
              0, name);
  // The inner file is closed first, then the record is freed; the handle must not be used after
  // this call.
  if (handle->file) Inner(handle)->Close();
  else OV_LogLevel(LOG_WARNING, "CloseFile: inner file should always exist!\n");
  free(handle);
  return 0;
}

// Returns -1 when the file cannot be opened. An empty file, or one larger than max_bytes, is not
// read at all and gives 0: with max_bytes 1000 and a size of 4096 the vector stays empty.
// Otherwise the result is the number of bytes actually read.
int OVFS_ReadWholeFile(const char* name, int max_bytes, std::vector<unsigned char>* out) {
  out->clear();
  FileHandle* file = OV_OpenFile(name, "rb");
  if (!file) return -1;
  if (file->size > 0 && file->size <= max_bytes) {
    out->resize(static_cast<size_t>(file->size));
    int got = OV_ReadFile(out->data(), file->size, file);
    out->resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  OV_CloseFile(file);
  return static_cast<int>(out->size());
}

int OV_CALL OV_ReadFile(void* buffer, int byte_count, FileHandle* file) {
  return file ? Inner(file)->Read(buffer, byte_count) : 0;
}
int OV_CALL OV_WriteFile(const void* buffer, int byte_count, FileHandle* file) {
  return file ? Inner(file)->Write(buffer, byte_count) : 0;
}
int OV_CALL OV_FlushFile(FileHandle* file) {
  if (file) Inner(file)->Flush();
  return 0;
}
// A null handle reports position -1.
int OV_CALL OV_TellFile(FileHandle* file) { return file ? Inner(file)->Tell() : -1; }
ov_bool OV_CALL OV_SeekFile(FileHandle* file, int offset, int origin) {
  return file && Inner(file)->Seek(offset, origin);
}
// Returns 0 both for a zero byte and when nothing could be read; callers cannot tell the two
// apart.
unsigned char OV_CALL OV_ReadFileByte(FileHandle* file) {
  unsigned char byte = 0;
  OV_ReadFile(&byte, 1, file);
  return byte;
}
// The product is taken in 64 bits. A zero, negative or oversized total reads nothing: 4-byte
// elements times 600 million gives 2.4 billion, which is above 0x7fffffff, so the result is 0.
int OV_CALL OV_ReadFileElements(void* buffer, int element_size, int element_count, FileHandle* file) {
  long long total = static_cast<long long>(element_size) * element_count;
  if (total <= 0 || total > 0x7fffffff) return 0;
  return OV_ReadFile(buffer, static_cast<int>(total), file);
}
int OV_CALL OV_WriteFileElements(const void* buffer, int element_size, int element_count, FileHandle* file) {
  long long total = static_cast<long long>(element_size) * element_count;
  if (total <= 0 || total > 0x7fffffff) return 0;
  return OV_WriteFile(buffer, static_cast<int>(total), file);
}

// Both names are resolved to native paths, and each failure is reported, before the operating
// system rename.
bool OVFS_RenameFile(const char* from, const char* to) {
  char native_from[OVFS_PATH_SIZE], native_to[OVFS_PATH_SIZE];
  if (!from || !to || !OVFS_ResolveOrReport("RenameFile", from, native_from, sizeof native_from) ||
      !OVFS_ResolveOrReport("RenameFile", to, native_to, sizeof native_to))
    return false;
  return OVOS_RenameFile(native_from, native_to);
}

ov_bool OV_CALL OV_DeleteFile(const char* path) {
  char native[OVFS_PATH_SIZE];
  if (!path || !OVFS_ResolveOrReport("DeleteFile", path, native, sizeof native)) return 0;
  return OVOS_DeleteFile(native);
}

ov_bool OV_CALL OV_CreateDirectory(const char* path) {
  OV_LogLevel(LOG_SYSTEM, "Creating Directory: '%s'...", path ? path : "");
  char native[OVFS_PATH_SIZE];
  if (!path || !OVFS_ResolveOrReport("CreateDirectory", path, native, sizeof native)) return 0;
  std::string folder = std::string(native) + "/";
  MutexGuard lock(MUTEX_CREATE_DIR);
  // Each prefix that ends at a slash is created in turn, starting at index 6: native "/home/u/x"
  // becomes "/home/u/x/", and "/home/u" and then "/home/u/x" are created. The mutex keeps
  // concurrent callers from creating the same folders at once.
  for (size_t at = 6; at < folder.size(); ++at)
    if (folder[at] == '/') OVOS_CreateFolder(folder.substr(0, at).c_str());
  return 0;
}

ov_bool OV_CALL OV_RemoveDirectory(const char* path, ov_bool with_contents) {
  char text[OVFS_PATH_SIZE + 128];
  // Removal with contents is refused with a popup, so only removal of an empty folder is
  // attempted.
  if (with_contents) {
    snprintf(text, sizeof text, "RemoveDirectory: '%s' failed because not allowing removing directories with files in them.",
             path ? path : "");
    OVI_ShowPopup(1, text);
    return 0;
  }
  OV_LogLevel(LOG_SYSTEM, "Removing Directory: '%s'...", path ? path : "");
  char native[OVFS_PATH_SIZE];
  if (!path || !OVFS_ResolveOrReport("RemoveDirectory", path, native, sizeof native)) return 0;
  return OVOS_RemoveFolder(native);
}

void OV_CALL OV_AddSearchPath(const char* path, ov_bool high_priority) {
  if (!path) return;
  if (strncmp(path, "res://", 6) != 0 && strncmp(path, "ugc://", 6) != 0 && strncmp(path, "docs://", 7) != 0) {
    OV_Report(LOG_WARNING, "ov->AddSearchPath ('%s'): path name needs to start with prefix such as res://.", path);
    return;
  }
  std::string normal = NormaliseSearchPath(path);
  bool duplicate;
  std::vector<std::string> ranked;  // the list after the change, logged without the lock
  {
    MutexGuard lock(MUTEX_GET_PATH);
    auto old = std::find(search_paths.begin(), search_paths.end(), normal);
    duplicate = old != search_paths.end();
    if (duplicate) search_paths.erase(old);
    if (high_priority) search_paths.insert(search_paths.begin(), normal);
    else search_paths.push_back(normal);
    ranked = search_paths;
  }
  if (duplicate) OV_LogLevel(LOG_WARNING, "Duplicate search path, removing the old one: '%s'", normal.c_str());
  OV_Log("Adding search path '%s'.", normal.c_str());
  // The number of paths before this one; more than 128 draws a warning.
  int before = static_cast<int>(ranked.size()) - 1;
  if (before > 128) OV_Report(LOG_WARNING, "%d search paths registered. Seems very high!", before);
  for (size_t i = 0; i < ranked.size(); ++i)
    OV_Log("Search path priority #%d: '%s'.", static_cast<int>(i + 1), ranked[i].c_str());
  // Runs on every add, duplicates included; OVFS_AddManifest returns early for a manifest it
  // already knows.
  AddManifestOf(normal);
}

// Only the path itself is removed; its manifest stays loaded. The logged index is 0-based, whereas
// the priorities logged when adding start at 1.
void OV_CALL OV_RemoveSearchPath(const char* path) {
  if (!path || !*path) return;
  std::string normal = NormaliseSearchPath(path);
  int removed = -1;
  {
    MutexGuard lock(MUTEX_GET_PATH);
    auto at = std::find(search_paths.begin(), search_paths.end(), normal);
    if (at == search_paths.end()) return;
    removed = static_cast<int>(at - search_paths.begin());
    search_paths.erase(at);
  }
  OV_Log("Removing search path #%d: '%s'", removed, path);
}

// The returned text is valid only until the search path list next changes.
const char* OV_CALL OV_GetSearchPath(int index) {
  MutexGuard lock(MUTEX_GET_PATH);
  if (index < 0 || index >= static_cast<int>(search_paths.size())) return nullptr;
  return search_paths[static_cast<size_t>(index)].c_str();
}

int OV_CALL OV_GetSearchPathCount(void) {
  MutexGuard lock(MUTEX_GET_PATH);
  return static_cast<int>(search_paths.size());
}

void OVFS_ClearSearchPaths() {
  MutexGuard lock(MUTEX_GET_PATH);
  search_paths.clear();
  manifests.clear();
}

// Returns the first search path under which the name exists. Unless probe is set, a path where the
// file could be created also counts, tested by creating the file and deleting it again. The result
// lives in a static ring of 32 slots, so it stays valid for 31 further successful calls;
// candidates of 260 bytes or more are skipped.
const char* OVFS_FindInSearchPaths(const char* name, bool probe) {
  static char ring[32][260];
  static int next;
  if (!name) return nullptr;
  const char* result = nullptr;
  MutexGuard lock(MUTEX_GET_PATH);
  for (const std::string& path : search_paths) {
    std::string candidate = path + name;
    if (candidate.size() >= sizeof ring[0]) continue;
    bool found = false;
    if (FileHandle* file = OV_OpenFile(candidate.c_str(), "rb")) {
      OV_CloseFile(file);
      found = true;
    } else if (!probe) {
      if (FileHandle* created = OV_OpenFile(candidate.c_str(), "wb")) {
        OV_CloseFile(created);
        OV_DeleteFile(candidate.c_str());
        found = true;
      }
    }
    if (!found) continue;
    char* slot = ring[next];
    next = (next + 1) % 32;
    memcpy(slot, candidate.c_str(), candidate.size() + 1);
    result = slot;
    break;
  }
  return result;
}

FileList* OV_CALL OV_FindFiles(const char* directory, const char* patterns, ov_bool recursive) {
  // The list is allocated even when the call is refused, so callers always release it with
  // OV_FreeFileList.
  FileList* list = static_cast<FileList*>(calloc(1, sizeof(FileList)));
  std::string folder = directory ? directory : "";
  char prefix[16] = "";
  bool prefixed = OVFS_HasPrefixSeparator(folder.c_str());
  if (prefixed) {
    size_t length = folder.find("://");
    // The prefix is cut to 15 characters by its buffer.
    snprintf(prefix, sizeof prefix, "%.*s", static_cast<int>(length), folder.c_str());
    if (strcmp(prefix, "res") != 0 && strcmp(prefix, "docs") != 0) {
      OV_Report(LOG_WARNING,
                "OVFS_FindFiles should be passed only res:// or docs:// paths or paths without prefix. '%s://' not "
                "permitted. Returning 0 files.",
                prefix);
      return list;
    }
  }
  Listing listing;
  listing.recursive = recursive;
  std::string text = patterns ? patterns : "";
  // Splits the list on ';' and drops empty pieces, so "*.png;;*.jpg" gives two patterns; with no
  // pattern at all, nothing matches.
  for (size_t start = 0;;) {
    size_t end = text.find(';', start);
    std::string pattern = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!pattern.empty()) listing.patterns.push_back(pattern);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  char native[OVFS_PATH_SIZE];
  if (prefixed) {
    if (OVFS_ResolveOrReport("FindFiles", folder.c_str(), native, sizeof native)) {
      std::string walked = native;
      while (walked.size() > 1 && walked.back() == '/') walked.pop_back();
      Walk(listing, walked, "");
    }
  } else {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // For each search path, the archive entries come first and then the folder on disk; Add keeps
    // the first copy of each name.
    for (const std::string& path : SearchPaths()) {
      // Entries of the archive that opening a file of this folder would read come first.
      std::string searched = path + folder;
      std::string archive, start;
      const PakDirectory* pak = nullptr;
      // The root folder uses the search path itself; any other folder is looked up with a trailing
      // slash added.
      if (pak_opener && OVFS_PakLocation((folder.empty() ? path : searched + "/").c_str(), &archive, &start))
        pak = pak_opener->Directory(archive);
      if (pak) {
        for (const PakEntry& entry : pak->entries) {
          // An entry must start with the folder prefix and be longer than it; without recursion,
          // entries in subfolders are dropped.
          if (entry.name.size() <= start.size() || entry.name.compare(0, start.size(), start) != 0) continue;
          std::string rest = entry.name.substr(start.size());
          if (!recursive && rest.find('/') != std::string::npos) continue;
          if (listing.Matches(rest)) listing.Add(rest);
        }
      }
      // The disk walk starts with an empty relative part, so its names are relative to the
      // searched folder, just like the archive names.
      if (OVFS_ResolveOrReport("FindFiles", searched.c_str(), native, sizeof native)) Walk(listing, native, "");
    }
  }
  list->count = static_cast<int>(listing.names.size());
  // One extra slot leaves the array null-terminated.
  list->names = static_cast<char**>(calloc(static_cast<size_t>(list->count) + 1, sizeof(char*)));
  for (int i = 0; i < list->count; ++i) list->names[i] = OVI_DuplicateText(listing.names[static_cast<size_t>(i)].c_str());
  return list;
}

// Releases each name, then the array, then the list itself.
void OV_CALL OV_FreeFileList(FileList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) free(list->names[i]);
  free(list->names);
  free(list);
}
