// Filling the service table: every subsystem sets its own slots, the placeholders stand in for
// the subsystems not built yet, so no slot stays null.
#include "core/service_table.h"

#include <string.h>

#include "filesystem/file_api.h"
#include "platform/platform_slots.h"
#include "render/render_slots.h"
#include "resources/bitmaps.h"

void OVI_FillServiceTable() {
  EngineServices* table = &service_table;
  memset(table, 0, sizeof *table);
  OVI_FillBaseSlots(table);
  OVI_FillPlatformSlots(table);
  OVFS_FillSlots(table);
  OVI_FillRenderSlots(table);
  OVI_FillBitmapSlots(table);
  OVI_FillCoreSlots(table);
  OVI_FillPendingSlots(table);
}
