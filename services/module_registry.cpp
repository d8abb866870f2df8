// The extension-module registry.
#include "services/module_registry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/threads.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "services/leaderboard_categories.h"
#include "services/local_fallbacks.h"

namespace {

#ifdef _WIN32
#define MODULE_SUFFIX ".dll"
#else
#define MODULE_SUFFIX ".so"
#endif

// OVS_SetUpModules loads a row's library only when the program has the row's feature word, and it
// goes through the rows in table order.
const ModuleLibraryRow module_libraries[] = {
    {"STEAM", "pellum" MODULE_SUFFIX},
    // A small module the tests load to watch the engine drive a module library.
    {"TEST_EXTENSION_MODULE", "orvel_test_module" MODULE_SUFFIX},
};

// One entry of the module list. file_name is kept for the shutdown warning about a library that
// stays loaded.
struct Registered {
  ExtensionModule* module;
  void* library;  // null for the built-in module
  std::string file_name;
};

// The built-in module is pushed first, then the libraries in table order. Resolve takes the first
// module that offers a feature, so the built-in module's implementations win over a library's for
// the same feature.
std::vector<Registered> modules;
ExtensionModuleLocalFallbacks* fallbacks;
// Indexed by feature id, filled by Resolve and cleared at shutdown.
BaseImplementation* resolved[SERVICE_FEATURE_COUNT];

// The order of resolution, the program feature each needs, and the word of its log line.
struct Resolution {
  int feature;
  // A program feature that must be set for this slot to be filled; null needs none.
  const char* required;
  const char* word;
};
// This order is also the order in which the resolved implementations are initialised, updated and
// shut down.
const Resolution resolution_order[] = {
    {FEATURE_CLOUD, nullptr, "Cloud"},
    {FEATURE_LEADERBOARDS, "LEADERBOARDS", "Leaderboards"},
    {FEATURE_ACHIEVEMENTS, "ACHIEVEMENTS", "Achievements"},
    {FEATURE_STATISTICS, nullptr, "Statistic"},
    {FEATURE_IN_APP_PURCHASES, "IN_APP_PURCHASES", "InAppPurchase"},
    {FEATURE_SOCIAL, nullptr, "Social"},
    {FEATURE_UGC, nullptr, "UGC"},
    {FEATURE_NOTIFICATIONS, nullptr, "Notification"},
};

// A module's events with the blocks they carry: queued, and freed after the program has read them.
void OV_CALL PostOwnedEvent(const ProgramEvent* event, void* const address_words[8]) {
  void* owned[8];
  int count = 0;
  // Null words are dropped and the rest keep their order: words {a, null, b, null, ...} post two
  // blocks, a then b. A null array posts none.
  for (int i = 0; i < 8 && address_words; ++i)
    if (address_words[i]) owned[count++] = address_words[i];
  OVI_PostOwnedEvent(event, owned, count);
}
// The first field carries the table's own size. The table goes to every library that exports the
// host-setter.
const ExtensionModuleHost module_host = {static_cast<int>(sizeof(ExtensionModuleHost)), PostOwnedEvent};

// Loads "res://<file name>" and asks it for its module; null (and the library freed) on failure.
ExtensionModule* LoadModuleLibrary(const char* file_name, void** library_out) {
  char name[512], native[1024];
  snprintf(name, sizeof name, "res://%s", file_name);
  void* library = OVFS_Resolve(name, native, sizeof native) ? OVOS_LoadLibrary(native) : nullptr;
  if (!library) {
    OV_LogLevel(LOG_WARNING, "Unable to load module '%s'.", file_name);
    return nullptr;
  }
  auto get = reinterpret_cast<OV_GetExtensionModuleInterfaceFunction>(OVOS_GetSymbol(library, OV_EXTENSION_MODULE_EXPORT));
  if (!get) {
    OV_LogLevel(LOG_WARNING, "Unable to get module '%s' interface '%s'.", file_name, OV_EXTENSION_MODULE_EXPORT);
    OVOS_FreeLibrary(library);
    return nullptr;
  }
  ExtensionModule* module = get();
  if (!module) {
    OV_LogLevel(LOG_WARNING, "Call to module '%s' interface '%s' returned null.", file_name, OV_EXTENSION_MODULE_EXPORT);
    OVOS_FreeLibrary(library);
    return nullptr;
  }
  auto set_host = reinterpret_cast<OV_SetExtensionModuleHostFunction>(
      OVOS_GetSymbol(library, OV_EXTENSION_MODULE_HOST_EXPORT));
  // The host-setter is optional, so a library without it still registers.
  if (set_host) set_host(&module_host);
  *library_out = library;
  return module;
}

void Resolve(const Resolution& step) {
  // Cleared first, so the slot ends null when the required program feature is missing or no module
  // offers a matching implementation.
  resolved[step.feature] = nullptr;
  if (step.required && !OVI_HasFeature(step.required)) return;
  for (const Registered& registered : modules) {
    BaseImplementation* implementation = registered.module->GetImplementation(step.feature);
    if (!implementation) continue;
    // An implementation that names another feature is skipped with a warning, and the search goes
    // on to the next module.
    if (implementation->GetFeature() != step.feature) {
      OV_LogLevel(LOG_WARNING, "Module '%s' offers an implementation of feature %d for feature %d; it is not used.",
                  registered.module->GetName(), implementation->GetFeature(), step.feature);
      continue;
    }
    OV_Log("Using %s implementation from module '%s'", step.word, registered.module->GetName());
    resolved[step.feature] = implementation;
    return;
  }
}

}  // namespace

