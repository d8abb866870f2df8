// Key codes: one numbering 0..2047 for keyboard keys (Windows virtual-key codes), mouse buttons
// and wheel, pointers and gamepads (800 + 64 x pad + control).
#pragma once

#include "orvel/ov_constants.h"

enum {
  KEY_CODE_COUNT = OV_KEY_CODE_COUNT,
  KEY_MOUSE_X = OV_KEY_MOUSE_X,
  KEY_MOUSE_Y = OV_KEY_MOUSE_Y,
  KEY_MOUSE_WHEEL = OV_KEY_MOUSE_WHEEL,
  KEY_MOUSE_BUTTON_LEFT = OV_KEY_MOUSE_BUTTON_LEFT,
  KEY_MOUSE_BUTTON_RIGHT = OV_KEY_MOUSE_BUTTON_RIGHT,
  KEY_MOUSE_BUTTON_MIDDLE = OV_KEY_MOUSE_BUTTON_MIDDLE,
  KEY_GAMEPAD_BASE = OV_KEY_GAMEPAD_BASE,
  KEY_GAMEPAD_BLOCK = OV_KEY_GAMEPAD_STRIDE,
  KEY_GAMEPAD_COUNT = OV_MAX_GAMEPADS,
};
