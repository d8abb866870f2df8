// The library export of pellum.dll: the engine asks it for the module object.
#include "modules/pellum/pellum_context.h"
#include "modules/pellum/pellum_module.h"

extern "C" __declspec(dllexport) ExtensionModule* OV_CALL OV_GetExtensionModuleInterface() { return pellum::Module(); }

// The engine's host record: how the module's events reach the program with the engine owning
// their memory.
extern "C" __declspec(dllexport) void OV_CALL OV_SetExtensionModuleHost(const ExtensionModuleHost* host) {
  pellum::SetHost(host);
}
