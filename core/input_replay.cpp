/*
 * Records each frame's input to a text file, or plays such a file back in place of the real input.
 * The subsystem hooks at the end drive it in this order: start, then step and frame begin on each
 * frame, after present, and finish. Every hook shares one file-scope ReplayState. When recording,
 * Record compares the global key, analog and pointer states with copies kept there and writes only
 * what changed, together with the queued input events. When replaying, Replay applies a frame's
 * changes to those copies and copies them over the globals on every frame, so an input with no
 * record keeps its last value. The reader checks the whole file before playback starts.
 */
#include "core/input_replay.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "base/core_state.h"
#include "base/log.h"
#include "core/run_switches.h"
#include "core/service_table.h"

namespace {

// kFormat is the header without its version, so the reader can tell a file of another format from
// a recording of another version.
const char kHeader[] = "ORVEL input recording 1";
const char kFormat[] = "ORVEL input recording ";

enum Mode { OFF, RECORDING, REPLAYING };

// Stop puts the session back to these defaults; keys, analogs and pointers have no initialisers,
// so ResetStates zeroes them whenever a mode starts.
struct ReplayState {
  Mode mode = OFF;
  std::string path;
  FILE* file = nullptr;       // the recording being written
  InputRecording recording;   // the recording being played
  size_t next = 0;            // its next frame
  // The count starts at 1 on the first frame begun, matching the file's "frame N" numbering.
  int frames = 0;             // frames begun
  int step = 0;               // the step of the frame about to begin
  // Keeps OVI_InputReplayAfterPresent from calling OV_Quit more than once.
  bool ended = false;
  // The states as the last recorded frame left them (recording), or as the replay sets them.
  int keys[KEY_CODES];
  float analogs[KEY_CODES];
  PointerState pointers[POINTERS];
};

ReplayState replay;

// Characters, pointer moves, buttons, the wheel, keys and focus: what the program gets from its
// player. Console lines (7) come again from the keys typed into the console.
bool IsInputEvent(int type) {
  // The same filter picks the events Record stores, the events Replay drops and the event types
  // the reader accepts.
  switch (type) {
    case OV_EVENT_CHARACTER:
    case OV_EVENT_POINTER_MOVED:
    case OV_EVENT_WHEEL:
    case OV_EVENT_POINTER_RELEASED:
    case OV_EVENT_POINTER_PRESSED:
    case OV_EVENT_KEY_PRESSED:
    case OV_EVENT_KEY_RELEASED:
    case OV_EVENT_FOCUS_CHANGED:
      return true;
    default:
      return false;
  }
}

// Only position and the two buttons decide whether Record writes a pointer.
bool SamePointer(const PointerState& a, const PointerState& b) {
  return a.x == b.x && a.y == b.y && a.left == b.left && a.right == b.right;
}

void ResetStates() {
  memset(replay.keys, 0, sizeof replay.keys);
  memset(replay.analogs, 0, sizeof replay.analogs);
  memset(replay.pointers, 0, sizeof replay.pointers);
}

// Both error paths and the finish call this, so it must also work when nothing is open.
void Stop() {
  if (replay.file) fclose(replay.file);
  replay = ReplayState{};
}

// Reads in 64 KiB chunks; an empty file still returns true, and the reader then refuses it as
// empty.
bool ReadWholeFile(const std::string& path, std::string* text) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, read);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// The first frame after ResetStates writes every nonzero state. A key pressed at frame 3 and held
// until frame 9 is written at frames 3 and 9 only.
void Record() {
  RecordedFrame frame;
  frame.number = replay.frames;
  frame.step = replay.step;
  for (int code = 0; code < KEY_CODES; ++code) {
    // The assignment inside the call also updates the copy, so the next frame compares against
    // this value.
    if (key_states[code] != replay.keys[code]) frame.keys.emplace_back(code, replay.keys[code] = key_states[code]);
    // The bytes are compared rather than the values, so a NaN that stays NaN is not rewritten and
    // a change between 0.0 and -0.0 is written.
    if (memcmp(&analog_values[code], &replay.analogs[code], sizeof(float)) != 0)
      frame.analogs.emplace_back(code, replay.analogs[code] = analog_values[code]);
  }
  for (int index = 0; index < POINTERS; ++index)
    if (!SamePointer(pointers[index], replay.pointers[index]))
      frame.pointers.emplace_back(index, replay.pointers[index] = pointers[index]);
  frame.events = OVI_CopyQueuedEvents(IsInputEvent);
  std::string text = OVI_WriteRecordedFrame(frame);
  // The file is flushed every frame so that it holds each finished frame. After a failure, Stop
  // sets the mode to OFF, so later frames are not recorded, no end line is written and the reader
  // refuses the file as cut short.
  if (fwrite(text.data(), 1, text.size(), replay.file) != text.size() || fflush(replay.file) != 0) {
    OV_LogLevel(LOG_ERROR, "-record: writing '%s' failed at frame %d; the recording stops.", replay.path.c_str(),
                replay.frames);
    core.exit_code = 1;
    Stop();
  }
}

