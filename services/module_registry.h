// The extension-module registry: the ordered module list (the local-fallbacks module first, then
// the module libraries the program's features name), one resolved implementation per feature,
// and the modules' part of the frame, the named functions and shutdown.
#pragma once

#include "services/extension_module.h"

// Start-up: registers the modules, initialises them, resolves and initialises one
// implementation per feature. Always succeeds (failures are reported, the rest carries on).
bool OVS_SetUpModules();
// Loads a module library "res://<file name>" and appends its module when it loads, answers and
// has interface version 1. True when the module was registered.
bool OVS_RegisterModuleLibrary(const char* file_name);
// Each frame: true when a module holds the program's time still this frame.
bool OVS_ModulesPause();
// Each frame: every module's Update, then every resolved implementation's.
void OVS_UpdateModules(float seconds);
// Named functions: the notification names, then every module in list order.
const char* OVS_ModulesCallExtension(const char* name, const char* argument);
// Shutdown: the resolved implementations and every module shut down, the libraries unloaded.
void OVS_ShutdownModules();

int OVS_ModuleCount();
ExtensionModule* OVS_Module(int index);
// The implementation resolved for a feature id, or null.
BaseImplementation* OVS_Resolved(int feature);

// The module library a feature word names ("STEAM" names pellum), with the platform's suffix.
struct ModuleLibraryRow {
  const char* feature;
  const char* library;
};
const ModuleLibraryRow* OVS_ModuleLibraries(int* count);
