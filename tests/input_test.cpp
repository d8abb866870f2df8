// Input implementations: the XInput gamepad poll against a stand-in library, the entry points the
// core drives them through, and the pointer codes of input events.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "input/input.h"
#include "input/input_xinput.h"
#include "tests/support/engine_states.h"

namespace {

// Key codes as the program sees them: 800 + 64 per pad + the control's offset.
int PadCode(int pad, int offset) { return 800 + 64 * pad + offset; }

// The stand-in XInput library: four scripted pads and a record of what the engine sent.
struct FakeXInput {
  // Scripted state per pad, indexed 0 to XINPUT_PADS - 1; FakeGetState copies it out only while
  // that pad's result is XINPUT_SUCCESS.
  XInputState state[XINPUT_PADS];
  // One return code per pad, shared by FakeGetState and FakeSetState; SetUp sets every entry to
  // XINPUT_DEVICE_NOT_CONNECTED, so a pad answers only after Connect.
  uint32_t result[XINPUT_PADS];
  // Every vibration call in call order, as the pad number and a copy of the speeds, so tests can
  // check which pads got which speeds.
  std::vector<std::pair<uint32_t, XInputVibration>> sent;
  // Each argument passed to the enable function, appended per call; tests compare the whole
  // sequence, e.g. {1, 0, 1, 0} after Initialize, SetActive(false), SetActive(true) and Shutdown.
  std::vector<int> enabled;
} fake;

// The pad number indexes both arrays directly and the return code is passed through unchanged, so
// the engine sees exactly the scripted result.
uint32_t XINPUT_CALL FakeGetState(uint32_t pad, XInputState* state) {
  if (fake.result[pad] == XINPUT_SUCCESS) {
    *state = fake.state[pad];
  } else {
    // What a failing call leaves behind must not count: every button, trigger and stick at full.
    memset(state, 0xff, sizeof *state);
    // Bytes of 0xff make every int16 axis read -1, so the X axes are raised to full positive tilt;
    // any use of failed data then shows up as large values in the tests.
    state->gamepad.thumb_left_x = state->gamepad.thumb_right_x = 32767;
  }
  return fake.result[pad];
}
// Records the call before returning the pad's result, so calls to failing pads still land in sent;
// an empty sent therefore means the engine made no call at all.
uint32_t XINPUT_CALL FakeSetState(uint32_t pad, XInputVibration* vibration) {
  fake.sent.push_back({pad, *vibration});
  return fake.result[pad];
}
void XINPUT_CALL FakeEnable(int enable) { fake.enabled.push_back(enable); }

// Order is get state, set state, enable; the fixture installs it through OVI_SetXInputProvider.
const XInputProvider fake_provider = {FakeGetState, FakeSetState, FakeEnable};

// Only type and word[0] are compared; for pad key events word[0] carries the key code that PadCode
// gives.
struct Event {
  int type, code;
  bool operator==(const Event& other) const { return type == other.type && code == other.code; }
};
// Lets gtest print events readably when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& event) {
  return out << "{" << event.type << ", " << event.code << "}";
}
// Filled by ProgramEventCallback during dispatch; Poll clears it before each frame.
std::vector<Event> events;  // what the program received

// Installed as program.event in SetUp; returns 0 for every event.
int OV_CALL ProgramEventCallback(ProgramEvent event) {
  events.push_back({event.type, event.word[0]});
  return 0;
}

std::vector<std::pair<int, std::string>> log_lines;
// Keeps every line with its level so later checks can count them.
void CaptureLog(int level, const char* line) { log_lines.push_back({level, line}); }
int Logged(int level, const std::string& text) {
  int count = 0;
  for (const auto& line : log_lines) count += line.first == level && line.second.find(text) != std::string::npos;
  return count;
}

// Zeroed in every SetUp, with only the event callback filled in.
ProgramInterface program;

class Input : public testing::Test {
 protected:
  InputImpXInput xinput{OVI_XInputProvider()};

