// Input sessions recorded (-record FILE) and played back (-replay FILE).
//
// A recording holds, for every frame, the frame's step and the input the program met at the start
// of the frame: the key states, analog values and pointers that changed since the frame before,
// and the input events queued for it (characters, pointer moves, buttons, the wheel, keys, focus;
// console lines are not stored, they come again from the replayed keys). A replay sets the same
// states and queues the same events at the same frames with the same steps, and drops the real
// input, so a program that takes its time from the engine runs the session again exactly. After
// the recording's last frame the replay ends the run.
//
// The file is text, one record per line, and starts with its format and version:
//   ORVEL input recording 1
//   frame N STEP               the N-th frame (from 1) and its step in milliseconds
//   key CODE STATE             a key state word that changed
//   analog CODE VALUE          an analog value that changed
//   pointer INDEX X Y LEFT RIGHT
//   event TYPE W0 W1 W2 W3 W4 W5 W6 W7
//   end N                      the session ended after frame N
// Lines starting with '#' are comments. A file that does not start with the first line, has
// another version, a malformed line or no end line is refused with the line's number.
#pragma once

#include <string>
#include <vector>

#include "base/events.h"

struct RecordedFrame {
  int number;
  int step;
  std::vector<std::pair<int, int>> keys;
  std::vector<std::pair<int, float>> analogs;
  std::vector<std::pair<int, PointerState>> pointers;
  std::vector<ProgramEvent> events;
};

struct InputRecording {
  std::vector<RecordedFrame> frames;  // in frame order, one per frame
  int end;                            // the last frame
};

// Reads a recording's text; false with a message saying why it is refused.
bool OVI_ReadInputRecording(const std::string& text, InputRecording* recording, std::string* problem);
// The text of one frame's records.
std::string OVI_WriteRecordedFrame(const RecordedFrame& frame);

// The subsystem row's hooks (core/subsystems.cpp); the row runs after the input implementations.
bool OVI_StartInputReplay();          // pre-initialisation: opens the recording or reads the replay
int OVI_InputReplayStep(int milliseconds);
void OVI_InputReplayFrameBegin(float seconds);
void OVI_InputReplayAfterPresent();
void OVI_FinishInputReplay();         // shutdown: the recording's end line
