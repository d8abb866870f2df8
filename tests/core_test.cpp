// The core in-process: a test program record and a scriptable renderer, driven frame by frame.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/popups.h"
#include "base/slots.h"
#include "base/threads.h"
#include "core/configuration.h"
#include "core/frame.h"
#include "core/lifecycle.h"
#include "core/overlay.h"
#include "core/program.h"
#include "core/run_switches.h"
#include "core/service_table.h"
#include "core/subsystems.h"
#include "core/video.h"
#include "os/ov_os.h"
#include "platform/ov_window.h"
#include "render/bitmap.h"
#include "render/colour.h"
#include "render/renderer_headless.h"
#include "render/renderer_host.h"
#include "resources/bitmaps.h"
#include "tests/support/engine_states.h"

namespace {

// Every log line, captured through the sink set in SetUp and cleared for each test.
std::vector<std::string> log_lines;
// The program callbacks in the order the engine made them, as "init", "update N", "render" or
// "event TYPE WORD".
std::vector<std::string> calls;

void CaptureLog(int, const char* line) { log_lines.push_back(line); }

// A substring match over the captured lines that returns only whether one was found, not how many.
bool Logged(const std::string& text) {
  for (const std::string& line : log_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Fails initialisation for the sizes it is told to refuse and counts its calls.
class ScriptedRenderer : public RendImpHeadless {
 public:
  // Sizes are compared as "WxH" text built from the parameters that are offered.
  std::vector<std::string> refused;  // "WxH"
  // Counts every attempt, refused ones included, which the roll-back cases rely on.
  int initialize_calls = 0;
  int vertex_colour_order = 1;
  // The host from the latest Initialize, kept so a test can inspect what the engine handed over.
  const RendererHost* host = nullptr;
  bool Initialize(const EngineServices*, const RendererHost* given, VideoParameters* parameters) override {
    ++initialize_calls;
    host = given;
    std::string size = std::to_string(parameters->width) + "x" + std::to_string(parameters->height);
    // Refuses an attempt when the offered size is on the list; any other size succeeds.
    for (const std::string& r : refused)
      if (r == size) return false;
    return true;
  }
  int GetVertexColorOrder() override { return vertex_colour_order; }
  void Present() override {}
};

// Assigned a fresh ScriptedRenderer in each SetUp, so refused sizes and counters never carry from
// one test to the next.
ScriptedRenderer renderer;
ProgramInterface record;

ov_bool OV_CALL Init(void) {
  calls.push_back("init");
  return 1;
}
// Seconds are rounded to whole milliseconds: 0.0302 s is logged as "update 30".
void OV_CALL Update(float seconds) { calls.push_back("update " + std::to_string(static_cast<int>(seconds * 1000 + 0.5f))); }
void OV_CALL Render(float) { calls.push_back("render"); }
int OV_CALL Event(ProgramEvent event) {
  // Only the type and the first word are recorded; returning 0 is the callback's answer for every
  // event.
  calls.push_back("event " + std::to_string(event.type) + " " + std::to_string(event.word[0]));
  return 0;
}

class Core : public testing::Test {
 protected:
  void SetUp() override {
    log_lines.clear();
    calls.clear();
    OVI_SetLogSink(CaptureLog);
    StartEngine();
    UseDeveloperMode();  // reports are logged (and their popups answered) only then
    // The failure counter lives between calls; without resetting it, failures from one test would
    // count toward giving up in the next.
    OVI_ResetRendererFailureCount();
    renderer = ScriptedRenderer();
    UseRenderer(&renderer);
    // Zeroes every pointer and video field before the few the tests need are filled in.
    memset(&record, 0, sizeof record);
    record.api_version = OV_INTERFACE_VERSION;
    record.ov = &service_table;
    record.video.width = 640;
    record.video.height = 480;
    record.video.windowed = 1;
    record.init = Init;
    record.update = Update;
    record.render = Render;
    record.event = Event;
    UseProgram(&record);
  }
  void TearDown() override {
    StopEngine();
    OVI_SetLogSink(nullptr);
  }
  void Start() {
    // The renderer has to come up before the run loop; a refusal stops the test right there.
    ASSERT_TRUE(OVI_InitializeRenderer());
    EnterRunLoop();
  }
  // Runs one frame as if `elapsed` milliseconds had passed since the previous one.
  void FrameAfter(int elapsed) {
    // The cast wraps negative values, so FrameAfter(-5000) puts the previous start 5000 ms in the
    // future.
    core.last_frame_start = OVOS_Milliseconds() - static_cast<unsigned>(elapsed);
    OVI_Frame();
  }
  // The calls with each measured step ("update N") read as the step asked of FrameAfter when it is
  // at most a few milliseconds more: the clock runs on between setting the frame's start and the
  // frame reading it, more so on a loaded machine.
  std::vector<std::string> CallsWithSteps(std::initializer_list<int> asked) const {
    // Works on a copy, so calls keeps the measured steps.
    std::vector<std::string> seen = calls;
    for (std::string& call : seen) {
      if (call.compare(0, 7, "update ") != 0) continue;
      int step = atoi(call.c_str() + 7);
      for (int want : asked)
        if (step >= want && step <= want + 5) call = "update " + std::to_string(want);
    }
    return seen;
  }
};

TEST_F(Core, FirstFrameInitialisesWithoutUpdateThenStepsAreClamped) {
  Start();
  OVI_Frame();  // the first frame's step is 0: init and render, no update
  // A 5000 ms gap is expected to arrive as a 30 ms step, a start lying in the future as 1 ms, and
  // 50 ms unchanged.
  FrameAfter(5000);
  FrameAfter(-5000);
  FrameAfter(50);
  std::vector<std::string> expected = {"init", "render", "update 30", "render", "update 1", "render", "update 50", "render"};
  EXPECT_EQ(CallsWithSteps({50}), expected);
}

TEST_F(Core, UnbalancedPushIsReportedAfterRenderAndAtFrameEnd) {
  Start();
  // A push with no matching pop is reported twice: once after render and once when the frame ends.
  record.render = [](float) { service_table.OV_PushTransform(nullptr); };
  OVI_Frame();
  EXPECT_TRUE(Logged("Too many Push(World)Transform calls made. Check your code."));
  EXPECT_TRUE(Logged("Transform stack is not empty at frame end: there are 1 more ov->PushTransform calls"));
}

// A frame-buffer scale other than 1 sends the pass into a render target of the native size,
// unless the transform is switched off; the target goes back when the renderer stops.
TEST_F(Core, FrameBufferScaleRendersIntoANativeSizeTarget) {
  struct Case {
    float scale;
    bool disabled, through_target;
  } cases[] = {{0.5f, false, true}, {1.25f, false, true}, {1.0f, false, false}, {0.5f, true, false}};
  // Static so that the captureless lambda below can write to it; only a lambda without captures
  // converts to the record's function pointer.
  static Bitmap* seen;
  record.render = [](float) { seen = service_table.OV_GetRenderTarget(); };
  // The native size matches the record's 640x480, so the target is expected at 640x480 whatever
  // the scale.
  screen_info.native_width = 640;
  screen_info.native_height = 480;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + (c.disabled ? " disabled" : ""));
    // Each case starts a renderer of its own, because the end of the loop shuts it down again.
    Start();
    core.framebuffer_scale = c.scale;
    core.framebuffer_transform_disabled = c.disabled;
    seen = nullptr;
    OVI_Frame();
    // CACHE_FIND_ONLY looks the bitmap up without creating it, so null means no target exists.
    Bitmap* target = OV_GetBitmapEx("TRANSFORMED_FRAME_BUFFER", CACHE_FIND_ONLY);
    EXPECT_EQ(target != nullptr, c.through_target);
    // What the program saw as its render target during the pass: the target when one is used,
    // otherwise null.
    EXPECT_EQ(seen, target);
    if (target) {
      EXPECT_EQ(target->width, 640);
      EXPECT_EQ(target->height, 480);
      EXPECT_TRUE(target->flags & BITMAP_FLAG_RENDER_TARGET);
    }
    EXPECT_EQ(service_table.OV_GetRenderTarget(), nullptr);  // the screen again after the pass
    OVI_ShutdownRenderer();
    EXPECT_EQ(OV_GetBitmapEx("TRANSFORMED_FRAME_BUFFER", CACHE_FIND_ONLY), nullptr);
  }
}

TEST_F(Core, StereoRendersTwoPassesButUpdatesOnce) {
  core.render_stereo = true;
  Start();
  OVI_Frame();
  FrameAfter(20);
  // Each frame has two renders, one per eye, but only a single update.
  std::vector<std::string> expected = {"init", "render", "render", "update 20", "render", "render"};
  EXPECT_EQ(CallsWithSteps({20}), expected);
}

struct RollbackCase {
  const char* name;
  VideoParameters previous;
  VideoParameters requested;
  std::vector<std::string> refused;
  bool succeeds;
  int initialize_calls;
  int width_after;
};

TEST_F(Core, RendererInitialisationRollsBackOrGivesUp) {
  VideoParameters small = {}, large = {};
  small.width = 640, small.height = 480, small.windowed = 1;
  large.width = 1024, large.height = 768, large.windowed = 1;
  // In the third case 1024x768 is refused on the first call and 640x480 accepted on the second,
  // leaving width 640. In the second there is nothing to roll back to, so it gives up after one
  // call.
  const RollbackCase cases[] = {
      {"succeeds at once", small, large, {}, true, 1, 1024},
      {"same parameters give up without a roll-back", large, large, {"1024x768"}, false, 1, 1024},
      {"failure rolls back to the previous size", small, large, {"1024x768"}, true, 2, 640},
      // Every roll-back fails too: the requested size is tried again until the counter passes 2.
      {"third failure of the requested size gives up", small, large, {"1024x768", "640x480"}, false, 5, 1024},
  };
  for (const RollbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fourth case depends on the counter passing 2 within that case alone.
    OVI_ResetRendererFailureCount();
    renderer.refused = c.refused;
    renderer.initialize_calls = 0;
    // No renderer is up at the start of each case, so every attempt counts.
    core.renderer_ready = false;
    core.current = c.previous;
    core.requested = c.requested;
    EXPECT_EQ(OVI_InitializeRenderer(), c.succeeds);
    EXPECT_EQ(renderer.initialize_calls, c.initialize_calls);
    EXPECT_EQ(core.current.width, c.width_after);
    EXPECT_EQ(core.renderer_ready, c.succeeds);
  }
}

TEST_F(Core, FullscreenBelow640x480InitialisesWindowed) {
  // A fullscreen request for 320x240, below 640x480, comes up windowed.
  core.requested.width = 320;
  core.requested.height = 240;
  core.requested.windowed = 0;
  ASSERT_TRUE(OVI_InitializeRenderer());
  EXPECT_EQ(core.current.windowed, 1);
}

TEST_F(Core, ReinitSendsEventsInOrderAndAdoptsTheSize) {
  strcpy(core.program_features, "FREE_RESOLUTION");  // the program's own size is taken when supported
  Start();
  VideoParameters wanted = record.video;
  wanted.width = 800;
  wanted.height = 600;
  // Only queues the change; the events are dispatched in the next frame.
  ASSERT_TRUE(service_table.ReinitializeWithParameters(wanted));
  OVI_Frame();
  // Event 11 with words 0 and 1, then event 12 with the size packed as width | height << 16: 800 |
  // 600 << 16 = 39322400. The first frame's step is 0, so no update appears.
  std::vector<std::string> expected = {"init", "event 11 0", "event 11 1",
                                       "event 12 " + std::to_string(800 | 600 << 16), "render"};
  EXPECT_EQ(calls, expected);
  // The program record and the core's current parameters both take on the new size.
  EXPECT_EQ(record.video.width, 800);
  EXPECT_EQ(core.current.height, 600);
}

// The screen-size event's dispatch first tells the program to redraw every live render target.
TEST_F(Core, ScreenSizeAfterReinitIsPrecededByOneRedrawPerRenderTarget) {
  strcpy(core.program_features, "FREE_RESOLUTION");
  Start();
  Bitmap* target = service_table.OV_CreateBitmap("reinit target", 64, 64, 1);
  ASSERT_NE(target, nullptr);
  VideoParameters wanted = record.video;
  wanted.width = 800;
  wanted.height = 600;
  ASSERT_TRUE(service_table.ReinitializeWithParameters(wanted));
  OVI_Frame();
  // Released before the check, so the bitmap does not outlive the test.
  service_table.OV_ReleaseBitmap(target);
  std::vector<std::string> expected = {"init", "event 11 0", "event 11 1",
                                       "event 15 " + std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(target))),
                                       "event 12 " + std::to_string(800 | 600 << 16), "render"};
  EXPECT_EQ(calls, expected);
}

