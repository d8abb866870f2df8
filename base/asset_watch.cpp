/*
 * Records which files each asset's load reads, and looks for changes to those files on disk from a
 * background thread. An AssetLoadScope joins a thread-local stack of open scopes, and
 * OVI_NoteFileRead appends each path it is given to every scope on that stack. When a scope ends,
 * it stamps its distinct paths and, under watch_lock, makes them the asset's file list, counting
 * users per file. OVI_CheckWatchedFiles compares current stamps with the seen ones, confirms a
 * change after two matching looks, and marks the assets listing that file. OVI_TakeChangedAssets
 * then drains those marks, while the atomics let the frame test for changes without taking the
 * lock.
 */
#include "base/asset_watch.h"

#include <atomic>
#include <map>
#include <mutex>

#include "os/ov_os.h"

namespace {

// Two stamps are equal only when both the modification time and the size match.
bool operator==(const OVOS_FileStamp& a, const OVOS_FileStamp& b) {
  return a.modified == b.modified && a.size == b.size;
}
bool operator!=(const OVOS_FileStamp& a, const OVOS_FileStamp& b) { return !(a == b); }

// One entry per path, shared by every asset that lists it; Unlist erases the entry when users
// falls to zero.
struct WatchedFile {
  OVOS_FileStamp seen = {0, 0};     // as the assets read it
  OVOS_FileStamp pending = {0, 0};  // a new stamp waiting to hold still for one look
  // True while pending holds a stamp that differs from seen and has not yet been confirmed by a
  // second look.
  bool changing = false;
  int users = 0;  // assets that list the file
};

// Keyed in assets by the asset's record pointer.
struct WatchedAsset {
  int kind = 0;
  std::string name;
  std::vector<std::string> files;
  // A confirmed change is appended each time it is confirmed, so a path can appear twice if it
  // changes again before the list is taken.
  std::vector<std::string> changed;  // empty while nothing changed
};

// Guards assets and files; the atomics below are read without it.
std::mutex watch_lock;
std::atomic<bool> enabled{false};
std::atomic<bool> any_changed{false};
std::map<void*, WatchedAsset> assets;
std::map<std::string, WatchedFile> files;
// Top of this thread's stack of open active scopes; each scope's outer_ points to the scope it
// opened inside.
thread_local AssetLoadScope* innermost = nullptr;

std::atomic<bool> stopping{false};
void* watcher = nullptr;
unsigned watch_interval = 250;
std::vector<void*> folder_watches;

OVOS_FileStamp StampOf(const std::string& path) {
  OVOS_FileStamp stamp;
  OVOS_GetFileStamp(path.c_str(), &stamp);
  return stamp;
}

// The caller holds watch_lock.
void Unlist(WatchedAsset& asset) {
  // A path shared with another asset only loses one user here, so it stays watched until its last
  // asset is unlisted.
  for (const std::string& path : asset.files) {
    auto file = files.find(path);
    if (file != files.end() && --file->second.users <= 0) files.erase(file);
  }
  asset.files.clear();
}

// Files whose new stamp waits to hold still: the watcher looks again soon.
std::atomic<int> settling{0};
// files.size() as of the last look, read by the watcher without the lock to pace itself.
std::atomic<int> watched_count{0};

// The watcher's pace. Where the system signals changes, a look follows a signal, a change still
// settling, or (for a change the signal missed) every eighth interval; elsewhere every interval,
// stretched so that no more than about 4,000 files are looked at a second.
void WatcherMain(void*) {
  // Example: with no folder watches, 8,000 files and a 250 ms interval, spread is 8000 * 1000 /
  // 4000 = 2000 ms, so the wait becomes 2000 ms.
  enum { IDLE_LOOKS = 8, FILES_PER_SECOND = 4000 };
  int idle = 0;
  while (!stopping.load()) {
    unsigned spread = static_cast<unsigned>(watched_count.load() * 1000LL / FILES_PER_SECOND);
    unsigned wait = folder_watches.empty() && spread > watch_interval ? spread : watch_interval;
    bool signalled =
        OVOS_WaitForFolderChanges(folder_watches.data(), static_cast<int>(folder_watches.size()), wait);
    // A stop requested during the wait ends the loop without starting another look.
    if (stopping.load()) break;
    if (!folder_watches.empty() && !signalled && settling.load() == 0 && ++idle < IDLE_LOOKS) continue;
    idle = 0;
    OVI_CheckWatchedFiles();
  }
}

}  // namespace

void OVI_EnableAssetWatch(bool on) { enabled.store(on); }
bool OVI_AssetWatchEnabled() { return enabled.load(std::memory_order_relaxed); }

// Inactive when the watch is off or the asset is null; an inactive scope never joins the stack, so
// reads inside it count only for the enclosing active scopes.
AssetLoadScope::AssetLoadScope(int kind, void* asset, const char* name)
    : active_(OVI_AssetWatchEnabled() && asset), kind_(kind), asset_(asset), outer_(nullptr) {
  if (!active_) return;
  name_ = name ? name : "";
  outer_ = innermost;
  innermost = this;
}

