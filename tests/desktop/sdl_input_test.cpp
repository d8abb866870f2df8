// Input of the desktop runtime without a display: SDL's keyboard scancodes as the Windows key
// codes the Win32 edge delivers; game controllers through SDL2 as the gamepad poll reads them: a
// virtual SDL game controller (no hardware) whose buttons, triggers and sticks are set one by
// one, read through the SDL XInput provider into XInput's pad record, and through the poll into
// key codes and events exactly as an XInput pad of the Win32 edge gives them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "input/input_xinput.h"
#include "input/sdl/xinput_sdl.h"
#include "platform/sdl/sdl_keys.h"
#include "tests/support/engine_states.h"

namespace {

// Keys of every kind: the runs (letters, digits, function keys, keypad digits), both keys of a
// modifier pair, the keypad's Enter, and the punctuation keys' OEM codes of a US layout.
TEST(SdlKeys, ScancodesGiveTheWindowsKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    int code;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},          {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},        {SDL_SCANCODE_KP_0, 96},        {SDL_SCANCODE_KP_9, 105},
      {SDL_SCANCODE_LSHIFT, 16},      {SDL_SCANCODE_RSHIFT, 16},      {SDL_SCANCODE_LCTRL, 17},
      {SDL_SCANCODE_RCTRL, 17},       {SDL_SCANCODE_LALT, 18},        {SDL_SCANCODE_RALT, 18},
      {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, 13},    {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_BACKSPACE, 8},    {SDL_SCANCODE_TAB, 9},          {SDL_SCANCODE_SPACE, 32},
      {SDL_SCANCODE_LEFT, 37},        {SDL_SCANCODE_UP, 38},          {SDL_SCANCODE_RIGHT, 39},
      {SDL_SCANCODE_DOWN, 40},        {SDL_SCANCODE_PAGEUP, 33},      {SDL_SCANCODE_DELETE, 46},
      {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_SEMICOLON, 186},
      {SDL_SCANCODE_MINUS, 189},      {SDL_SCANCODE_GRAVE, 192},      {SDL_SCANCODE_APOSTROPHE, 222},
      {SDL_SCANCODE_MUTE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, OVI_KeyCodeOfScancode(c.scancode)) << SDL_GetScancodeName(c.scancode);
  // The characters Windows adds for keys without text: Return, Backspace, Tab, Escape only.
  EXPECT_EQ(13, OVI_ControlCharacterOfKey(13));
  EXPECT_EQ(8, OVI_ControlCharacterOfKey(8));
  EXPECT_EQ(9, OVI_ControlCharacterOfKey(9));
  EXPECT_EQ(27, OVI_ControlCharacterOfKey(27));
  EXPECT_EQ(0, OVI_ControlCharacterOfKey('A'));
}

std::vector<int> pressed;  // codes of the key-pressed events the program received

int OV_CALL KeepEvent(ProgramEvent event) {
  if (event.type == OV_EVENT_KEY_PRESSED) pressed.push_back(event.word[0]);
  return 0;
}

class SdlGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(nullptr, joystick) << SDL_GetError();
    StartEngine();
    EnterRunLoop();
    memset(&program, 0, sizeof program);
    program.event = KeepEvent;
    UseProgram(&program);
    ReleaseAllInputs();
    pressed.clear();
    OVI_SetXInputProvider(OVI_SdlXInputProvider());
    xinput.Initialize(&core);
  }
  void TearDown() override {
    OVI_SetXInputProvider(nullptr);
    StopEngine();
    if (joystick) SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  XInputState Read() {
    XInputState state = {};
    EXPECT_EQ(XINPUT_SUCCESS, OVI_XInputProvider()->get_state(0, &state));
    return state;
  }

  int device = -1;
  SDL_Joystick* joystick = nullptr;
  ProgramInterface program;
  InputImpXInput xinput{OVI_XInputProvider()};
};

