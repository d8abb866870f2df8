/*
 * Runs the engine from a command line to an exit code. OVI_Main keeps its own copy of the command
 * line and pre-initialises; OVI_RunLoop initialises and runs frames until a quit is requested;
 * OVI_CoreShutdown waits for threads, then shuts down the program and the subsystems. All of them
 * work on the global core state, which OVI_ResetState zeroes and refills with defaults while
 * keeping the command line. Initialisation relies on pre-initialisation having run first, because
 * the reset, the service table and the subsystems' pre-initialisation happen there.
 */
#include "core/lifecycle.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/console.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/platforms.h"
#include "base/slots.h"
#include "base/text.h"
#include "base/threads.h"
#include "core/configuration.h"
#include "core/frame.h"
#include "core/overlay.h"
#include "core/packages.h"
#include "core/program.h"
#include "core/renderers.h"
#include "core/service_table.h"
#include "core/subsystems.h"
#include "core/video.h"
#include "core/window_host.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "input/input.h"
#include "os/ov_os.h"
#include "platform/cursors.h"
#include "platform/ov_window.h"
#include "platform/system_information.h"
#include "render/colour.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/targets.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/image_loader.h"
#include "resources/text.h"
#include "shaders/shader_cache.h"
#include "sound/sounds.h"


void OVI_ResetState() {
  // The pointer is saved because the memset below wipes it.
  char* command_line = core.command_line;  // belongs to process entry, outlives the reset
  // The renderer is checked before core is zeroed, since the drawing buffers are released through
  // it.
  if (core.renderer) OVI_ReleaseDrawingBuffers();
  memset(&drawing, 0, sizeof drawing);
  OVI_ClearDrawingTargets();
  OVI_ResetBitmaps();
  OVI_ResetShaders();
  OVI_ResetSounds();
  OVI_ResetFonts();
  OVI_ResetTextSettings();
  OVI_SetRenderTargetAnnouncer(OVI_AnnounceRenderTargets);
  OVI_SetWindowHost(OVI_EngineWindowHost());
  memset(&core, 0, sizeof core);
  OVI_FillServiceTable();
  // Set again straight after the memset, because everything reached through core.services needs
  // the table.
  core.services = &service_table;
  core.command_line = command_line;
  core.logging_verbose_level = 0;
  core.console_toggle_key = 49831;
  core.reset_time_delta = true;
  core.reference_counting = true;
  core.supported_orientations = ORIENTATIONS_LANDSCAPE;
  core.orientation_target = core.orientation_current = ORIENTATION_LANDSCAPE_RIGHT;
  core.framebuffer_scale = core.framebuffer_scale_2 = 1.0f;
  // Until a renderer says otherwise, pixels and vertex colours use the Direct3D byte order.
  core.bitmap_channel_order = core.vertex_color_order = 1;
  OVI_ResetTransforms();
  OVI_ResetColour();
  memset(&screen_info, 0, sizeof screen_info);
  // Whichever thread calls the reset becomes the main thread.
  main_thread_id = OVOS_CurrentThreadId();
  start_time = OVOS_Milliseconds();
  OVI_ResetFrameClock();
  OVI_ResetReports();
  OVI_ResetPlaceholderReports();
  OVI_ResetInputStates();
  OVI_ResetOverlay();
}

void OVI_StartEngineState() {
  OVI_CreateThreadListMutex();
  OVI_ResetState();
  OVI_CreateEngineMutexes();
  OVI_CollectSystemInformation();
}

bool OVI_CorePreInitialize() {
  OVI_StartEngineState();
  if (!OVI_PreInitializeSubsystems()) return false;
  OV_LogLevel(LOG_SYSTEM, "Core PreInitialized.");
  return true;
}

