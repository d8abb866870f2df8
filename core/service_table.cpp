// Filling the service table: every subsystem sets its own slots, the placeholders stand in for
// the subsystems not built yet, so no slot stays null.
#include "core/service_table.h"

#include <string.h>

#include "core/subsystems.h"

void OVI_FillServiceTable() {
  EngineServices* table = &service_table;
  memset(table, 0, sizeof *table);
  OVI_FillSubsystemSlots(table);
}