  // Order matters: the log sink comes first so start-up lines are captured, the program is
  // installed before inputs are released, and fake is reset with all pads disconnected before the
  // provider is set and Initialize runs.
  void SetUp() override {
    log_lines.clear();
    OVI_SetLogSink(CaptureLog);
    StartEngine();
    EnterRunLoop();  // events are queued, as in a running frame
    memset(&program, 0, sizeof program);
    program.event = ProgramEventCallback;
    UseProgram(&program);
    ReleaseAllInputs();
    fake = FakeXInput();
    for (uint32_t& result : fake.result) result = XINPUT_DEVICE_NOT_CONNECTED;
    events.clear();
    OVI_SetXInputProvider(&fake_provider);
    // The first enable call, recorded as 1, comes from here.
    xinput.Initialize(&core);
  }
  // Implementations are shut down while the provider is still installed, so their last enable call
  // reaches fake before the provider is cleared.
  void TearDown() override {
    OVI_ShutdownInputImplementations();
    OVI_SetXInputProvider(nullptr);
    StopEngine();
    OVI_SetLogSink(nullptr);
  }

  static XInputGamepad& Connect(int pad) {
    fake.result[pad] = XINPUT_SUCCESS;
    ++fake.state[pad].packet_number;
    return fake.state[pad].gamepad;
  }
  // One frame's poll with the events it queued handed out; returns them.
  std::vector<Event> Poll() {
    events.clear();
    xinput.Update();
    OVI_DispatchQueuedEvents();
    return events;
  }
};

