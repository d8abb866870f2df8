// Slots whose subsystem is not built yet: each holds a placeholder of the slot's exact type
// (core/base/slots.h), so a program calling it gets 0, false or null and one log line. When a
// subsystem arrives, its block below moves into that subsystem's own fill function, next to the
// code that implements the slots.
#include "core/base/slots.h"
#include "core/service_table.h"

void OVI_FillPendingSlots(EngineServices* table) {
  // Fonts and text (19-23, 125-127, 132, 138-140).
  PLACEHOLDER(table, OV_GetFont);
  PLACEHOLDER(table, OV_LoadFont);
  PLACEHOLDER(table, OV_RecreateFontAtlas);
  PLACEHOLDER(table, OV_ReleaseFont);
  PLACEHOLDER(table, OV_SaveFont);
  PLACEHOLDER(table, OV_SetTextFlags);
  PLACEHOLDER(table, OV_SetTextWrapWidth);
  PLACEHOLDER(table, OV_SetTextScale);
  PLACEHOLDER(table, OV_DrawText);
  PLACEHOLDER(table, OV_GetTextSize);
  PLACEHOLDER(table, OV_GetTextWidth);
  PLACEHOLDER(table, OV_GetTextHeight);

  // Bitmap frames (106): frame sequences come with the texture atlases.
  PLACEHOLDER(table, OV_SetBitmapFrame);
}
