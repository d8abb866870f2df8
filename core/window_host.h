// The record through which the window reaches the engine (platform/ov_window.h).
#pragma once

struct WindowHost;

// The engine's one host record: the message translation (core/window_messages.h) and the file
// system's path conversions. Set at every state reset, before any window opens.
const WindowHost* OVI_EngineWindowHost();
