// Window messages turned into engine events and key states. The window procedure hands every
// message here first (through the window host record, core/window_host.cpp) and then does what the
// answer asks; the translation itself has no Win32 calls, so the native build tests it.
#pragma once

#include <stdint.h>

#include "platform/ov_window.h"

WindowAnswer OVI_TranslateWindowMessage(unsigned message, uintptr_t wparam, intptr_t lparam);

// A file dropped on the window: the "FILE_DRAGGED" extension event with the name ('/'
// separators) and the drop point.
void OVI_FileDropped(const char* name, int x, int y);

// Window client coordinates to program coordinates: the frame-buffer scale, then autoscaling.
void OVI_WindowToProgram(int x, int y, int* program_x, int* program_y);