void Replay() {
  // Real input events are dropped on every frame, including frames with no record.
  OVI_DropQueuedEvents(IsInputEvent);
  if (replay.next < replay.recording.frames.size() &&
      replay.recording.frames[replay.next].number == replay.frames) {
    const RecordedFrame& frame = replay.recording.frames[replay.next++];
    for (const auto& key : frame.keys) replay.keys[key.first] = key.second;
    for (const auto& analog : frame.analogs) replay.analogs[analog.first] = analog.second;
    for (const auto& pointer : frame.pointers) replay.pointers[pointer.first] = pointer.second;
    for (const ProgramEvent& event : frame.events) OVI_PostOwnedEvent(&event, nullptr, 0);
  }
  // The globals are overwritten on every frame, so live device states never reach the program
  // during a replay.
  memcpy(key_states, replay.keys, sizeof key_states);
  memcpy(analog_values, replay.analogs, sizeof analog_values);
  memcpy(pointers, replay.pointers, sizeof pointers);
}

// A whole decimal number, optionally signed, that fits an int.
bool Number(const std::string& word, int* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long long number = strtoll(word.c_str(), &end, 10);
  // A nonzero *end rejects trailing text, such as "12x". For example, "2147483648" parses but is
  // refused as out of int range.
  if (*end || number < -2147483648LL || number > 2147483647LL) return false;
  *value = static_cast<int>(number);
  return true;
}

bool Real(const std::string& word, float* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = strtof(word.c_str(), &end);
  // Any text that strtof consumes fully is accepted, including "1e3" or "inf".
  return !*end;
}

bool ValidCode(int code) { return code >= 0 && code < KEY_CODES; }

