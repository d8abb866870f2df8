// Hot reload in developer runs (developer.xml's hot_reload="false" turns it off): the files each
// bitmap, sequence, font, shader, sound and engine data base was read from are watched off the
// main thread (base/asset_watch.h); at the start of a frame every asset whose files changed is
// read again in place (same record and handle, references and settings kept), the program gets
// OV_EVENT_EXTENSION "ASSET_RELOADED" with the asset's name and kind, and an edit that does not
// load keeps the old asset and is reported once with the reader's message.
#pragma once

#include "base/asset_watch.h"

// The subsystem row's hooks (core/subsystems.cpp).
bool OVI_StartHotReload();               // pre-initialisation, once developer mode is known
void OVI_StopHotReload();                // shutdown
void OVI_ReloadChangedAssets(float);     // the frame's start
