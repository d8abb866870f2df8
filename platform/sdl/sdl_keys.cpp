/*
 * Translates SDL scancodes into the engine's key codes, and key codes into control characters.
 * Scancodes in the letter, digit, function-key and keypad-digit runs map by their offset from the
 * first scancode of the run. Every other key is looked up in a fixed table of scancode and code
 * pairs, and a scancode found in neither gives 0.
 */
#include "platform/sdl/sdl_keys.h"

#include "orvel/ov_constants.h"

namespace {

// One table entry. Several scancodes may share a code, such as both Shift keys, or Return and
// keypad Enter.
struct KeyRow {
  SDL_Scancode scancode;
  int code;
};

// The keys outside the letter, digit, function-key and keypad-digit runs.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, OV_KEY_RETURN},         {SDL_SCANCODE_KP_ENTER, OV_KEY_RETURN},
    {SDL_SCANCODE_ESCAPE, OV_KEY_ESCAPE},         {SDL_SCANCODE_BACKSPACE, OV_KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, OV_KEY_TAB},               {SDL_SCANCODE_SPACE, OV_KEY_SPACE},
    {SDL_SCANCODE_LSHIFT, OV_KEY_SHIFT},          {SDL_SCANCODE_RSHIFT, OV_KEY_SHIFT},
    {SDL_SCANCODE_LCTRL, OV_KEY_CONTROL},         {SDL_SCANCODE_RCTRL, OV_KEY_CONTROL},
    {SDL_SCANCODE_LALT, OV_KEY_ALT},              {SDL_SCANCODE_RALT, OV_KEY_ALT},
    {SDL_SCANCODE_PAUSE, OV_KEY_PAUSE},           {SDL_SCANCODE_CAPSLOCK, OV_KEY_CAPS_LOCK},
    {SDL_SCANCODE_PAGEUP, OV_KEY_PAGEUP},         {SDL_SCANCODE_PAGEDOWN, OV_KEY_PAGEDOWN},
    {SDL_SCANCODE_END, OV_KEY_END},               {SDL_SCANCODE_HOME, OV_KEY_HOME},
    {SDL_SCANCODE_LEFT, OV_KEY_LEFT},             {SDL_SCANCODE_UP, OV_KEY_UP},
    {SDL_SCANCODE_RIGHT, OV_KEY_RIGHT},           {SDL_SCANCODE_DOWN, OV_KEY_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, 44},               {SDL_SCANCODE_INSERT, OV_KEY_INSERT},
    {SDL_SCANCODE_DELETE, OV_KEY_DELETE},         {SDL_SCANCODE_HELP, OV_KEY_HELP},
    {SDL_SCANCODE_LGUI, OV_KEY_LEFT_WINDOWS},     {SDL_SCANCODE_RGUI, OV_KEY_RIGHT_WINDOWS},
    {SDL_SCANCODE_APPLICATION, OV_KEY_APPLICATIONS}, {SDL_SCANCODE_KP_MULTIPLY, OV_KEY_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, OV_KEY_ADD},           {SDL_SCANCODE_KP_MINUS, OV_KEY_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, OV_KEY_DECIMAL},     {SDL_SCANCODE_KP_DIVIDE, OV_KEY_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, OV_KEY_NUM_LOCK}, {SDL_SCANCODE_SCROLLLOCK, OV_KEY_SCROLL_LOCK},
    // The punctuation keys' "OEM" codes.
    {SDL_SCANCODE_SEMICOLON, 0xBA},  {SDL_SCANCODE_EQUALS, 0xBB},     {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},      {SDL_SCANCODE_PERIOD, 0xBE},     {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

}  // namespace

// Each run relies on SDL numbering its scancodes consecutively and on the engine's codes following
// in the same order. For example, SDL_SCANCODE_C lies two after SDL_SCANCODE_A, so it gives
// OV_KEY_A + 2.
int OVI_KeyCodeOfScancode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return OV_KEY_A + (scancode - SDL_SCANCODE_A);
  // SDL's digit row runs 1..9, 0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return OV_KEY_1 + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return OV_KEY_0;
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return OV_KEY_F1 + (scancode - SDL_SCANCODE_F1);
  // F13 to F24 continue directly after OV_KEY_F12, so F13 gives OV_KEY_F12 + 1 and F24 gives
  // OV_KEY_F12 + 12.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return OV_KEY_F12 + 1 + (scancode - SDL_SCANCODE_F13);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return OV_KEY_NUMPAD1 + (scancode - SDL_SCANCODE_KP_1);
  if (scancode == SDL_SCANCODE_KP_0) return OV_KEY_NUMPAD0;
  // A linear search over the table for the keys outside the runs; a scancode in no run and no row
  // falls through to 0.
  for (const KeyRow& row : kKeys)
    if (row.scancode == scancode) return row.code;
  return 0;
}

// Only Return, Backspace, Tab and Escape yield a character, their ASCII control values 13, 8, 9
// and 27; every other code gives 0.
int OVI_ControlCharacterOfKey(int code) {
  switch (code) {
    case OV_KEY_RETURN: return 13;
    case OV_KEY_BACKSPACE: return 8;
    case OV_KEY_TAB: return 9;
    case OV_KEY_ESCAPE: return 27;
    default: return 0;
  }
}
