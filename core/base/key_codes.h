// Key codes: one numbering 0..2047 for keyboard keys (Windows virtual-key codes), mouse buttons
// and wheel, pointers and gamepads (800 + 64 x pad + control).
#pragma once

enum {
  KEY_CODE_COUNT = 2048,
  KEY_MOUSE_X = 504,
  KEY_MOUSE_Y = 505,
  KEY_MOUSE_WHEEL = 507,
  KEY_MOUSE_BUTTON_LEFT = 510,
  KEY_MOUSE_BUTTON_RIGHT = 511,
  KEY_MOUSE_BUTTON_MIDDLE = 512,
  KEY_GAMEPAD_BASE = 800,
  KEY_GAMEPAD_BLOCK = 64,
  KEY_GAMEPAD_COUNT = 4,
};