const ModuleLibraryRow* OVS_ModuleLibraries(int* count) {
  *count = static_cast<int>(sizeof module_libraries / sizeof module_libraries[0]);
  return module_libraries;
}

bool OVS_RegisterModuleLibrary(const char* file_name) {
  OV_Log("Registering module from file '%s'", file_name);
  void* library = nullptr;
  ExtensionModule* module = LoadModuleLibrary(file_name, &library);
  if (!module) {
    OV_LogLevel(LOG_WARNING, "Unable to load module '%s' interface.", file_name);
    return false;
  }
  int version = module->GetInterfaceVersion();
  // On a mismatch the library is freed and the module is not added to the list.
  if (version != EXTENSION_MODULE_INTERFACE_VERSION) {
    OV_LogLevel(LOG_WARNING, "Module '%s' interface version mismatch. (%d != %d)", file_name, version,
                static_cast<int>(EXTENSION_MODULE_INTERFACE_VERSION));
    OVOS_FreeLibrary(library);
    return false;
  }
  modules.push_back(Registered{module, library, file_name});
  return true;
}

bool OVS_SetUpModules() {
  // Shutdown runs first, so a second call starts from an empty list and empty slots.
  OVS_ShutdownModules();
  OVS_ForgetMissingCategories();
  fallbacks = new ExtensionModuleLocalFallbacks();
  modules.push_back(Registered{fallbacks, nullptr, ""});
  int rows;
  const ModuleLibraryRow* libraries = OVS_ModuleLibraries(&rows);
  for (int i = 0; i < rows; ++i)
    if (OVI_HasFeature(libraries[i].feature)) OVS_RegisterModuleLibrary(libraries[i].library);
  // A module whose Initialize fails stays in the list and can still be resolved below; the failure
  // is only logged.
  for (const Registered& registered : modules)
    if (!registered.module->Initialize(&service_table))
      OV_LogLevel(LOG_WARNING, "Failed to initialize extension '%s'", registered.module->GetName());
  OV_LogLevel(LOG_SYSTEM, "Resolving implementations inside extensions modules.");
  // Every feature is resolved before any implementation is initialised.
  for (const Resolution& step : resolution_order) Resolve(step);
  OV_LogLevel(LOG_SYSTEM, "Initializing resolved implementations inside extensions modules.");
  for (const Resolution& step : resolution_order) {
    BaseImplementation* implementation = resolved[step.feature];
    if (!implementation) continue;
    implementation->Initialize();
    // The cast holds because Resolve stored this implementation only after its GetFeature matched
    // FEATURE_NOTIFICATIONS.
    if (step.feature == FEATURE_NOTIFICATIONS && OVI_HasFeature("REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH"))
      static_cast<NotificationImplementation*>(implementation)->RegisterForNotifications();
  }
  return true;
}