TEST_F(Input, XInputNamesItselfAndAnswersNoExtensionFunction) {
  EXPECT_TRUE(xinput.IsSupported());
  EXPECT_STREQ(xinput.GetName(), "XInput");
  EXPECT_EQ(xinput.CallExtensionFunction("anything", "1"), nullptr);
  EXPECT_EQ(xinput.GetContext(), &core);
  // Initialize in SetUp already sent one enable(1).
  EXPECT_EQ(fake.enabled, std::vector<int>{1});
  xinput.SetActive(false);
  xinput.SetActive(true);
  xinput.Shutdown();
  // SetActive(false) sends 0, SetActive(true) sends 1 and Shutdown sends 0.
  EXPECT_EQ(fake.enabled, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(Input, EachButtonBitPressesAndReleasesItsCode) {
  struct Case {
    uint16_t bit;
    int offset;
  } cases[] = {
      {0x0001, 10}, {0x0002, 11}, {0x0004, 12}, {0x0008, 13}, {0x0010, 20}, {0x0020, 21}, {0x0040, 22},
      {0x0080, 23}, {0x0100, 24}, {0x0200, 25}, {0x1000, 26}, {0x2000, 27}, {0x4000, 28}, {0x8000, 29},
  };
  const int pad = 1;
  XInputGamepad& gamepad = Connect(pad);
  // A newly connected pad with nothing held gives no event.
  EXPECT_TRUE(Poll().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    int code = PadCode(pad, c.offset);
    gamepad.buttons = c.bit;
    events.clear();
    xinput.Update();
    EXPECT_EQ(key_states[code], 0);  // the state changes when the event is handled
    OVI_DispatchQueuedEvents();
    EXPECT_EQ(events, (std::vector<Event>{{OV_EVENT_KEY_PRESSED, code}}));
    // In these tests a pressed key reads 3 and a released one 0.
    EXPECT_EQ(key_states[code], 3);
    for (int other = 1; other < 64; ++other) {
      if (other == c.offset) continue;
      EXPECT_EQ(key_states[PadCode(pad, other)], 0) << other;
    }
    EXPECT_TRUE(Poll().empty());  // held: no further event
    gamepad.buttons = 0;
    EXPECT_EQ(Poll(), (std::vector<Event>{{OV_EVENT_KEY_RELEASED, code}}));
    EXPECT_EQ(key_states[code], 0);
  }
  // The bits without a control give nothing.
  gamepad.buttons = 0x0400 | 0x0800;
  EXPECT_TRUE(Poll().empty());
}

// Value is raw / 255. Trace: 64 / 255 = 0.251 is above 0.2 and presses, 60 / 255 = 0.235 stays
// held, 50 / 255 = 0.196 releases.
TEST_F(Input, TriggersReadZeroToOneAndPressAboveOneFifth) {
  struct Case {
    uint8_t XInputGamepad::*trigger;
    int offset;
  } cases[] = {{&XInputGamepad::left_trigger, 1}, {&XInputGamepad::right_trigger, 2}};
  const int pad = 0;
  XInputGamepad& gamepad = Connect(pad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    int code = PadCode(pad, c.offset);
    gamepad.*c.trigger = 64;  // about 0.25
    EXPECT_EQ(Poll(), (std::vector<Event>{{OV_EVENT_KEY_PRESSED, code}}));
    EXPECT_NEAR(analog_values[code], 0.25f, 0.002f);
    gamepad.*c.trigger = 60;  // still above 0.2: no new event
    EXPECT_TRUE(Poll().empty());
    gamepad.*c.trigger = 50;  // below 0.2
    EXPECT_EQ(Poll(), (std::vector<Event>{{OV_EVENT_KEY_RELEASED, code}}));
    // After the release the analog value still follows the raw trigger.
    EXPECT_NEAR(analog_values[code], 50 / 255.0f, 1e-6f);
    EXPECT_TRUE(Poll().empty());
    gamepad.*c.trigger = 255;
    Poll();
    EXPECT_FLOAT_EQ(analog_values[code], 1.0f);
    gamepad.*c.trigger = 0;
    Poll();
    EXPECT_EQ(analog_values[code], 0.0f);
  }
}

// The expected values fit a radial dead zone of 0.2 that is rescaled and clamped to length 1:
// 19661 / 32767 = 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and 15729 gives 0.48 and then 0.35. Y is
// negated.
TEST_F(Input, ThumbSticksCutTheDeadZoneAndPointYDown) {
  const float diagonal = sqrtf(0.5f);
  struct Case {
    int16_t raw_x, raw_y;
    float x, y;
  } cases[] = {
      {3277, 0, 0.0f, 0.0f},                   // 10 % tilt
      {0, -3277, 0.0f, 0.0f},                  //
      {2317, 2317, 0.0f, 0.0f},                // 10 % on the diagonal
      {19661, 0, 0.5f, 0.0f},                  // 60 % right
      {-19661, 0, -0.5f, 0.0f},                // 60 % left
      {0, 19661, 0.0f, -0.5f},                 // 60 % up reads negative
      {0, -19661, 0.0f, 0.5f},                 // 60 % down reads positive
      {15729, 0, 0.35f, 0.0f},                 // 48 %: not beyond 0.4, not pressed
      {-32768, 0, -1.0f, 0.0f},                // full tilt
      {0, 32767, 0.0f, -1.0f},                 //
      {32767, 32767, diagonal, -diagonal},     // beyond full tilt on the diagonal: length 1
      {-23170, -23170, -diagonal, diagonal},   // full tilt on the diagonal
  };
  struct Stick {
    int16_t XInputGamepad::*x;
    int16_t XInputGamepad::*y;
    int offset;
  } sticks[] = {{&XInputGamepad::thumb_left_x, &XInputGamepad::thumb_left_y, 4},
                {&XInputGamepad::thumb_right_x, &XInputGamepad::thumb_right_y, 6}};
  const int pad = 3;
  XInputGamepad& gamepad = Connect(pad);
  for (const Stick& stick : sticks) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << stick.offset << ": " << c.raw_x << ", " << c.raw_y);
      // Each stick takes two adjacent codes: offsets 4 and 5 for the left stick, 6 and 7 for the
      // right.
      int x_code = PadCode(pad, stick.offset), y_code = x_code + 1;
      gamepad.*stick.x = c.raw_x;
      gamepad.*stick.y = c.raw_y;
      std::vector<Event> got = Poll();
      EXPECT_NEAR(analog_values[x_code], c.x, 1e-4f);
      EXPECT_NEAR(analog_values[y_code], c.y, 1e-4f);
      std::vector<Event> expected;
      // Presses are per axis on the absolute value, so both directions of an axis press the same
      // code.
      if (fabsf(c.x) > 0.4f) expected.push_back({OV_EVENT_KEY_PRESSED, x_code});
      if (fabsf(c.y) > 0.4f) expected.push_back({OV_EVENT_KEY_PRESSED, y_code});
      EXPECT_EQ(got, expected);
      gamepad.*stick.x = gamepad.*stick.y = 0;  // back to the centre releases what was pressed
      std::vector<Event> released = Poll();
      // Only counts are compared; a diagonal releases two codes in an order this test leaves open.
      EXPECT_EQ(released.size(), expected.size());
      for (const Event& event : released) EXPECT_EQ(event.type, OV_EVENT_KEY_RELEASED);
      EXPECT_EQ(key_states[x_code] | key_states[y_code], 0);
    }
  }
}

