// The runtime's own switches for scripted and unattended runs, read from the command line:
//   -frames N           run N frames, then shut down as when the program quits
//   -screenshot FILE    write the last frame before shutdown as a PNG file
//   -screenshot FILE@N  write frame N (the first frame is 1) as a PNG file
//   -record FILE        write the session's input to FILE (core/input_replay.h)
//   -replay FILE        play a recorded session's input back instead of the real input
// FILE is a path of the operating system, relative to the working folder. A screenshot that cannot
// be taken or written is reported and makes the process exit with 1.
#pragma once

#include <string>

struct RunSwitches {
  int frames;               // 0: no limit
  std::string screenshot;   // empty: none
  int screenshot_frame;     // 0: the last frame
  std::string record;       // empty: none
  std::string replay;       // empty: none
};

// Reads the switches from a command line; false with a message naming the malformed one.
bool OVI_ParseRunSwitches(const char* command_line, RunSwitches* switches, std::string* problem);

// The switches read at start-up.
const RunSwitches& OVI_RunSwitches();

// The subsystem row's hooks (core/subsystems.cpp).
bool OVI_StartRunSwitches();       // pre-initialisation: reads core.command_line
void OVI_CaptureFrameIfAsked();    // the frame is drawn, not yet presented
void OVI_CountPresentedFrame();    // after the frame was presented: -frames ends the run
void OVI_FinishRunSwitches();      // shutdown: the last frame's screenshot
