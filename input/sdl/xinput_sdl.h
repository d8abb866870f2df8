// Game controllers through SDL2's game-controller API, handed to the gamepad poll as an XInput
// provider: up to four controllers in the order they were connected, each read into XInput's pad
// record (its buttons, 0..255 triggers, thumbsticks with y up) and its motors set by rumble.
#pragma once

#include <SDL_gamecontroller.h>

#include "input/input_xinput.h"

// The provider the desktop runtime installs (OVI_SetXInputProvider) in place of the stand-in.
const XInputProvider* OVI_SdlXInputProvider();
// One controller's state as XInput's pad record.
XInputGamepad OVI_XInputPadOfController(SDL_GameController* controller);
