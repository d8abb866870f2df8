// Key names: "SPACE", "A", "MOUSE_BUTTON_LEFT", "GAMEPAD_2_BUTTON_A" and the rest, to key codes
// and back.
#pragma once

#include <stddef.h>

#include "base/key_codes.h"

// The code of a name, compared exactly (single letters in either case); 0 when nothing matches.
int OVI_KeyCodeOfName(const char* name);
// The first name of a code into out; false (and an empty text) for a code without a name.
bool OVI_KeyNameOfCode(int code, char* out, size_t out_size);
