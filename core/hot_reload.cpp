#include "core/hot_reload.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/text.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "render/shader.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "shaders/shader_cache.h"
#include "sound/sounds.h"

namespace {

enum { WATCH_INTERVAL_MS = 250 };

const char* const kKindNames[ASSET_KIND_COUNT] = {OV_ASSET_BITMAP, OV_ASSET_FONT, OV_ASSET_SHADER, OV_ASSET_SOUND,
                                                  OV_ASSET_DATA_BASE};

// The data bases' loads, each a scope of its own (they nest, on the loading thread). A data base
// read while a font or shader loads belongs to that asset, which reads it again itself: no scope.
thread_local std::vector<std::unique_ptr<AssetLoadScope>> data_base_scopes;

void ObserveDataBaseLoad(DataManager* data_base, bool starting) {
  if (!starting) {
    if (!data_base_scopes.empty()) data_base_scopes.pop_back();
    return;
  }
  data_base_scopes.push_back(OVI_InAssetLoad() ? nullptr
                                               : std::make_unique<AssetLoadScope>(ASSET_DATA_BASE, data_base,
                                                                                  data_base->name.c_str()));
}

// A data base is reloaded while the registry still holds it under the name it was watched by.
HotReloadResult ReloadDataBase(DataManager* data_base, const char* name) {
  if (!OVD_IsRegistered(data_base) || !data_base->name.Is(name)) return HOT_RELOAD_SKIPPED;
  return OVD_ReloadDataBase(data_base) ? HOT_RELOAD_DONE : HOT_RELOAD_FAILED;
}

// A font's source is anything but its ".mft": the description it is generated from and the
// TrueType file the description names.
bool FontSourceChanged(const ChangedAsset& asset) {
  for (const std::string& path : asset.changed)
    if (!OVI_EndsWith(path.c_str(), ".mft", true)) return true;
  return false;
}

HotReloadResult Reload(const ChangedAsset& asset) {
  const char* name = asset.name.c_str();
  switch (asset.kind) {
    case ASSET_BITMAP: return OVI_HotReloadBitmap(static_cast<Bitmap*>(asset.asset), name);
    case ASSET_FONT: return OVI_HotReloadFont(static_cast<Font*>(asset.asset), name, FontSourceChanged(asset));
    case ASSET_SHADER: return OVI_HotReloadShader(static_cast<Shader*>(asset.asset), name);
    case ASSET_SOUND: return OVI_HotReloadSound(static_cast<Sound*>(asset.asset), name);
    case ASSET_DATA_BASE: return ReloadDataBase(static_cast<DataManager*>(asset.asset), name);
    default: return HOT_RELOAD_SKIPPED;
  }
}

// The data bases read before hot reload started (prog.xml and developer.xml): watched from now,
// so that product values follow their edits.
void WatchLoadedDataBase(DataManager* data_base, void*) {
  char native[OVFS_PATH_SIZE];
  const char* name = data_base->name.c_str();
  if (!name || !OVFS_Resolve(name, native, sizeof native)) return;
  AssetLoadScope watch(ASSET_DATA_BASE, data_base, name);
  OVI_NoteFileRead(native);
}

// Reads one changed asset again, reports a failure once with the reader's messages and tells the
// program what was reloaded.
void ReloadAndReport(const ChangedAsset& asset) {
  const char* kind = asset.kind >= 0 && asset.kind < ASSET_KIND_COUNT ? kKindNames[asset.kind] : "?";
  const char* file = asset.changed.empty() ? "" : asset.changed.front().c_str();
  HotReloadResult result;
  std::string problems;
  {
    // The readers' warnings are kept: a failure is reported once, with them, by the line below.
    LogCapture capture;
    result = Reload(asset);
    problems = capture.Text();
  }
  if (result == HOT_RELOAD_FAILED) {
    OV_LogLevel(LOG_WARNING, "Hot reload: %s '%s' did not load after '%s' changed; the loaded one is kept. %s", kind,
                asset.name.c_str(), file, problems.empty() ? "(no message)" : problems.c_str());
    return;
  }
  if (result == HOT_RELOAD_SKIPPED) return;
  OV_Log("Hot reload: %s '%s' reloaded ('%s' changed).", kind, asset.name.c_str(), file);
  if (!problems.empty()) OV_LogLevel(LOG_WARNING, "Hot reload: %s '%s': %s", kind, asset.name.c_str(), problems.c_str());
  OVI_PostExtensionEvent(OV_EXTENSION_ASSET_RELOADED, asset.name.c_str(), kind);
}

}  // namespace

bool OVI_StartHotReload() {
  if (!core.developer_mode || core.hot_reload_off) return true;
  OVI_EnableAssetWatch(true);
  OVD_SetLoadObserver(ObserveDataBaseLoad);
  OVD_VisitDataBases(WatchLoadedDataBase, nullptr);
  std::vector<std::string> folders;
  char resources[OVFS_PATH_SIZE];
  if (OVFS_Resolve("res://", resources, sizeof resources)) folders.push_back(resources);
  OVI_StartAssetWatcher(WATCH_INTERVAL_MS, folders);
  OV_Log("Hot reload: edited assets are read again while the program runs (developer.xml hot_reload=\"false\" turns it off).");
  return true;
}

void OVI_StopHotReload() {
  OVD_SetLoadObserver(nullptr);
  OVI_ResetAssetWatch();
}

void OVI_ReloadChangedAssets(float) {
  if (!OVI_AssetsChanged()) return;
  std::vector<ChangedAsset> changed = OVI_TakeChangedAssets();
  // A changed pak's directory is read again before anything loads from it.
  for (const ChangedAsset& asset : changed)
    for (const std::string& path : asset.changed)
      if (OVI_EndsWith(path.c_str(), ".pak", true)) OVFS_ForgetChangedArchive(path.c_str());
  // Data bases first: fonts and shaders read their descriptions through them.
  std::stable_partition(changed.begin(), changed.end(),
                        [](const ChangedAsset& asset) { return asset.kind == ASSET_DATA_BASE; });
  for (const ChangedAsset& asset : changed) ReloadAndReport(asset);
}
