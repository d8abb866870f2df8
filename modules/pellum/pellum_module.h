// The Steam extension module object: Steam start-up and shutdown, the named functions it
// answers, and its five service implementations (created after a successful start).
#pragma once

#include "services/extension_module.h"

namespace pellum {

ExtensionModule* Module();

}  // namespace pellum
