/*
 * Publishes one static record that hands the window the engine's message translation, file-drop
 * handling and file-system path conversions.
 */
#include "core/window_host.h"

#include "core/window_messages.h"
#include "filesystem/paths.h"
#include "platform/ov_window.h"

namespace {

bool Resolve(const char* name, char* out, size_t out_size) { return OVFS_Resolve(name, out, out_size); }

const WindowHost host = {OVI_TranslateWindowMessage, OVI_FileDropped, OVFS_Virtualise, Resolve, OVFS_SetBaseFolder};

}  // namespace

const WindowHost* OVI_EngineWindowHost() { return &host; }
