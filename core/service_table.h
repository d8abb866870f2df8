// The engine service table handed to the program. Each subsystem fills its own slots (see
// docs/service-slots.md for the file that sets each slot).
#pragma once

#include "base/service_table.h"
#include "orvel/orvel.h"

// Zeroes the table and has every subsystem fill its slots and sub-tables; slot 121 follows the
// renderer's vertex colour order when a renderer exists.
void OVI_FillServiceTable();

// The core's slots: quitting, features, product values, re-initialising, the extension call.
void OVI_FillCoreSlots(EngineServices* table);

ProgramInterface* OV_CALL OV_Quit(void);
ov_bool OV_CALL OV_IsQuitting(void);
ov_bool OV_CALL OV_HasFeature(const char* word);
ov_bool OV_CALL ReinitializeWithParameters(VideoParameters parameters);
const char* OV_CALL OV_CallExtension(const char* function, const char* parameter, ...);
