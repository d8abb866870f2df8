// Named engine states for tests. A test reaches the state it needs through these instead of
// writing the core's fields itself, so that when those fields move only this file follows.
#pragma once

#include <stdio.h>
#include <string.h>

#include "base/core_state.h"
#include "base/events.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "core/service_table.h"
#include "core/video.h"
#include "render/drawing_state.h"

// A reset engine with its mutexes, whose popups go to the log and are answered OK.
inline void StartEngine() {
  OVI_StartEngineState();
  core.unattended = true;
}

// Developer mode on, as developer.xml turns it on: reports of an initialised program are logged.
inline void UseDeveloperMode() { core.developer_mode = true; }

// The program's init has run: reports follow developer mode instead of popping up at once.
inline void MarkProgramInitialized() { core.program_initialized = true; }

// Running before the core is ready: events reach the program at once, posted ones without a queue.
inline void StartRunning() { core.running = true; }

// The run loop as initialisation leaves it: posted events wait for the frame, names are not quiet.
inline void EnterRunLoop() { core.running = core.core_ready = true; }

// A developer run in its run loop after the program's init: reports are logged as [POPUP] lines.
inline void EnterDeveloperRun() {
  UseDeveloperMode();
  MarkProgramInitialized();
  EnterRunLoop();
}

// No key, control or pointer held: every key state, analog value and pointer cleared.
inline void ReleaseAllInputs() { OVI_ResetInputStates(); }

// The program's record in use, its video parameters both requested and current.
inline void UseProgram(ProgramInterface* program) {
  core.program = program;
  core.requested = core.current = program->video;
}

// The renderer chosen and the service table filled for it.
inline void UseRenderer(RendererImplementation* renderer) {
  core.renderer = renderer;
  OVI_FillServiceTable();
}

// The renderer chosen and taken as initialised without calling it (tests of the layers above it).
inline void UseReadyRenderer(RendererImplementation* renderer) {
  UseRenderer(renderer);
  core.renderer_ready = true;
}

// A display wider than tall, as the program sees it when its reference size is wide too: no
// orientation turn in the frame's base transform.
inline void UseLandscapeDisplay() { screen_info.native_orientation = 4; }

// The frame-buffer transform at the given scale (1 is none), switched on.
inline void UseFrameBufferScale(float scale) {
  core.framebuffer_scale = scale;
  core.framebuffer_transform_disabled = false;
}

// Autoscaling of the program's reference size to the screen, keeping its aspect when asked: the
// feature words as prog.xml names them, and the set-up core initialisation does.
inline void UseAutoscaling(bool retain_aspect) {
  strcpy(core.program_features, retain_aspect ? "AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO" : "AUTOSCALE");
  core.autoscale = true;
  OVI_SetupAutoscaling();
}

// The size a display mode change leaves: the current video size and the native screen size.
inline void AdoptDisplaySize(int width, int height) {
  screen_info.native_width = core.current.width = width;
  screen_info.native_height = core.current.height = height;
}

// The frame's drawing ended and the renderer shut down and no longer chosen.
inline void StopRenderer() {
  OVI_EndFrameDrawing();
  OVI_ShutdownRenderer();
  core.renderer = nullptr;
}

// The engine as a test leaves it: queued events dropped, no program, threads and mutexes released.
inline void StopEngine() {
  OVI_ClearEventQueue();
  core.program = nullptr;
  OVI_ReleaseThreadsAndMutexes();
}

// The program's feature list as prog.xml gives it, for example "LEADERBOARDS,LOCAL_LEADERBOARDS".
inline void UseFeatures(const char* features) {
  snprintf(core.program_features, sizeof core.program_features, "%s", features);
}
