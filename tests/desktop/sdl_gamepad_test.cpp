// Game controllers through SDL2 as the gamepad poll reads them: a virtual SDL game controller
// (no hardware, no display) whose buttons, triggers and sticks are set one by one, read through
// the SDL XInput provider into XInput's pad record, and through the poll into key codes and
// events exactly as an XInput pad of the Win32 edge gives them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "input/input_xinput.h"
#include "input/sdl/xinput_sdl.h"
#include "tests/support/engine_states.h"

namespace {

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