// The renderer sees the engine only through the record it is given at initialisation.
TEST_F(Core, RendererReachesTheEngineThroughItsHost) {
  // A variant feature is what host->has_feature reports.
  strcpy(core.variant_features, "ANTIALIAS");
  Start();
  const RendererHost* host = renderer.host;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->services, &service_table);
  EXPECT_EQ(host->window, OVI_WindowHandle());
  EXPECT_TRUE(host->has_feature("ANTIALIAS"));
  EXPECT_FALSE(host->has_feature("DISABLE_VSYNC"));
  Bitmap target = {};
  // The callback reaches the program at once as event 15, with no frame in between.
  host->render_target_recreated(&target);
  std::vector<std::string> expected = {"event 15 " + std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(&target)))};
  EXPECT_EQ(calls, expected);
}

// A re-initialisation whose quick path fails and whose full path cannot bring a renderer back
// leaves the loop idling instead of spinning.
class NoModeChangeRenderer : public ScriptedRenderer {
 public:
  // Every display-mode change fails, so a re-initialisation has to take the full path.
  bool ChangeDisplayMode(int, int, bool) override { return false; }
};

TEST_F(Core, LoopIdlesAfterAReinitThatLeavesNoRenderer) {
  static NoModeChangeRenderer failing;  // outlives the test: the drawing state keeps it
  failing = NoModeChangeRenderer();
  UseRenderer(&failing);
  strcpy(core.program_features, "FREE_RESOLUTION");
  Start();
  // With core.active set, the loop does not idle while a renderer is ready.
  core.active = true;
  EXPECT_FALSE(OVI_LoopIdles());
  // Refusing both the new size and the previous one means neither the full path nor the roll-back
  // brings a renderer back.
  failing.refused = {"800x600", "640x480"};
  VideoParameters wanted = record.video;
  wanted.width = 800;
  wanted.height = 600;
  ASSERT_TRUE(service_table.ReinitializeWithParameters(wanted));
  OVI_Frame();
  EXPECT_FALSE(core.renderer_ready);
  EXPECT_TRUE(OVI_LoopIdles());
}

