// The bitmap slots of the service table.
#include "resources/bitmaps.h"

// Points each bitmap slot of the engine service table at the function of the same name, so calls
// made through the table reach this bitmap code.
void OVI_FillBitmapSlots(EngineServices* table) {
  table->OV_GetBitmap = OV_GetBitmap;
  table->OV_GetBitmapEx = OV_GetBitmapEx;
  table->OV_LoadBitmap = OV_LoadBitmap;
  table->OV_ReleaseBitmap = OV_ReleaseBitmap;
  table->OV_SaveBitmap = OV_SaveBitmap;
  table->OV_RefreshBitmap = OV_RefreshBitmap;
  table->OV_ResizeBitmap = OV_ResizeBitmap;
  table->OV_SetBitmapCacheMode = OV_SetBitmapCacheMode;
  table->OV_CreateBitmap = OV_CreateBitmap;
  table->OV_SetBitmapFrame = OV_SetBitmapFrame;
}
