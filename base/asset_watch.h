// Which files each loaded asset was read from, and a watcher thread that notices when one of them
// changes on disk (hot reload in developer runs). While an asset loads, a scope on the loading
// thread collects the native path of every file the file layer opens for reading (a pak entry
// counts as its pak file); the watcher compares those files' stamps off the main thread and
// marks the assets whose files changed, which the frame then reloads. Switched off, a scope and a
// read note cost one flag test.
#pragma once

#include <string>
#include <vector>

// What a hot reload of one asset came to: nothing to do (the record holds another asset now, or
// nothing loaded), reloaded in place, or the edited file did not load and the asset is unchanged.
enum HotReloadResult { HOT_RELOAD_SKIPPED = 0, HOT_RELOAD_DONE, HOT_RELOAD_FAILED };

enum AssetKind { ASSET_BITMAP = 0, ASSET_FONT, ASSET_SHADER, ASSET_SOUND, ASSET_DATA_BASE, ASSET_KIND_COUNT };

void OVI_EnableAssetWatch(bool enabled);
bool OVI_AssetWatchEnabled();

// Collects the files read on this thread until it ends, then makes them the asset's files (an
// asset that read none keeps the ones it had). Scopes nest: a file counts for every open scope.
// The name tells a record reused for another asset from the one that was watched.
class AssetLoadScope {
 public:
  AssetLoadScope(int kind, void* asset, const char* name);
  ~AssetLoadScope();
  AssetLoadScope(const AssetLoadScope&) = delete;
  AssetLoadScope& operator=(const AssetLoadScope&) = delete;

 private:
  bool active_;
  int kind_;
  void* asset_;
  std::string name_;
  std::vector<std::string> files_;
  AssetLoadScope* outer_;
  friend void OVI_NoteFileRead(const char* native_path);
};

// True while an asset loads on this thread (a data base read for a font or shader is theirs).
bool OVI_InAssetLoad();
// The file layer's note: a file was opened for reading (its native path).
void OVI_NoteFileRead(const char* native_path);
// The asset's record is freed: its files are no longer watched.
void OVI_ForgetAsset(void* asset);

struct ChangedAsset {
  int kind;
  void* asset;
  std::string name;                 // as registered
  std::vector<std::string> changed;  // the native paths that changed
};

// The watcher: every interval (or at once where the system signals a change under one of the
// folders), the watched files' stamps are compared with the ones seen at load; a file whose stamp
// changed and then held still for one look marks its assets.
void OVI_StartAssetWatcher(unsigned interval_ms, const std::vector<std::string>& folders);
void OVI_StopAssetWatcher();
// One look now, on the calling thread (the watcher's step; tests).
void OVI_CheckWatchedFiles();
// True when changed assets wait (one atomic load: the frame's test).
bool OVI_AssetsChanged();
// The changed assets, taken; their files' new stamps become the ones seen.
std::vector<ChangedAsset> OVI_TakeChangedAssets();
// How many files are watched (the resource listing; tests).
int OVI_WatchedFileCount();
// Everything forgotten and the watch switched off (state reset).
void OVI_ResetAssetWatch();