TEST_F(Input, ConnectedCodeFollowsThePadAndDisconnectingKeepsTheOtherStates) {
  const int pad = 2;
  // Offset 0 is rewritten on every poll even with no pad connected, which the value 7 detects.
  for (int i = 0; i < XINPUT_PADS; ++i) key_states[PadCode(i, 0)] = 7;  // overwritten by every poll
  Poll();
  for (int i = 0; i < XINPUT_PADS; ++i) EXPECT_EQ(key_states[PadCode(i, 0)], 0) << i;
  XInputGamepad& gamepad = Connect(pad);
  gamepad.buttons = 0x1000;
  gamepad.left_trigger = 255;
  // The button and the trigger each press once; the connected flag adds no event.
  EXPECT_EQ(Poll().size(), 2u);
  for (int i = 0; i < XINPUT_PADS; ++i) EXPECT_EQ(key_states[PadCode(i, 0)], i == pad ? 1 : 0) << i;
  EXPECT_EQ(xinput.GetPad(pad).result, static_cast<uint32_t>(XINPUT_SUCCESS));

  fake.result[pad] = XINPUT_DEVICE_NOT_CONNECTED;
  gamepad.buttons = 0;
  // Disconnecting queues no release events.
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(key_states[PadCode(pad, 0)], 0);
  // The button at offset 26 and the trigger keep their last state and value although buttons was
  // set to 0; only the connected flag drops.
  EXPECT_EQ(key_states[PadCode(pad, 26)], 3);
  EXPECT_EQ(key_states[PadCode(pad, 1)], 3);
  EXPECT_EQ(analog_values[PadCode(pad, 1)], 1.0f);
  EXPECT_EQ(xinput.GetPad(pad).result, static_cast<uint32_t>(XINPUT_DEVICE_NOT_CONNECTED));
}