TEST_F(Core, EngineEventsFromAWorkerArriveInOrderAndTheirTextsAreFreedAfterward) {
  Start();
  static const char* seen_text;
  record.event = [](ProgramEvent event) {
    // The word holds the text's address, which is meaningful only where pointers fit in an int.
    seen_text = reinterpret_cast<const char*>(static_cast<intptr_t>(event.word[0]));
    calls.push_back(std::string("event ") + std::to_string(event.type) + " " + seen_text);
    return 0;
  };
  void* thread = OVOS_StartThread(
      [](void*) {
        for (int i = 0; i < 3; ++i) {
          // Each text is allocated here and handed to the engine in the owned list, so the engine
          // frees it after the event is done.
          char* text = static_cast<char*>(malloc(8));
          snprintf(text, 8, "line%d", i);
          ProgramEvent event = {};
          event.type = OV_EVENT_CONSOLE_LINE;
          event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(text));
          void* owned[] = {text};
          OVI_PostOwnedEvent(&event, owned, 1);
        }
      },
      nullptr);
  ASSERT_TRUE(OVOS_WaitThread(thread, 5000));
  OVOS_CloseThread(thread);
  // Nothing is dispatched before a frame runs.
  EXPECT_TRUE(calls.size() == 0 || calls.back() == "init" || calls.empty());
  if (sizeof(void*) == 4) {  // event words hold pointers only in the 32-bit build
    OVI_Frame();
    std::vector<std::string> expected = {"init", "event 7 line0", "event 7 line1", "event 7 line2", "render"};
    EXPECT_EQ(calls, expected);
  } else {
    OVI_ClearEventQueue();  // the owned texts are still freed (the sanitizers check it)
  }
}