TEST_F(SdlGamepad, EachButtonSetsItsXInputBitAndPressesItsCode) {
  struct Case {
    SDL_GameControllerButton button;
    uint16_t bit;
    int control;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, 0x1000, GAMEPAD_BUTTON_A},
      {SDL_CONTROLLER_BUTTON_B, 0x2000, GAMEPAD_BUTTON_B},
      {SDL_CONTROLLER_BUTTON_X, 0x4000, GAMEPAD_BUTTON_X},
      {SDL_CONTROLLER_BUTTON_Y, 0x8000, GAMEPAD_BUTTON_Y},
      {SDL_CONTROLLER_BUTTON_BACK, 0x0020, GAMEPAD_BUTTON_BACK},
      {SDL_CONTROLLER_BUTTON_START, 0x0010, GAMEPAD_BUTTON_START},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040, GAMEPAD_BUTTON_LEFT_THUMB},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080, GAMEPAD_BUTTON_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100, GAMEPAD_BUTTON_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200, GAMEPAD_BUTTON_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001, GAMEPAD_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002, GAMEPAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004, GAMEPAD_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008, GAMEPAD_DPAD_RIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    SDL_JoystickSetVirtualButton(joystick, c.button, SDL_PRESSED);
    XInputState state = Read();
    EXPECT_EQ(c.bit, state.gamepad.buttons);
    EXPECT_NE(0u, state.packet_number);
    pressed.clear();
    xinput.Update();
    OVI_DispatchQueuedEvents();
    EXPECT_EQ(1, key_states[OVI_GamepadCode(0, GAMEPAD_CONNECTED)]);
    EXPECT_EQ(std::vector<int>{OVI_GamepadCode(0, c.control)}, pressed);
    SDL_JoystickSetVirtualButton(joystick, c.button, SDL_RELEASED);
    xinput.Update();
    OVI_DispatchQueuedEvents();
  }
}

TEST_F(SdlGamepad, TriggersAndSticksTakeXInputRangesWithYUp) {
  // SDL takes a trigger's values once it has seen it at rest.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  Read();
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);  // SDL: down
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, -32768);  // SDL: up
  XInputGamepad pad = Read().gamepad;
  EXPECT_EQ(255, pad.left_trigger);
  EXPECT_EQ(0, pad.right_trigger);
  EXPECT_EQ(32767, pad.thumb_left_x);
  EXPECT_EQ(-32767, pad.thumb_left_y);  // XInput: down is negative
  EXPECT_EQ(-32768, pad.thumb_right_x);
  EXPECT_EQ(32767, pad.thumb_right_y);
  // The poll turns them into the engine's values: y down again, as for every XInput pad (each
  // stick pushed into a corner: both of its axes at the diagonal's 0.707).
  xinput.Update();
  OVI_DispatchQueuedEvents();
  EXPECT_FLOAT_EQ(1.0f, OV_GetAnalogValue(OVI_GamepadCode(0, GAMEPAD_LEFT_TRIGGER)));
  EXPECT_GT(OV_GetAnalogValue(OVI_GamepadCode(0, GAMEPAD_LEFT_THUMB_Y)), 0.7f);
  EXPECT_LT(OV_GetAnalogValue(OVI_GamepadCode(0, GAMEPAD_RIGHT_THUMB_Y)), -0.7f);
  EXPECT_GT(OV_GetAnalogValue(OVI_GamepadCode(0, GAMEPAD_LEFT_THUMB_X)), 0.7f);
}

TEST_F(SdlGamepad, TheStateChangesThePacketNumberAndADetachedPadIsNotConnected) {
  uint32_t first = Read().packet_number;
  EXPECT_EQ(first, Read().packet_number);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  EXPECT_NE(first, Read().packet_number);
  XInputState state;
  EXPECT_EQ(XINPUT_DEVICE_NOT_CONNECTED, OVI_XInputProvider()->get_state(1, &state));
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(device);
  EXPECT_EQ(XINPUT_DEVICE_NOT_CONNECTED, OVI_XInputProvider()->get_state(0, &state));
}

}  // namespace