// Pad 0 is set to everything at maximum, so any reading would show; 87 is a failure code other
// than not connected, and success with packet 0 also counts as no pad.
TEST_F(Input, FailingAndPacketZeroPadsGiveNoEventsAndNoVibration) {
  struct Case {
    const char* name;
    uint32_t result;
    uint32_t packet_number;
  } cases[] = {{"not connected", XINPUT_DEVICE_NOT_CONNECTED, 5}, {"other failure", 87, 5}, {"packet 0", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeXInput();
    memset(analog_values, 0, sizeof analog_values);
    XInputGamepad& gamepad = fake.state[0].gamepad;
    gamepad.buttons = 0xffff;
    gamepad.left_trigger = gamepad.right_trigger = 255;
    gamepad.thumb_left_x = gamepad.thumb_right_y = 32767;
    fake.state[0].packet_number = c.packet_number;
    for (uint32_t& result : fake.result) result = c.result;
    // Nonzero motor values at offsets 40 and 41 would cause a vibration call if the pad were
    // treated as connected.
    analog_values[PadCode(0, 40)] = analog_values[PadCode(0, 41)] = 1.0f;
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(fake.sent.empty());
    // Offsets 0 to 39 cover the connected flag, buttons, triggers and sticks; every one stays
    // zero.
    for (int offset = 0; offset < 40; ++offset) {
      EXPECT_EQ(key_states[PadCode(0, offset)], 0) << offset;
      EXPECT_EQ(analog_values[PadCode(0, offset)], 0.0f) << offset;
    }
  }
}

// Speeds are the value clamped to 0..1 times 65535, with NaN giving 0: 0.5 gives 32767 within a
// tolerance of 1, while -0.5 and 2.0 clamp to 0 and 65535.
TEST_F(Input, MotorSpeedsAreClampedAndSentToConnectedPads) {
  struct Case {
    float left, right;
    int left_speed, right_speed;
  } cases[] = {{0.0f, 0.0f, 0, 0}, {1.0f, 0.0f, 65535, 0}, {0.0f, 1.0f, 0, 65535},
               {-0.5f, 2.0f, 0, 65535}, {0.5f, 0.5f, 32767, 32767}, {NAN, 1.5f, 0, 65535}};
  Connect(0);
  Connect(3);
  fake.result[1] = 87;  // a failing pad between them
  fake.result[2] = XINPUT_SUCCESS;  // packet number 0: not connected
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
    fake.sent.clear();
    // Every pad gets the same request, but only pads 0 and 3 may be sent it.
    for (int pad = 0; pad < XINPUT_PADS; ++pad) {
      analog_values[PadCode(pad, 40)] = c.left;
      analog_values[PadCode(pad, 41)] = c.right;
    }
    Poll();
    // ASSERT stops this case, since the loop below indexes sent by position.
    ASSERT_EQ(fake.sent.size(), 2u);
    for (size_t i = 0; i < fake.sent.size(); ++i) {
      uint32_t pad = fake.sent[i].first;
      EXPECT_EQ(pad, i == 0 ? 0u : 3u);
      EXPECT_NEAR(fake.sent[i].second.left_motor_speed, c.left_speed, 1);
      EXPECT_NEAR(fake.sent[i].second.right_motor_speed, c.right_speed, 1);
      // The engine keeps the last speeds it sent per pad.
      EXPECT_EQ(xinput.GetPad(static_cast<int>(pad)).vibration.left_motor_speed, fake.sent[i].second.left_motor_speed);
    }
  }
}

TEST_F(Input, InitializeForgetsThePadsAndPreviousStateTrailsByOnePoll) {
  XInputGamepad& gamepad = Connect(1);
  gamepad.buttons = 0x0001;
  Poll();
  uint32_t first = fake.state[1].packet_number;
  gamepad.buttons = 0x0002;
  // A new packet number separates the two states, so previous can be matched by packet as well as
  // by buttons.
  ++fake.state[1].packet_number;
  Poll();
  EXPECT_EQ(xinput.GetPad(1).previous.packet_number, first);
  EXPECT_EQ(xinput.GetPad(1).previous.gamepad.buttons, 0x0001);
  EXPECT_EQ(xinput.GetPad(1).current.gamepad.buttons, 0x0002);
  // Initializing again zeroes the current state and the vibration.
  xinput.Initialize(&core);
  EXPECT_EQ(xinput.GetPad(1).current.packet_number, 0u);
  EXPECT_EQ(xinput.GetPad(1).vibration.left_motor_speed, 0);
}

// Engine entry points.

