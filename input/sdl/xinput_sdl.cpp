/*
 * Reads SDL game controllers into XInput's pad record and serves them through the three provider
 * functions. The slot table and the started flag are module state shared by those functions.
 * GetState for pad 0 refreshes the table: it starts the subsystem, updates the controllers, closes
 * detached ones and opens new ones. Because the poll asks for pads 0..3 in order, the table is
 * refreshed once per frame. Each slot keeps its last record and a packet counter, so the packet
 * number moves only when the state changes. SetState rumbles for 250 ms, and Enable does nothing.
 */
#include "input/sdl/xinput_sdl.h"

#include <SDL.h>
#include <string.h>

namespace {

// One row per XInput button bit; OVI_XInputPadOfController ORs the mask in when SDL reports the
// button down.
struct ButtonRow {
  SDL_GameControllerButton button;
  uint16_t mask;  // XInput's bit
};
const ButtonRow kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010},         {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_A, 0x1000},             {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000},             {SDL_CONTROLLER_BUTTON_Y, 0x8000},
};

// A slot is free while controller is null. id is SDL's instance id, used to tell whether a device
// is already open.
struct Slot {
  SDL_GameController* controller;
  SDL_JoystickID id;
  XInputGamepad last;
  uint32_t packet;
};
Slot slots[XINPUT_PADS];
// Set only after the subsystem starts; after a failed start, every refresh tries again.
bool started = false;

// SDL's trigger runs 0..32767; XInput's 0..255.
uint8_t Trigger(Sint16 value) { return static_cast<uint8_t>(value <= 0 ? 0 : (value * 255 + 16383) / 32767); }
// SDL's stick y grows downwards; XInput's upwards.
int16_t Upwards(Sint16 value) { return static_cast<int16_t>(value == -32768 ? 32767 : -value); }

// A slot counts only if its controller is open and SDL still reports it attached.
bool Attached(const Slot& slot) { return slot.controller && SDL_GameControllerGetAttached(slot.controller); }

// Closes controllers that went away and gives new ones the first free slots, in SDL's order.
void Refresh() {
  if (!started) {
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started) return;
  }
  // Brings the open controllers' states up to date before they are read.
  SDL_GameControllerUpdate();
  for (Slot& slot : slots)
    if (slot.controller && !Attached(slot)) {
      SDL_GameControllerClose(slot.controller);
      // Resetting to Slot{} nulls the controller, which frees the slot for the next new device.
      slot = Slot{};
    }
  // Device indices are checked against the open instance ids, so a controller already in a slot is
  // not opened a second time.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool known = false;
    for (const Slot& slot : slots) known |= slot.controller && slot.id == id;
    if (known) continue;
    // When all slots are taken, the device stays unopened and is tried again on the next refresh.
    for (Slot& slot : slots) {
      if (slot.controller) continue;
      slot.controller = SDL_GameControllerOpen(i);
      slot.id = id;
      // Starting from 0 makes the first GetState raise the counter to 1, which marks the pad
      // connected.
      slot.packet = 0;
      break;
    }
  }
}

uint32_t GetState(uint32_t pad, XInputState* state) {
  if (pad == 0) Refresh();  // once per poll of the four pads
  if (pad >= XINPUT_PADS || !Attached(slots[pad])) return XINPUT_DEVICE_NOT_CONNECTED;
  Slot& slot = slots[pad];
  XInputGamepad now = OVI_XInputPadOfController(slot.controller);
  // The packet number changes with the state, as XInput's does; never 0 while connected.
  if (slot.packet == 0 || memcmp(&now, &slot.last, sizeof now) != 0) ++slot.packet;
  slot.last = now;
  state->packet_number = slot.packet;
  state->gamepad = now;
  return XINPUT_SUCCESS;
}

uint32_t SetState(uint32_t pad, XInputVibration* vibration) {
  if (pad >= XINPUT_PADS || !Attached(slots[pad])) return XINPUT_DEVICE_NOT_CONNECTED;
  // Until the next call; the poll sends the motors every frame.
  SDL_GameControllerRumble(slots[pad].controller, vibration->left_motor_speed, vibration->right_motor_speed, 250);
  return XINPUT_SUCCESS;
}

// Does nothing, so SetActive has no effect on SDL controllers.
void Enable(int) {}

// Fields in XInputProvider order (get_state, set_state, enable); all three are non-null, so
// IsSupported holds for this provider.
const XInputProvider provider = {GetState, SetState, Enable};

}  // namespace

const XInputProvider* OVI_SdlXInputProvider() { return &provider; }

// Buttons start at 0 and gain a bit per pressed row. Triggers are scaled to 0..255 and stick y is
// flipped; x passes through as is.
XInputGamepad OVI_XInputPadOfController(SDL_GameController* controller) {
  XInputGamepad pad = {};
  for (const ButtonRow& row : kButtons)
    if (SDL_GameControllerGetButton(controller, row.button)) pad.buttons |= row.mask;
  pad.left_trigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  pad.right_trigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  pad.thumb_left_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  pad.thumb_left_y = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
  pad.thumb_right_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
  pad.thumb_right_y = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
  return pad;
}