bool OVS_ModulesPause() {
  // Every module is asked, so one pausing module is enough.
  bool pausing = false;
  for (const Registered& registered : modules)
    if (registered.module->IsPausing()) pausing = true;
  return pausing;
}

void OVS_UpdateModules(float seconds) {
  // Modules update before the resolved implementations, which follow the resolution order.
  for (const Registered& registered : modules) registered.module->Update(seconds);
  for (const Resolution& step : resolution_order)
    if (resolved[step.feature]) resolved[step.feature]->Update();
}

const char* OVS_ModulesCallExtension(const char* name, const char* argument) {
  if (!name) return nullptr;
  // The two notification names are caught here only when a notifications implementation is
  // resolved. Otherwise they go on to the modules like any other name.
  if (auto* notifications = static_cast<NotificationImplementation*>(resolved[FEATURE_NOTIFICATIONS])) {
    if (strcmp(name, "SetLocalNotification") == 0) {
      // "title;text;data;seconds", the seconds 5 when left out.
      char fields[4][512] = {};
      const char* at = argument ? argument : "";
      int field = 0;
      // Example: "A;B;C;30" fills all four fields and ends with field 3, giving 30 seconds. "A;B"
      // ends with field 1 and gets the default 5, while "A;B;C;" leaves field 3 empty and gives 0.
      // Text after a fourth ';' is ignored, and each field keeps at most 511 characters.
      for (; field < 4; ++field) {
        const char* end = strchr(at, ';');
        size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        snprintf(fields[field], sizeof fields[field], "%.*s", static_cast<int>(length), at);
        if (!end) break;
        at = end + 1;
      }
      notifications->SetLocalNotification(fields[0], fields[1], fields[2], field >= 3 ? atoi(fields[3]) : 5);
      return nullptr;
    }
    if (strcmp(name, "RemoveAllLocalNotifications") == 0) {
      notifications->RemoveAllLocalNotifications();
      return nullptr;
    }
  }
  for (const Registered& registered : modules)
    if (const char* answer = registered.module->CallExtensionFunction(name, argument)) return answer;
  return nullptr;
}

void OVS_ShutdownModules() {
  for (const Resolution& step : resolution_order)
    if (resolved[step.feature]) resolved[step.feature]->Shutdown();
  // The slots are cleared before the modules shut down, so OVS_Resolved returns null from here on.
  for (BaseImplementation*& implementation : resolved) implementation = nullptr;
  for (const Registered& registered : modules) registered.module->Shutdown();
  // A thread still running may be running a library's code: such a library stays loaded for the
  // rest of the process.
  int running = OVI_LiveThreadCount();
  for (const Registered& registered : modules) {
    if (!registered.library) continue;
    if (running > 0)
      OV_LogLevel(LOG_WARNING, "Module library '%s' is not unloaded: %d threads are still running.",
                  registered.file_name.c_str(), running);
    else
      OVOS_FreeLibrary(registered.library);
  }
  modules.clear();
  // The built-in module is deleted after the list is cleared. Its destructor calls Shutdown again,
  // which finds its pointers already null.
  delete fallbacks;
  fallbacks = nullptr;
}

int OVS_ModuleCount() { return static_cast<int>(modules.size()); }

ExtensionModule* OVS_Module(int index) {
  return index >= 0 && index < static_cast<int>(modules.size()) ? modules[index].module : nullptr;
}

BaseImplementation* OVS_Resolved(int feature) {
  return feature >= 0 && feature < SERVICE_FEATURE_COUNT ? resolved[feature] : nullptr;
}