class CountingImp : public InputImp {
 public:
  explicit CountingImp(const char* answer = nullptr) : answer(answer) {}
  std::vector<std::string> calls;
  bool IsSupported() override { return true; }
  const char* GetName() override { return "Counting"; }
  // A different context records "initialize?", so a wrong pointer fails the call-list comparison.
  void Initialize(CoreState* context) override { calls.push_back(context == &core ? "initialize" : "initialize?"); }
  void Shutdown() override { calls.push_back("shutdown"); }
  void SetActive(bool active) override { calls.push_back(active ? "active" : "inactive"); }
  void Update() override { calls.push_back("update"); }
  void PostUpdate() override { calls.push_back("post-update"); }
  const char* CallExtensionFunction(const char* name, const char* argument) override {
    calls.push_back(std::string("call ") + name + " " + argument);
    return answer;
  }

 private:
  const char* answer;
};

TEST_F(Input, StartRegistersXInputAndLogsTheConfiguredLibraries) {
  strcpy(core.input_implementations, "ii_pad.dll,,ii_raw.dll,");
  OVI_CreateInputImplementations();
  EXPECT_EQ(Logged(LOG_SYSTEM, "Using static XInput InputImp."), 1);
  EXPECT_EQ(Logged(LOG_WARNING, "XInput is not supported on this system."), 0);
  EXPECT_EQ(Logged(LOG_SYSTEM, "In static build mode. Ignoring InputImp Library: "), 2);
  EXPECT_EQ(Logged(LOG_SYSTEM, "In static build mode. Ignoring InputImp Library: 'ii_pad.dll'"), 1);
  EXPECT_EQ(Logged(LOG_SYSTEM, "In static build mode. Ignoring InputImp Library: 'ii_raw.dll'"), 1);
  ASSERT_EQ(OVI_InputImplementationCount(), 1);
  InputImp* registered = OVI_InputImplementation(0);
  EXPECT_STREQ(registered->GetName(), "XInput");
  EXPECT_EQ(static_cast<InputImpXInput*>(registered)->GetContext(), &core);
  EXPECT_EQ(fake.enabled, (std::vector<int>{1, 1}));  // this fixture's object, then the engine's

  // The engine's object polls through the provider as well.
  Connect(0).buttons = 0x2000;
  events.clear();
  // The engine's own update and dispatch deliver the same press as the fixture's poll.
  OVI_UpdateInputImplementations();
  OVI_DispatchQueuedEvents();
  EXPECT_EQ(events, (std::vector<Event>{{OV_EVENT_KEY_PRESSED, PadCode(0, 27)}}));

  OVI_ShutdownInputImplementations();
  EXPECT_EQ(OVI_InputImplementationCount(), 0);
  // The engine's shutdown ends with enable(0).
  EXPECT_EQ(fake.enabled.back(), 0);
}

TEST_F(Input, XInputIsLeftOutWhenAFunctionIsMissing) {
  // Each provider lacks one of its three functions; any single gap leaves XInput out with a
  // warning.
  XInputProvider missing[] = {{nullptr, FakeSetState, FakeEnable},
                              {FakeGetState, nullptr, FakeEnable},
                              {FakeGetState, FakeSetState, nullptr}};
  for (const XInputProvider& provider : missing) {
    log_lines.clear();
    OVI_SetXInputProvider(&provider);
    OVI_CreateInputImplementations();
    EXPECT_EQ(Logged(LOG_SYSTEM, "Using static XInput InputImp."), 1);
    EXPECT_EQ(Logged(LOG_WARNING, "XInput is not supported on this system."), 1);
    EXPECT_EQ(Logged(LOG_SYSTEM, "Ignoring InputImp Library"), 0);
    EXPECT_EQ(OVI_InputImplementationCount(), 0);
    // Clears the list before the next provider is tried.
    OVI_ShutdownInputImplementations();
  }
}