// When the subsystems fail, running and core_ready stay false, as the reset left them.
bool OVI_CoreInitialize() {
  OV_Log("Endianness: %d.", 1234);
  OVI_SetupAutoscaling();
  OVI_ResetRenderTargets();
  memset(core.viewport, 0, sizeof core.viewport);
  if (!OVI_InitializeSubsystems()) return false;
  ProgramInterface* program = core.program;
  program->video.developer_mode = core.developer_mode;
  program->video.locale = core.locale;
  // This overrides the reset's default of true once the features are known.
  core.reference_counting = !OVI_HasFeature("DISABLE_REFERENCE_COUNTING");
  core.show_fps = OVI_HasFeature("SHOW_FPS");
  core.render_stereo = OVI_HasFeature("RENDER_STEREO");
  core.running = true;
  core.core_ready = true;
  if (core.developer_mode) OVI_CheckConfigurationDuplicates();
  return true;
}

void OVI_SetActive(bool active) {
  core.active = active;
  ProgramEvent event = {};
  event.type = OV_EVENT_FOCUS_CHANGED;
  // Word 0 is 0 when the application gains focus and 1 when it loses it. The event is posted
  // before the renderer and the subsystems are told.
  event.word[0] = active ? 0 : 1;
  OVI_PostOwnedEvent(&event, nullptr, 0);
  if (core.renderer) core.renderer->SetActive(active);
  OVI_CallSubsystems(&Subsystem::set_active, active);
}

bool OVI_LoopIdles() { return !core.active || !core.renderer_ready; }

// When initialisation fails, the function returns 1 without calling OVI_CoreShutdown. If the
// message pump fails, a quit is requested but the frame still runs once more.
int OVI_RunLoop() {
  if (!OVI_CoreInitialize()) {
    OVI_Popup(1, "ORVEL", "Core initialization failed.");
    return 1;
  }
  OVI_StartCursors();
  while (!core.quit_requested) {
    if (!OVI_PumpMessages()) OV_Quit();
    OVI_Frame();
    if (OVI_LoopIdles()) OVOS_Sleep(15);
  }
  OVI_CoreShutdown();
  return core.exit_code;
}

void OVI_CoreShutdown() {
  // Returns at once when pre-initialisation never filled the service table, because OVI_Main
  // zeroed core first.
  if (!core.services) return;
  OV_LogLevel(LOG_SYSTEM, "ORVEL Shutdown.");
  // Requested before the wait, so threads can see the quit; the wait is 60 turns of 200 ms.
  OV_Quit();
  int left = OVI_WaitForThreads(60, 200);  // at most 12 s
  ProgramInterface* program = core.program;
  // The program's shutdown runs only when it was initialised and provides one.
  if (core.program_initialized && program && program->shutdown) program->shutdown();
  core.program_initialized = false;
  OV_Log("Performance optimization: skipping releasing resources on exit.");
  OVI_ShutdownSubsystems();
  core.running = core.core_ready = false;
  // Threads that outlived the wait may still lock mutexes; only a clean run frees them.
  if (left == 0) OVI_ReleaseThreadsAndMutexes();
}

int OVI_Main(const char* command_line) {
  OVOS_BeginTimerPeriod();
  // Zeroed so that a failed pre-initialisation leaves core.services null for OVI_CoreShutdown's
  // guard.
  memset(&core, 0, sizeof core);
  core.command_line = OVI_DuplicateText(command_line);
  int code;
  if (!OVI_CorePreInitialize()) {
    OVI_ShowPopup(2, "Failed to initialize the application. You can try the following: 1) Reboot your system, 2) Update your "
              "drivers, 3) Restart the application.\n\nSee generated log for details.");
    // A player's run ends quietly; a scripted run (a game's automated build) must see the failure.
    code = OVI_HasWord(command_line, "-unattended") ? 1 : 0;
  } else {
    code = OVI_RunLoop();
  }
  // The copy made above belongs to this function; OVI_ResetState kept the pointer but never frees
  // it.
  free(core.command_line);
  core.command_line = nullptr;
  OVOS_EndTimerPeriod();
  return code;
}
