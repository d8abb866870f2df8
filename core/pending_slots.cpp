// Slots whose subsystem is not built yet: each holds a placeholder of the slot's exact type
// (base/slots.h), so a program calling it gets 0, false or null and one log line. When a
// subsystem arrives, its block below moves into that subsystem's own fill function, next to the
// code that implements the slots.
#include "base/slots.h"
#include "core/service_table.h"

void OVI_FillPendingSlots(EngineServices* table) {
  (void)table;  // every slot has its subsystem now
}