// Uses the platform provider: either XInput is unsupported and a warning is logged, or a poll runs
// and, with no pad attached, gives no events and a zero connected flag.
TEST_F(Input, ThePlatformProviderRunsWithoutPads) {
  OVI_SetXInputProvider(nullptr);
  OVI_CreateInputImplementations();
  if (OVI_InputImplementationCount() == 0) {
    EXPECT_EQ(Logged(LOG_WARNING, "XInput is not supported on this system."), 1);
    return;
  }
  OVI_UpdateInputImplementations();
  OVI_DispatchQueuedEvents();
  EXPECT_TRUE(events.empty());
  for (int pad = 0; pad < XINPUT_PADS; ++pad) EXPECT_EQ(key_states[PadCode(pad, 0)], 0);
}

TEST_F(Input, EntryPointsReachEveryImplementationInOrder) {
  CountingImp first, second("second"), third("third");
  ASSERT_TRUE(OVI_RegisterInputImplementation(&first));
  ASSERT_TRUE(OVI_RegisterInputImplementation(&second));
  // Registering the same object twice still returns true but adds no entry, so the count is 3.
  ASSERT_TRUE(OVI_RegisterInputImplementation(&second));  // once only
  ASSERT_TRUE(OVI_RegisterInputImplementation(&third));
  EXPECT_EQ(OVI_InputImplementationCount(), 3);
  OVI_UpdateInputImplementations();
  OVI_PostUpdateInputImplementations();
  // The extension call goes through the list in order and stops at the first non-null answer:
  // first gives null, second answers and third is never asked.
  EXPECT_STREQ(OVI_InputCallExtension("name", "arg"), "second");
  OVI_SetInputImplementationsActive(true);
  OVI_ShutdownInputImplementations();
  EXPECT_EQ(OVI_InputImplementationCount(), 0);
  const std::vector<std::string> answered = {"update", "post-update", "call name arg", "active", "shutdown"};
  const std::vector<std::string> skipped = {"update", "post-update", "active", "shutdown"};
  EXPECT_EQ(first.calls, answered);
  EXPECT_EQ(second.calls, answered);
  EXPECT_EQ(third.calls, skipped);  // the second answered first
  // With the list emptied by shutdown, no implementation answers.
  EXPECT_EQ(OVI_InputCallExtension("name", "arg"), nullptr);
}

TEST_F(Input, TheListHoldsEightImplementations) {
  CountingImp imps[INPUT_IMPLEMENTATIONS_MAX + 1];
  // The tests treat INPUT_IMPLEMENTATIONS_MAX as 8: eight registrations succeed, the ninth fails
  // with a warning naming it, and indices outside 0..7 return null.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(OVI_RegisterInputImplementation(&imps[i])) << i;
  EXPECT_FALSE(OVI_RegisterInputImplementation(&imps[8]));
  EXPECT_EQ(OVI_InputImplementationCount(), 8);
  EXPECT_EQ(OVI_InputImplementation(8), nullptr);
  EXPECT_EQ(OVI_InputImplementation(-1), nullptr);
  EXPECT_EQ(Logged(LOG_WARNING, "'Counting' is not used"), 1);
  // Created after eight others, XInput finds no room but the others still start.
  OVI_CreateInputImplementations();
  // Create initializes each registered implementation once with core even though XInput itself
  // finds no room.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(imps[i].calls, std::vector<std::string>{"initialize"}) << i;
  EXPECT_TRUE(imps[8].calls.empty());
  OVI_ShutdownInputImplementations();  // before the implementations go
}

// Changing focus either way clears codes 0 to 254, leaves 255 and above, and passes the flag to
// the enable function.
TEST_F(Input, FocusChangeClearsTheKeysBelow255) {
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    fake.enabled.clear();
    // Shutdown at the end of each round empties the list, so xinput is registered again.
    ASSERT_TRUE(OVI_RegisterInputImplementation(&xinput));
    for (int code = 0; code < KEY_CODES; ++code) key_states[code] = 3;
    OVI_SetInputImplementationsActive(active);
    EXPECT_EQ(fake.enabled, std::vector<int>{active ? 1 : 0});
    for (int code = 0; code < KEY_CODES; ++code) EXPECT_EQ(key_states[code], code < 255 ? 0 : 3) << code;
    OVI_ShutdownInputImplementations();
  }
}