// One record line into the frame; false when it is malformed.
bool ReadRecord(const std::vector<std::string>& w, RecordedFrame* frame) {
  const std::string& kind = w[0];
  if (kind == "key") {
    int code, state;
    // The code is limited to KEY_CODES so that Replay's indexing stays in bounds; the state may be
    // any int.
    if (w.size() != 3 || !Number(w[1], &code) || !ValidCode(code) || !Number(w[2], &state)) return false;
    frame->keys.emplace_back(code, state);
  } else if (kind == "analog") {
    int code;
    float value;
    if (w.size() != 3 || !Number(w[1], &code) || !ValidCode(code) || !Real(w[2], &value)) return false;
    frame->analogs.emplace_back(code, value);
  } else if (kind == "pointer") {
    int index;
    PointerState p;
    if (w.size() != 6 || !Number(w[1], &index) || index < 0 || index >= POINTERS || !Real(w[2], &p.x) ||
        !Real(w[3], &p.y) || !Number(w[4], &p.left) || !Number(w[5], &p.right))
      return false;
    frame->pointers.emplace_back(index, p);
  } else if (kind == "event") {
    ProgramEvent event;
    // Ten words: the kind, the type and eight event words. Only input event types pass, so a
    // replay posts nothing else.
    if (w.size() != 10 || !Number(w[1], &event.type) || !IsInputEvent(event.type)) return false;
    for (int i = 0; i < 8; ++i)
      if (!Number(w[2 + i], &event.word[i])) return false;
    frame->events.push_back(event);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string OVI_WriteRecordedFrame(const RecordedFrame& frame) {
  std::string text;
  char line[256];
  snprintf(line, sizeof line, "frame %d %d\n", frame.number, frame.step);
  text += line;
  for (const auto& key : frame.keys) {
    snprintf(line, sizeof line, "key %d %d\n", key.first, key.second);
    text += line;
  }
  for (const auto& analog : frame.analogs) {
    // Nine significant digits are enough for any finite float to read back as the same value.
    snprintf(line, sizeof line, "analog %d %.9g\n", analog.first, static_cast<double>(analog.second));
    text += line;
  }
  for (const auto& pointer : frame.pointers) {
    const PointerState& p = pointer.second;
    snprintf(line, sizeof line, "pointer %d %.9g %.9g %d %d\n", pointer.first, static_cast<double>(p.x),
             static_cast<double>(p.y), p.left, p.right);
    text += line;
  }
  for (const ProgramEvent& e : frame.events) {
    snprintf(line, sizeof line, "event %d %d %d %d %d %d %d %d %d\n", e.type, e.word[0], e.word[1], e.word[2],
             e.word[3], e.word[4], e.word[5], e.word[6], e.word[7]);
    text += line;
  }
  return text;
}

// Clears the output first. Every record line attaches to the latest frame, and any non-comment
// line after the end line is refused.
bool OVI_ReadInputRecording(const std::string& text, InputRecording* recording, std::string* problem) {
  *recording = InputRecording{};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool ended = false;
  auto refuse = [&](const std::string& why) {
    *problem = why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // The carriage return is stripped so that files with CRLF line endings read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line.compare(0, sizeof kFormat - 1, kFormat) != 0) return refuse("it is not an ORVEL input recording");
      if (line != kHeader) return refuse("its version ('" + line.substr(sizeof kFormat - 1) + "') is not 1");
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words_in(line);
    std::vector<std::string> w;
    for (std::string word; words_in >> word;) w.push_back(word);
    std::string at = "line " + std::to_string(number) + " ('" + line.substr(0, 60) + "')";
    if (ended) return refuse(at + " follows the end line");
    if (w[0] == "frame") {
      RecordedFrame frame;
      // With no frame yet, previous is 0, so the first frame number must be at least 1. For
      // example, "frame 2 16" after frame 2 is refused.
      int previous = recording->frames.empty() ? 0 : recording->frames.back().number;
      if (w.size() != 3 || !Number(w[1], &frame.number) || !Number(w[2], &frame.step) || frame.number <= previous ||
          frame.step < 0)
        return refuse(at + " is not a frame after frame " + std::to_string(previous));
      recording->frames.push_back(frame);
    } else if (w[0] == "end") {
      int previous = recording->frames.empty() ? 0 : recording->frames.back().number;
      // The end may lie beyond the last frame line; the frames in between replay with the states
      // held.
      if (w.size() != 2 || !Number(w[1], &recording->end) || recording->end < previous)
        return refuse(at + " is not an end at or after frame " + std::to_string(previous));
      ended = true;
    } else if (recording->frames.empty() || !ReadRecord(w, &recording->frames.back())) {
      return refuse(at + " is not a record of a frame");
    }
  }
  if (number == 0) return refuse("it is empty");
  if (!ended) return refuse("it has no end line (the recording was cut short)");
  return true;
}

bool OVI_StartInputReplay() {
  // Any earlier session is closed first. When both switches are given, -record wins; with neither,
  // the mode stays OFF and the call succeeds.
  Stop();
  const RunSwitches& switches = OVI_RunSwitches();
  if (!switches.record.empty()) {
    replay.path = switches.record;
    replay.file = fopen(replay.path.c_str(), "wb");
    // Only the header goes out now; the end line is written by OVI_FinishInputReplay.
    if (!replay.file || fputs(kHeader, replay.file) < 0 || fputc('\n', replay.file) < 0) {
      OV_LogLevel(LOG_ERROR, "-record: cannot write '%s'.", replay.path.c_str());
      Stop();
      return false;
    }
    replay.mode = RECORDING;
    ResetStates();
    OV_LogLevel(LOG_SYSTEM, "-record: the session's input goes to '%s'.", replay.path.c_str());
  } else if (!switches.replay.empty()) {
    std::string text, problem;
    replay.path = switches.replay;
    if (!ReadWholeFile(replay.path, &text)) problem = "it cannot be read";
    if (problem.empty()) OVI_ReadInputRecording(text, &replay.recording, &problem);
    if (!problem.empty()) {
      OV_LogLevel(LOG_ERROR, "-replay: '%s' is refused: %s.", replay.path.c_str(), problem.c_str());
      Stop();
      return false;
    }
    replay.mode = REPLAYING;
    ResetStates();
    // The frame count reported is the end line's number.
    OV_LogLevel(LOG_SYSTEM, "-replay: '%s', %d frames; the real input is ignored.", replay.path.c_str(),
                replay.recording.end);
  }
  return true;
}

// This is called before the frame counter advances, so a replay looks for frames + 1. For example,
// with frames at 4 and a record "frame 5 16", it returns 16 whatever the measured step is. A
// recording writes a frame line for every frame, so the fallback is met only when a file lacks
// one.
int OVI_InputReplayStep(int milliseconds) {
  if (replay.mode == REPLAYING) {
    if (replay.next < replay.recording.frames.size() &&
        replay.recording.frames[replay.next].number == replay.frames + 1)
      return replay.recording.frames[replay.next].step;
    return milliseconds;
  }
  replay.step = milliseconds;
  return milliseconds;
}

void OVI_InputReplayFrameBegin(float) {
  if (replay.mode == OFF) return;
  // The counter advances before Record or Replay, so both see the frame's own number.
  ++replay.frames;
  if (replay.mode == RECORDING) Record();
  else Replay();
}

void OVI_InputReplayAfterPresent() {
  if (replay.mode != REPLAYING || replay.ended || replay.frames < replay.recording.end) return;
  replay.ended = true;
  OV_LogLevel(LOG_SYSTEM, "-replay: the recording's %d frames are replayed; the run ends.", replay.frames);
  OV_Quit();
}

void OVI_FinishInputReplay() {
  if (replay.mode == RECORDING && replay.file) {
    // Written before the close, so a recording that ends normally always carries its frame count.
    fprintf(replay.file, "end %d\n", replay.frames);
    if (fclose(replay.file) != 0) {
      OV_LogLevel(LOG_ERROR, "-record: closing '%s' failed.", replay.path.c_str());
      core.exit_code = 1;
    } else {
      OV_LogLevel(LOG_SYSTEM, "-record: %d frames written to '%s'.", replay.frames, replay.path.c_str());
    }
    // Cleared so that the Stop below does not close the file a second time.
    replay.file = nullptr;
  }
  Stop();
}