AssetLoadScope::~AssetLoadScope() {
  if (!active_) return;
  // Pops this scope, which relies on scopes on a thread ending in reverse order of opening.
  innermost = outer_;
  // A load that read no files leaves the asset's earlier list and changed state as they were.
  if (files_.empty()) return;
  std::vector<std::pair<std::string, OVOS_FileStamp>> stamped;
  for (const std::string& path : files_) {
    bool listed = false;
    for (const auto& earlier : stamped) listed = listed || earlier.first == path;
    // Duplicates are dropped and the stamps are taken before locking, so disk queries never hold
    // watch_lock.
    if (!listed) stamped.emplace_back(path, StampOf(path));
  }
  std::lock_guard<std::mutex> lock(watch_lock);
  WatchedAsset& asset = assets[asset_];
  // Unlisting first keeps the user counts right when a reload lists the same files again.
  Unlist(asset);
  asset.kind = kind_;
  asset.name = name_;
  // Reports from before this load are dropped, because the stamps below become the seen ones.
  asset.changed.clear();
  for (const auto& [path, stamp] : stamped) {
    WatchedFile& file = files[path];
    ++file.users;
    file.seen = stamp;
    file.changing = false;
    asset.files.push_back(path);
  }
}

bool OVI_InAssetLoad() { return innermost != nullptr; }

void OVI_NoteFileRead(const char* native_path) {
  if (!native_path || !innermost) return;
  // Every enclosing scope gets the path, so an outer asset also depends on the files its nested
  // loads read.
  for (AssetLoadScope* scope = innermost; scope; scope = scope->outer_) scope->files_.emplace_back(native_path);
}

void OVI_ForgetAsset(void* asset) {
  if (!OVI_AssetWatchEnabled()) return;
  std::lock_guard<std::mutex> lock(watch_lock);
  auto found = assets.find(asset);
  if (found == assets.end()) return;
  Unlist(found->second);
  assets.erase(found);
}

void OVI_CheckWatchedFiles() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(watch_lock);
    paths.reserve(files.size());
    for (const auto& entry : files) paths.push_back(entry.first);
  }
  std::vector<OVOS_FileStamp> stamps;
  stamps.reserve(paths.size());
  // Paths erased during this step are skipped below; paths added meanwhile wait for the next look.
  for (const std::string& path : paths) stamps.push_back(StampOf(path));  // no lock while the disk answers
  std::lock_guard<std::mutex> lock(watch_lock);
  for (size_t i = 0; i < paths.size(); ++i) {
    auto entry = files.find(paths[i]);
    if (entry == files.end()) continue;
    WatchedFile& file = entry->second;
    // A file edited and then restored before confirmation drops its pending change.
    if (stamps[i] == file.seen) {
      file.changing = false;
      continue;
    }
    // An editor may write a file in several steps: the change counts once the stamp holds still.
    if (!file.changing || stamps[i] != file.pending) {
      file.changing = true;
      file.pending = stamps[i];
      continue;
    }
    file.changing = false;
    file.seen = stamps[i];
    for (auto& [record, asset] : assets) {
      (void)record;
      for (const std::string& path : asset.files)
        if (path == paths[i]) asset.changed.push_back(path);
    }
    any_changed.store(true);
  }
  int waiting = 0;
  for (const auto& entry : files) waiting += entry.second.changing;
  // A non-zero count makes the watcher look again on its next wake instead of idling.
  settling.store(waiting);
  watched_count.store(static_cast<int>(files.size()));
}

bool OVI_AssetsChanged() { return any_changed.load(std::memory_order_relaxed); }

std::vector<ChangedAsset> OVI_TakeChangedAssets() {
  std::vector<ChangedAsset> taken;
  std::lock_guard<std::mutex> lock(watch_lock);
  // Cleared under the lock, so a change confirmed by a later look sets it again after this
  // returns.
  any_changed.store(false);
  for (auto& [record, asset] : assets) {
    if (asset.changed.empty()) continue;
    taken.push_back(ChangedAsset{asset.kind, record, asset.name, {}});
    taken.back().changed.swap(asset.changed);
  }
  return taken;
}

int OVI_WatchedFileCount() {
  std::lock_guard<std::mutex> lock(watch_lock);
  return static_cast<int>(files.size());
}

void OVI_StartAssetWatcher(unsigned interval_ms, const std::vector<std::string>& folders) {
  if (watcher) return;
  // A second call while the thread runs changes nothing; an interval of 0 becomes 250 ms. Folders
  // that cannot be watched are skipped.
  watch_interval = interval_ms > 0 ? interval_ms : 250;
  for (const std::string& folder : folders)
    if (void* watch = OVOS_WatchFolder(folder.c_str())) folder_watches.push_back(watch);
  stopping.store(false);
  // folder_watches is filled before the thread starts, because WatcherMain reads it without the
  // lock.
  watcher = OVOS_StartThread(WatcherMain, nullptr);
}

void OVI_StopAssetWatcher() {
  if (watcher) {
    stopping.store(true);
    OVOS_WaitThread(watcher, 5000);
    OVOS_CloseThread(watcher);
    watcher = nullptr;
  }
  // Closed only after the thread has been waited for, since WatcherMain passes these handles to
  // OVOS_WaitForFolderChanges.
  for (void* watch : folder_watches) OVOS_CloseFolderWatch(watch);
  folder_watches.clear();
}

void OVI_ResetAssetWatch() {
  // The thread is stopped before the maps are cleared, so no look runs while they empty.
  OVI_StopAssetWatcher();
  std::lock_guard<std::mutex> lock(watch_lock);
  assets.clear();
  files.clear();
  any_changed.store(false);
  enabled.store(false);
}
