// The subsystems as the lifecycle, the frame and video (re)initialisation see them: one record
// each, listed once in core/subsystems.cpp in start-up order. Start-up walks the list forwards,
// shutdown walks the names of its own short list (the order the process ends in), and the frame
// and the renderer's life call each record's hooks in list order. Every hook may be null.
#pragma once

#include "orvel/orvel.h"

struct Subsystem {
  const char* name;
  // Its service-table slots (and the placeholders it owns), when the table is filled.
  void (*fill_slots)(EngineServices* table);
  // Core pre-initialisation and core initialisation steps; false ends the start-up.
  bool (*pre_initialize)();
  bool (*initialize)();
  // Shutdown (in the order of the shutdown list).
  void (*shutdown)();
  // Each frame while a renderer is ready: before the passes (with the frame's step), after the
  // passes (the engine still running), once the frame's drawing is flushed but not yet presented,
  // and after the frame was presented.
  void (*frame_begin)(float seconds);
  void (*after_passes)();
  void (*before_present)();
  void (*after_present)();
  // The application gained or lost focus.
  void (*set_active)(bool active);
  // Around the renderer's life: before it shuts down (GPU data released) and after it has been
  // initialised again (GPU data restored).
  void (*renderer_stopping)();
  void (*renderer_started)();
  // Each frame before frame_begin: true holds the program's time still this frame (step 0).
  bool (*pauses_frame)();
  // Each frame before frame_begin, with the frame's step in milliseconds (after the clamp): the step
  // to use instead (a replay gives the recorded one; others answer it unchanged).
  int (*frame_step)(int milliseconds);
  // After a video re-initialisation (the window and video parameters may be new).
  void (*video_reinitialized)();
};

// The records in start-up order.
const Subsystem* OVI_Subsystems(int* count);
// The names of the rows with a shutdown step, in the order the process ends in.
const char* const* OVI_ShutdownOrder(int* count);

// Calls one hook of every row that has it, in list order (the frame, focus, the renderer's life):
// OVI_CallSubsystems(&Subsystem::frame_begin, seconds).
template <typename... Arguments>
void OVI_CallSubsystems(void (*Subsystem::*hook)(Arguments...), Arguments... arguments) {
  int count;
  const Subsystem* rows = OVI_Subsystems(&count);
  for (int i = 0; i < count; ++i)
    if (rows[i].*hook) (rows[i].*hook)(arguments...);
}

// The frame's step after every row's frame_step hook, in list order.
int OVI_SubsystemsFrameStep(int milliseconds);
// True when a row's pauses_frame hook answers true (every row is asked).
bool OVI_SubsystemsPauseFrame();

// The start-up and shutdown walks.
void OVI_FillSubsystemSlots(EngineServices* table);
bool OVI_PreInitializeSubsystems();
bool OVI_InitializeSubsystems();
void OVI_ShutdownSubsystems();
