// The window's host record (platform/ov_window.h), read by the window procedure and the
// extension step of the build's operating system.
#include "platform/ov_window.h"

namespace {
const WindowHost* current_host = nullptr;
}

void OVI_SetWindowHost(const WindowHost* host) { current_host = host; }
const WindowHost* OVI_CurrentWindowHost() { return current_host; }
