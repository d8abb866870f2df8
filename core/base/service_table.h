// The engine service table handed to the program: every subsystem fills its own slots of it.
#pragma once

#include "core/orvel.h"

extern EngineServices service_table;
