// The engine service table handed to the program: every subsystem fills its own slots of it.
#pragma once

#include "orvel/orvel.h"

extern EngineServices service_table;

// Fills the base's slots: log, console command, time, mutexes and threads, buffers and memory,
// events, key states and analog values.
void OVI_FillBaseSlots(EngineServices* table);

// Operations of later subsystems that are not built yet answer 0, false or null and log once
// that they were called. True when the slot of service_table holds such a placeholder.
bool OVI_IsPlaceholder(int slot);