TEST_F(Core, ProgramEventsArriveInTheNextFrameInPostingOrder) {
  Start();
  OVI_Frame();
  calls.clear();
  ProgramEvent event;
  for (int type = 100; type < 103; ++type) {
    // Sets the type and zeroes the words before the first word is filled in.
    service_table.OV_InitEvent(&event, type);
    event.word[0] = type;
    service_table.OV_PostEvent(&event);
  }
  // Posting does not dispatch: nothing reaches the program until the next frame.
  EXPECT_TRUE(calls.empty());
  FrameAfter(10);
  // The posted events arrive before the frame's update, in the order they were posted.
  std::vector<std::string> expected = {"event 100 100", "event 101 101", "event 102 102", "update 10", "render"};
  EXPECT_EQ(CallsWithSteps({10}), expected);
}

TEST_F(Core, KeyStatesFollowEventsAndReadsClearThePressedBit) {
  Start();
  ProgramEvent press = {};
  press.type = OV_EVENT_KEY_PRESSED;
  press.word[0] = 65;
  OVI_DispatchEvent(&press);
  // The low byte of word 1 says whether the key was up before the press.
  EXPECT_EQ(press.word[1] & 0xff, 1);  // the key was up before
  EXPECT_EQ(service_table.OV_GetKeyState(65), 3);
  // The first read gives 3, and the read clears the pressed bit, leaving 2 (held).
  EXPECT_EQ(service_table.OV_GetKeyState(65), 2);
  press.word[0] = 300;
  OVI_DispatchEvent(&press);
  EXPECT_EQ(service_table.OV_GetKeyState(300), 3);
  // For key 300 the read does not clear the pressed bit: both reads return 3.
  EXPECT_EQ(service_table.OV_GetKeyState(300), 3);
  ProgramEvent release = {};
  release.type = OV_EVENT_KEY_RELEASED;
  release.word[0] = 65;
  OVI_DispatchEvent(&release);
  // A release clears the state to 0.
  EXPECT_EQ(service_table.OV_GetKeyState(65), 0);

  ProgramEvent event;
  // Every byte is filled with 0xff, so the check below shows that InitEvent zeroes every word and
  // returns the type.
  memset(&event, 0xff, sizeof event);
  EXPECT_EQ(service_table.OV_InitEvent(&event, 42), 42);
  for (int word : event.word) EXPECT_EQ(word, 0);
}