// Pointer events store each pointer's position and buttons under its own codes.
TEST_F(Input, PointerEventsWriteThePointersCodes) {
  // Each pointer owns a block of 20 codes: x and y analog at 524 and 525 plus 20 × pointer, button
  // 510 at 530 and button 511 at 531 in the same block.
  struct Case {
    int pointer, type, button, x, y;
  } cases[] = {
      {0, OV_EVENT_POINTER_PRESSED, 510, 10, 20},  {0, OV_EVENT_POINTER_RELEASED, 510, 11, 21},
      {0, OV_EVENT_POINTER_PRESSED, 511, 12, 22},  {0, OV_EVENT_POINTER_MOVED, 0, 13, 23},
      {1, OV_EVENT_POINTER_PRESSED, 510, 30, 40},  {1, OV_EVENT_POINTER_PRESSED, 511, 31, 41},
      {1, OV_EVENT_POINTER_RELEASED, 511, 32, 42}, {3, OV_EVENT_POINTER_MOVED, 0, -5, 7},
      {13, OV_EVENT_POINTER_PRESSED, 510, 99, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointer << " " << c.type << " " << c.button);
    // States from before the event show that moves and other buttons leave these codes alone.
    int before_left = key_states[530 + 20 * c.pointer], before_right = key_states[531 + 20 * c.pointer];
    int before_mouse[4] = {key_states[504], key_states[505], key_states[510], key_states[511]};
    ProgramEvent event = {};
    event.type = c.type;
    event.word[0] = c.pointer;
    event.word[1] = c.x;
    event.word[2] = c.y;
    event.word[3] = c.button;
    event.word[6] = 2;
    OVI_DispatchEvent(&event);
    EXPECT_EQ(analog_values[524 + 20 * c.pointer], static_cast<float>(c.x));
    EXPECT_EQ(analog_values[525 + 20 * c.pointer], static_cast<float>(c.y));
    // Press writes 3 and release 0; a move writes only the position.
    int state = c.type == OV_EVENT_POINTER_PRESSED ? 3 : 0;
    bool sets = c.type != OV_EVENT_POINTER_MOVED;
    EXPECT_EQ(key_states[530 + 20 * c.pointer], sets && c.button == 510 ? state : before_left);
    EXPECT_EQ(key_states[531 + 20 * c.pointer], sets && c.button == 511 ? state : before_right);
    // Pointer 0 also copies its position into codes 504 and 505, as key state and analog value,
    // and its button into code 510 or 511 itself.
    if (c.pointer == 0) {
      EXPECT_EQ(key_states[504], c.x);
      EXPECT_EQ(key_states[505], c.y);
      EXPECT_EQ(analog_values[504], static_cast<float>(c.x));
      EXPECT_EQ(analog_values[505], static_cast<float>(c.y));
      if (sets) {
        EXPECT_EQ(key_states[c.button], state);
      }
    } else {
      int after_mouse[4] = {key_states[504], key_states[505], key_states[510], key_states[511]};
      EXPECT_EQ(memcmp(before_mouse, after_mouse, sizeof after_mouse), 0);  // the mouse is pointer 0 only
    }
  }
  // Pointer 14 would write into the first gamepad's codes: it is not tracked.
  ProgramEvent beyond = {};
  beyond.type = OV_EVENT_POINTER_PRESSED;
  beyond.word[0] = POINTERS;
  beyond.word[1] = 77;
  beyond.word[3] = 510;
  OVI_DispatchEvent(&beyond);
  // Nothing is written at the block a pointer numbered POINTERS would have.
  EXPECT_EQ(analog_values[524 + 20 * POINTERS], 0.0f);
  EXPECT_EQ(key_states[530 + 20 * POINTERS], 0);
}

}  // namespace
