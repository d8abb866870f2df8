// SDL's keyboard scancodes as the engine's key codes: the Windows virtual-key code the Win32 edge
// receives for the same key on a US layout (both Shift keys are 16, both Ctrl 17, both Alt 18,
// the keypad's Enter is Return).
#pragma once

#include <SDL_scancode.h>

// 0 for a key the Win32 edge has no code for.
int OVI_KeyCodeOfScancode(SDL_Scancode scancode);
// The character Windows adds for a key that SDL's text input leaves out (Return 13, Backspace 8,
// Tab 9, Escape 27); 0 for other keys.
int OVI_ControlCharacterOfKey(int code);