TEST_F(Core, AutoscalingFitsTheReferenceResolution) {
  struct Case {
    const char* features;
    int reference_width, reference_height, native_width, native_height;
    bool stays_on;
    float scale_x, scale_y, offset_x, offset_y;
  } cases[] = {
      {"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO", 1280, 720, 1920, 1200, true, 1.5f, 1.5f, 0.0f, 60.0f},
      {"AUTOSCALE", 1280, 720, 1920, 1200, true, 1.5f, 1200.0f / 720.0f, 0.0f, 0.0f},
      {"AUTOSCALE", 640, 480, 640, 480, false, 1.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    strcpy(core.program_features, c.features);
    // The flag is taken from the case's feature list before the setup reads it.
    core.autoscale = OVI_HasFeature("AUTOSCALE");
    record.video.reference_width = c.reference_width;
    record.video.reference_height = c.reference_height;
    record.video.width = c.native_width;
    record.video.height = c.native_height;
    screen_info.native_width = c.native_width;
    screen_info.native_height = c.native_height;
    screen_info.native_orientation = 4;
    OVI_SetupAutoscaling();
    EXPECT_EQ(core.autoscale, c.stays_on);
    EXPECT_FLOAT_EQ(core.autoscale_scale_x, c.scale_x);
    EXPECT_FLOAT_EQ(core.autoscale_scale_y, c.scale_y);
    EXPECT_FLOAT_EQ(core.autoscale_offset_x, c.offset_x);
    EXPECT_FLOAT_EQ(core.autoscale_offset_y, c.offset_y);
  }
  EXPECT_TRUE(Logged("Target resolution matches source, no need for scaling."));
}

TEST(Features, WholeWordsOnly) {
  struct Case {
    const char* list;
    const char* word;
    bool present;
  } cases[] = {
      {"AUTOSCALE,NO_SOUND", "AUTOSCALE", true}, {"AUTOSCALE,NO_SOUND", "NO_SOUND", true},
      {"XNO_SOUND", "NO_SOUND", false},          {"NO_SOUNDS", "NO_SOUND", false},
      {"A; NO_SOUND B", "NO_SOUND", true},       {"no_sound", "NO_SOUND", false},
      {"", "NO_SOUND", false},                   {"NO_SOUND", "", false},
      {"X NO_SOUNDY NO_SOUND", "NO_SOUND", true},
  };
  // Words are separated by commas, semicolons or spaces and compared with case; an empty word
  // never matches, and after a partial hit like NO_SOUNDY the search goes on to a later whole
  // word.
  for (const Case& c : cases) EXPECT_EQ(OVI_HasWord(c.list, c.word), c.present) << c.list << " / " << c.word;
  EXPECT_FALSE(OVI_HasWord(nullptr, "NO_SOUND"));
}

TEST_F(Core, ExtensionCallAnswers) {
  struct Case {
    const char* command_line;
    const char* program_features;
    const char* variant_features;
    const char* function;
    const char* parameter;
    const char* answer;  // null: no answer
  } cases[] = {
      {"x Mandarin Chinese", "", "", "GetLanguage", nullptr, "mdr"},
      {"Chinese", "", "", "GetLanguage", nullptr, "zh"},
      {"German Russian", "", "", "GetLanguage", nullptr, "de"},
      {"nothing", "", "", "GetLanguage", nullptr, nullptr},
      {"", "", "B,C", "ProgramInfo", "Features", "B,C"},
      {"", "A", "", "ProgramInfo", "Features", "A"},
      {"", "A", "B", "ProgramInfo", "Features", "A,B"},
      {"", "", "", "PlatformInfo", "PlatformId", "WINDOWS"},
      {"", "", "", "Renderer", "MaximumTextureSize", "4096"},
      {"", "", "", "Renderer", "EyeMode", "Mono"},
      {"", "", "", "NoSuchFunction", "x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + (c.parameter ? c.parameter : ""));
    // 64 bytes hold the longest command line of the cases.
    char line[64];
    strcpy(line, c.command_line);
    core.command_line = line;
    strcpy(core.program_features, c.program_features);
    strcpy(core.variant_features, c.variant_features);
    const char* answer = service_table.OV_CallExtension(c.function, c.parameter);
    if (c.answer) {
      ASSERT_NE(answer, nullptr);
      EXPECT_STREQ(answer, c.answer);
    } else {
      EXPECT_EQ(answer, nullptr);
    }
  }
  core.command_line = nullptr;
  // A forced variant is split at '/': the platform part reports IOS and the size part reports
  // SMALL.
  strcpy(core.force_variant, "IOS/SMALL");
  EXPECT_STREQ(service_table.OV_CallExtension("PlatformInfo", "PlatformId"), "IOS");
  EXPECT_STREQ(service_table.OV_CallExtension("PlatformInfo", "ScreenSizeId"), "SMALL");
  strcpy(record.id, "game-id");
  EXPECT_STREQ(service_table.OV_CallExtension("ProgramInfo", "ProgramId"), "game-id");

  OV_Date date;
  service_table.OV_GetDate(&date);
  char expected[32];
  // The date answer is year-month-day, with month and day in two digits.
  snprintf(expected, sizeof expected, "%d-%.2d-%.2d", date.year, date.month, date.day);
  EXPECT_STREQ(service_table.OV_CallExtension("GetDate", nullptr), expected);
  const char* stamp = service_table.OV_CallExtension("GetTimeStamp", nullptr);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(strncmp(stamp, expected, strlen(expected)), 0);
  // The time stamp is the date followed by six more characters.
  EXPECT_EQ(strlen(stamp), strlen(expected) + 6);  // ":hh-mm"
}

// The test answers of social features and the custom dialog: only for a loaded program in
// developer mode or with the feature TEST_EXTENSIONS.
TEST_F(Core, TestExtensionsAnswerInDeveloperModeOrWithTheirFeature) {
  struct Case {
    bool program, developer_mode;
    const char* features;
    const char* function;
    const char* answer;  // null: no answer
  } cases[] = {
      {true, false, "", "Facebook_IsAvailable", nullptr},
      {true, false, "", "GameCustomDialogSend", nullptr},
      {true, false, "TEST_EXTENSIONS", "Twitter_IsAvailable", "YES"},
      {true, false, "TEST_EXTENSIONS", "GameCustomDialogSend", "OK"},
      {true, true, "", "_SinaWeibo_IsAvailable", "YES"},
      {true, true, "", "GameCustomDialogSend", "OK"},
      {false, true, "TEST_EXTENSIONS", "GameCustomDialogSend", nullptr},
  };
  StartRunning();  // events reach the program at once
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.features + (c.developer_mode ? " developer" : ""));
    calls.clear();
    // The last case has no program loaded, so even with developer mode and the feature there is no
    // answer.
    core.program = c.program ? &record : nullptr;
    core.developer_mode = c.developer_mode;
    strcpy(core.program_features, c.features);
    const char* answer = service_table.OV_CallExtension(c.function, "hello");
    if (c.answer) {
      ASSERT_NE(answer, nullptr);
      EXPECT_STREQ(answer, c.answer);
    } else {
      EXPECT_EQ(answer, nullptr);
    }
    // The dialog's sending reaches the program as the extension event "SEND_OK".
    bool sent = c.answer && strcmp(c.function, "GameCustomDialogSend") == 0;
    EXPECT_EQ(calls.size(), sent ? 1u : 0u);
    if (sent && !calls.empty()) {
      // The dialog's send arrives as event 63.
      EXPECT_EQ(calls[0].compare(0, 9, "event 63 "), 0) << calls[0];
    }
  }
  // Restores the loaded program for the tests that follow.
  core.program = &record;
}

