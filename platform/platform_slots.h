// The platform's slots of the service table.
#pragma once

#include "orvel/orvel.h"

// Fills the cursor slot (24) and the web request slots (50-51).
void OVI_FillPlatformSlots(EngineServices* table);
