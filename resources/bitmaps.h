// Bitmap resources: a fixed table of 2048 records found by name, loaded from image files (or
// over HTTP), kept as pixels and/or a texture by their cache mode, reference counted and
// hibernated at zero; render targets made on request; textures made on the main thread, with a
// queue for bitmaps that other threads ask for.
#pragma once

#include "base/asset_watch.h"
#include "orvel/orvel.h"

enum {
  BITMAP_SLOTS = OV_MAX_BITMAPS,
  BITMAP_REFERENCE_CAP = OV_MAX_REFERENCE_COUNT,
  CACHE_NOTHING = OV_CACHE_NOTHING,
  CACHE_PIXELS = OV_CACHE_PIXELS,
  CACHE_TEXTURE = OV_CACHE_TEXTURE,
  CACHE_FIND_ONLY = OV_CACHE_FIND_ONLY,
};

// Fills the bitmap slots of the service table (97-106).
void OVI_FillBitmapSlots(EngineServices* table);

Bitmap* OV_CALL OV_GetBitmap(const char* name);
Bitmap* OV_CALL OV_GetBitmapEx(const char* name, int cache_mode);
Bitmap* OV_CALL OV_LoadBitmap(const char* name, int cache_mode);
void OV_CALL OV_ReleaseBitmap(Bitmap* bitmap);
ov_bool OV_CALL OV_SaveBitmap(Bitmap* bitmap, const char* path, int quality);
void OV_CALL OV_RefreshBitmap(Bitmap* bitmap);
void OV_CALL OV_ResizeBitmap(Bitmap* bitmap, int width, int height);
void OV_CALL OV_SetBitmapCacheMode(Bitmap* bitmap, int cache_mode);
Bitmap* OV_CALL OV_CreateBitmap(const char* name, int width, int height, int type);
// Shows one frame of a sequence (bitmap_sequences.cpp): the index, negative as 0, modulo the frame
// count. Nothing for a bitmap without frames.
void OV_CALL OV_SetBitmapFrame(Bitmap* bitmap, int frame_index);

// The frame's resource step: queued texture releases, then queued uploads (main thread).
void OVI_ProcessResourceQueue();
// Before the renderer goes: every texture dropped (pixels stay). After it is back: every live
// bitmap restored, render targets re-created and announced to the program (event 15).
void OVI_DropBitmapTextures();
void OVI_RestoreBitmaps();
// Sends event 15 for every live render target (the dispatch of event 12, after a new screen size).
void OVI_AnnounceRenderTargets();
// Event 15 for one render target: its contents are gone and the program draws it again.
void OVI_AnnounceRenderTarget(Bitmap* bitmap);
// "Cache"/"ReloadBitmaps": every counted bitmap loaded again.
void OVI_ReloadBitmaps();
// Reads a loaded bitmap (or sequence) again from its files after they changed (hot reload): the
// new file is decoded into a trial record and, when it loads, its data replaces the record's own
// (texture uploaded again); otherwise the bitmap stays as it was.
HotReloadResult OVI_HotReloadBitmap(Bitmap* bitmap, const char* name);
// The sums the memory estimates and the resource listing show.
struct BitmapUsage {
  double system, gpu, image;
  int used;
};
BitmapUsage OVI_BitmapUsage();
void OVI_ListBitmaps();
// Back to an empty table (engine state reset; the records' memory is freed).
void OVI_ResetBitmaps();
int OVI_BitmapSlotsUsed();
Bitmap* OVI_BitmapSlot(int index);