TEST_F(Core, SettingTheOverlayZoomAppliesItAboutTheScreenCentre) {
  struct Case {
    const char* zoom;
    const char* answer;
    float offset_x, offset_y;
  } cases[] = {
      {"2", "2", -320.0f, -240.0f}, {"0.5", "0.5", 160.0f, 120.0f}, {"0", "1", 0.0f, 0.0f}, {"x", "1", 0.0f, 0.0f},
  };
  screen_info.native_width = 640;
  screen_info.native_height = 480;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    // Setting the zoom returns no answer.
    EXPECT_EQ(service_table.OV_CallExtension("SetOverlayZoom", c.zoom), nullptr);
    EXPECT_STREQ(service_table.OV_CallExtension("GetOverlayZoom", nullptr), c.answer);
    OV_Matrix m;
    OVI_OverlayTransform(&m);
    // m[0] holds the zoom, and m[3] and m[7] the translation.
    EXPECT_FLOAT_EQ(m.m[0], static_cast<float>(atof(c.answer)));
    EXPECT_FLOAT_EQ(m.m[3], c.offset_x);
    EXPECT_FLOAT_EQ(m.m[7], c.offset_y);
  }
}

TEST_F(Core, SetColorVariantFollowsTheRenderersVertexColourOrder) {
  const float red = 1.0f, green = 0.0f, blue = 0.0f;
  for (int order : {0, 1}) {
    renderer.vertex_colour_order = order;
    // The service table is filled again, so OV_SetColor follows the order the renderer reports at
    // that moment.
    OVI_FillServiceTable();
    service_table.OV_SetColor(&red, &green, &blue);
    // bytes from the lowest address: order 1 (Direct3D) blue, green, red, alpha; order 0 red,
    // green, blue, alpha
    unsigned expected = order == 1 ? 0xffff0000u : 0xff0000ffu;
    EXPECT_EQ(OVI_PackedColour(), expected) << "order " << order;
  }
}

