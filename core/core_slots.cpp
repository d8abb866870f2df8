// The core's slots of the service table: quitting, features, product values, re-initialising the
// video and the extension call (25-30).
#include "base/core_state.h"
#include "core/configuration.h"
#include "core/service_table.h"

void OVI_FillCoreSlots(EngineServices* table) {
  table->OV_Quit = OV_Quit;
  table->OV_IsQuitting = OV_IsQuitting;
  table->OV_HasFeature = OV_HasFeature;
  table->OV_GetProductValue = OV_GetProductValue;
  table->ReinitializeWithParameters = ReinitializeWithParameters;
  table->OV_CallExtension = OV_CallExtension;
}

ProgramInterface* OV_CALL OV_Quit(void) {
  core.quit_requested = true;
  if (core.program) core.program->video.quitting = 1;
  return core.program;
}

ov_bool OV_CALL OV_IsQuitting(void) { return core.quit_requested; }
ov_bool OV_CALL OV_HasFeature(const char* word) { return OVI_HasFeature(word); }
