// The library export of pellum.dll: the engine asks it for the module object.
#include "modules/pellum/pellum_module.h"

extern "C" __declspec(dllexport) ExtensionModule* OV_CALL OV_GetExtensionModuleInterface() { return pellum::Module(); }