// Every slot has its subsystem now, so the test puts a placeholder into one slot itself.
TEST_F(Core, PlaceholdersAnswerZeroAndLogOnce) {
  // Slot 106 is OV_SetBitmapFrame, which starts out with its real function.
  EXPECT_FALSE(OVI_IsPlaceholder(106));
  PLACEHOLDER(&service_table, OV_SetBitmapFrame);
  EXPECT_TRUE(OVI_IsPlaceholder(106));  // OV_SetBitmapFrame
  EXPECT_FALSE(OVI_IsPlaceholder(0));
  service_table.OV_SetBitmapFrame(nullptr, 1);
  // Two calls produce only one report.
  service_table.OV_SetBitmapFrame(nullptr, 2);
  int mentions = 0;
  for (const std::string& line : log_lines)
    mentions += line.find("OV_SetBitmapFrame is not available yet") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  // Every slot, the placeholder included, holds a function.
  for (int slot = 0; slot < OV_SERVICE_SLOTS; ++slot)
    EXPECT_NE(reinterpret_cast<void* const*>(&service_table)[slot], nullptr) << "slot " << slot;
}

// A state reset starts from nothing: no key held, no placeholder that has already reported.
TEST_F(Core, StateResetForgetsKeysAnalogValuesAndPlaceholderReports) {
  PLACEHOLDER(&service_table, OV_SetBitmapFrame);
  service_table.OV_SetBitmapFrame(nullptr, 0);
  key_states[KEY_MOUSE_WHEEL] = 7;
  analog_values[KEY_MOUSE_X] = 3.0f;
  // StartEngine is the reset being tested.
  StartEngine();
  EXPECT_EQ(key_states[KEY_MOUSE_WHEEL], 0);
  EXPECT_EQ(analog_values[KEY_MOUSE_X], 0.0f);
  PLACEHOLDER(&service_table, OV_SetBitmapFrame);  // the reset filled the real slot again
  service_table.OV_SetBitmapFrame(nullptr, 0);
  int mentions = 0;
  for (const std::string& line : log_lines)
    mentions += line.find("OV_SetBitmapFrame is not available yet") != std::string::npos;
  // One report before the reset and one after: the reset forgot that the placeholder had already
  // reported.
  EXPECT_EQ(mentions, 2);
}

// Shutdown follows its own list of names: each names a row with a shutdown step, and every row
// with one is named exactly once, so a step can be neither skipped nor run twice.
TEST(Subsystems, ShutdownListNamesEveryShutdownStepOnce) {
  int rows, names;
  const Subsystem* subsystems = OVI_Subsystems(&rows);
  const char* const* order = OVI_ShutdownOrder(&names);
  for (int i = 0; i < rows; ++i) {
    int mentions = 0;
    // Each row is counted by how many names in the shutdown list match it.
    for (int n = 0; n < names; ++n) mentions += strcmp(order[n], subsystems[i].name) == 0;
    EXPECT_EQ(mentions, subsystems[i].shutdown ? 1 : 0) << subsystems[i].name;
  }
  for (int n = 0; n < names; ++n) {
    bool found = false;
    // A name that matches no row would point at a step that does not exist.
    for (int i = 0; i < rows; ++i) found = found || strcmp(order[n], subsystems[i].name) == 0;
    EXPECT_TRUE(found) << order[n];
  }
}

TEST_F(Core, MutexesWithTheSameNameAreShared) {
  EngineMutex* a = service_table.OV_CreateMutex("Cache");
  // A second create with the same name returns the first mutex, while empty names give a new mutex
  // on each call.
  EXPECT_EQ(service_table.OV_CreateMutex("Cache"), a);
  EXPECT_NE(service_table.OV_CreateMutex(""), service_table.OV_CreateMutex(""));
  service_table.OV_LockMutex(a);
  // held counts locks that have not been undone.
  EXPECT_EQ(a->held, 1);
  service_table.OV_UnlockMutex(a);
  EXPECT_EQ(a->held, 0);
  service_table.OV_LockMutex(nullptr);  // ignored
  EXPECT_TRUE(service_table.OV_IsMainLoopLocked());
}

TEST_F(Core, ThreadsAreCountedUntilTheyFinish) {
  // A nonzero flags value is refused with null and a report.
  EXPECT_EQ(service_table.OV_CreateThread("bad flags", [](void*) {}, nullptr, 1), nullptr);
  EXPECT_TRUE(Logged("OV_CreateThread flags parm must be set to zero - reserved for future use."));
  // Static so the captureless thread function can read it.
  static std::atomic<bool> release;
  release = false;
  void* thread = service_table.OV_CreateThread(
      "worker", [](void*) {
        while (!release) OVOS_Sleep(1);
      },
      nullptr, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(OVI_LiveThreadCount(), 1);
  bool listed = false;
  // Polls for up to 500 rounds of 2 ms, because the name is listed only once the thread has run.
  for (int i = 0; i < 500 && !listed; ++i) {  // the thread names itself once it runs
    log_lines.clear();
    OVI_ListLiveThreads();
    listed = Logged("'worker'");
    if (!listed) OVOS_Sleep(2);
  }
  EXPECT_TRUE(listed);
  release = true;
  // The count falls to 0 only after the released thread has finished.
  for (int i = 0; i < 500 && OVI_LiveThreadCount() > 0; ++i) OVOS_Sleep(2);
  EXPECT_EQ(OVI_LiveThreadCount(), 0);
}

#if GTEST_HAS_DEATH_TEST
// A marker file written by a static destructor: it exists only if the process ran them on exit.
std::string DestructorMarker() { return testing::TempDir() + "orvel-terminate-destructor-ran"; }
struct WritesMarkerOnDestruction {
  bool armed = false;
  // Writes the marker only in a process that armed it, so ordinary exits of the test binary leave
  // no file.
  ~WritesMarkerOnDestruction() {
    if (!armed) return;
    if (FILE* file = fopen(DestructorMarker().c_str(), "w")) fclose(file);
  }
};
WritesMarkerOnDestruction marker_writer;

// Cancel in a popup ends the process from whichever thread showed it: with -1, and without
// running static destructors under the feet of the engine's other threads.
TEST(Terminate, EndsTheProcessWithTheCodeAndNoStaticDestructors) {
  // A marker left from an earlier run would make the check below fail.
  remove(DestructorMarker().c_str());
  // The threadsafe style starts the test binary again for the child, which is why the marker is
  // armed inside the statement rather than before it.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        marker_writer.armed = true;
        std::thread popup([] { OVI_Terminate(-1); });
        popup.join();
      },
      [](int status) {  // -1 as POSIX (255) and Windows (all bits) report it
        return testing::ExitedWithCode(255)(status) || testing::ExitedWithCode(-1)(status);
      },
      "");
  // If the marker does not exist, the child ended without running static destructors.
  FILE* file = fopen(DestructorMarker().c_str(), "r");
  EXPECT_EQ(file, nullptr) << "static destructors ran";
  if (file) fclose(file);
}
#endif

struct SwitchCase {
  const char* line;
  bool accepted;
  // The frame count that is expected; 0 when -frames is not given.
  int frames;
  const char* screenshot;
  // The frame of the screenshot given after '@'; 0 when none is given.
  int screenshot_frame;
  // The exact report expected when the line is refused.
  const char* problem;
};

TEST(RunSwitches, FramesAndScreenshotAreReadOrRefusedByName) {
  const SwitchCase cases[] = {
      {"", true, 0, "", 0, ""},
      {"frames=3 -unattended", true, 0, "", 0, ""},  // the sample's own word is not the switch
      {"-frames 12", true, 12, "", 0, ""},
      {"-screenshot out/shot.png", true, 0, "out/shot.png", 0, ""},
      {"-frames 5 -screenshot shot.png@4", true, 5, "shot.png", 4, ""},
      {"-screenshot \"my shots/a@b.png@2\"", true, 0, "my shots/a@b.png", 2, ""},
      {"-frames", false, 0, "", 0, "-frames needs a value"},
      {"-frames 0", false, 0, "", 0, "-frames needs a positive number of frames, not '0'"},
      {"-frames 3x", false, 0, "", 0, "-frames needs a positive number of frames, not '3x'"},
      {"-frames 99999999999", false, 0, "", 0, "-frames needs a positive number of frames, not '99999999999'"},
      {"-screenshot shot.png@", false, 0, "", 0, "-screenshot FILE@N needs a positive frame number, not ''"},
      {"-screenshot @3", false, 0, "", 0, "-screenshot needs a file name"},
      {"-record", false, 0, "", 0, "-record needs a value"},
      {"-record a.rec -replay b.rec", false, 0, "", 0, "-record and -replay cannot be given together"},
  };
  for (const SwitchCase& c : cases) {
    // A fresh RunSwitches for each case, so nothing carries over from the case before.
    RunSwitches switches;
    std::string problem;
    EXPECT_EQ(OVI_ParseRunSwitches(c.line, &switches, &problem), c.accepted) << c.line;
    // For a refused line only the report is compared.
    if (!c.accepted) {
      EXPECT_EQ(problem, c.problem) << c.line;
      continue;
    }
    EXPECT_EQ(switches.frames, c.frames) << c.line;
    EXPECT_EQ(switches.screenshot, c.screenshot) << c.line;
    EXPECT_EQ(switches.screenshot_frame, c.screenshot_frame) << c.line;
  }
}

}  // namespace
