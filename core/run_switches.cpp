/*
 * Reads the run switches from core.command_line at start-up and carries out -frames and
 * -screenshot through hooks called in a fixed order. OVI_StartRunSwitches clears the shared state
 * and parses the switches. Before each present, OVI_CaptureFrameIfAsked reads either the numbered
 * frame, writing it at once, or every frame, keeping the latest. After each present,
 * OVI_CountPresentedFrame counts it and quits at the limit. OVI_FinishRunSwitches writes the held
 * frame or reports why none exists. The hooks share presented, frame_pixels and written, and every
 * screenshot failure sets exit code 1.
 */
#include "core/run_switches.h"

#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "core/service_table.h"
#include "render/bitmap.h"
#include "render/renderer.h"
#include "resources/image_codecs.h"

namespace {

RunSwitches switches;
int presented = 0;
// The frame read for the screenshot; without a frame number each frame replaces the last one.
unsigned char* frame_pixels = nullptr;
int frame_width = 0, frame_height = 0, frame_number = 0;
bool written = false;

// The command line's words; a word in double quotes may hold blanks.
std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  for (const char* at = line ? line : ""; *at;) {
    while (*at == ' ' || *at == '\t') ++at;
    if (!*at) break;
    std::string word;
    if (*at == '"') {
      for (++at; *at && *at != '"'; ++at) word += *at;
      if (*at == '"') ++at;
    } else {
      for (; *at && *at != ' ' && *at != '\t'; ++at) word += *at;
    }
    words.push_back(word);
  }
  return words;
}

// A whole positive decimal number below 2^31.
bool PositiveNumber(const std::string& text, int* value) {
  // At most ten digits keeps atoll in range. Signs, blanks and 0 fail, while leading zeros pass
  // ("007" is 7); "2147483648" passes the length test but fails the bound.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long long number = atoll(text.c_str());
  if (number < 1 || number > 0x7fffffff) return false;
  *value = static_cast<int>(number);
  return true;
}

void DropFrame() {
  free(frame_pixels);
  frame_pixels = nullptr;
  frame_width = frame_height = frame_number = 0;
}

// Reported as an error, and the run ends with exit code 1.
void Fail(const std::string& text) {
  OV_LogLevel(LOG_ERROR, "%s", text.c_str());
  core.exit_code = 1;
}

void WriteScreenshot() {
  Bitmap frame;
  memset(&frame, 0, sizeof frame);
  frame.name = const_cast<char*>("screenshot");
  frame.pixels = frame_pixels;
  frame.width = frame.image_width = frame_width;
  frame.height = frame.image_height = frame_height;
  if (OVI_WritePNG(&frame, switches.screenshot.c_str())) {
    OV_LogLevel(LOG_SYSTEM, "-screenshot: frame %d written to '%s' (%dx%d).", frame_number,
                switches.screenshot.c_str(), frame_width, frame_height);
  } else {
    Fail("-screenshot: could not write '" + switches.screenshot + "' (frame " + std::to_string(frame_number) + ").");
  }
  // Set even when writing failed, so that the shutdown hook neither writes again nor reports a
  // second error.
  written = true;
  DropFrame();
}

}  // namespace

bool OVI_ParseRunSwitches(const char* command_line, RunSwitches* out, std::string* problem) {
  *out = RunSwitches{};
  std::vector<std::string> words = Words(command_line);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Other words, the engine's own switches among them, are skipped. A switch takes the next word
    // as its value even when that starts with '-', and a repeated switch overrides the earlier
    // one.
    if (word != "-frames" && word != "-screenshot" && word != "-record" && word != "-replay") continue;
    if (i + 1 >= words.size()) {
      *problem = word + " needs a value";
      return false;
    }
    const std::string& value = words[++i];
    if (word == "-record" || word == "-replay") {
      (word == "-record" ? out->record : out->replay) = value;
      if (!out->record.empty() && !out->replay.empty()) {
        *problem = "-record and -replay cannot be given together";
        return false;
      }
      continue;
    }
    if (words[i - 1] == "-frames") {
      if (!PositiveNumber(value, &out->frames)) {
        *problem = "-frames needs a positive number of frames, not '" + value + "'";
        return false;
      }
      continue;
    }
    // The last '@' splits off the frame: "out/shot.png@120" gives the file "out/shot.png" and
    // frame 120. Without '@', the whole value is the file and the frame stays 0, the last frame.
    size_t at = value.rfind('@');
    out->screenshot = value.substr(0, at);
    if (at != std::string::npos && !PositiveNumber(value.substr(at + 1), &out->screenshot_frame)) {
      *problem = "-screenshot FILE@N needs a positive frame number, not '" + value.substr(at + 1) + "'";
      return false;
    }
    if (out->screenshot.empty()) {
      *problem = "-screenshot needs a file name";
      return false;
    }
  }
  return true;
}

const RunSwitches& OVI_RunSwitches() { return switches; }

bool OVI_StartRunSwitches() {
  DropFrame();
  presented = 0;
  written = false;
  std::string problem;
  if (!OVI_ParseRunSwitches(core.command_line, &switches, &problem)) {
    OV_LogLevel(LOG_ERROR, "Command line: %s.", problem.c_str());
    // The parser may have stored some switches before failing, so they are all cleared.
    switches = RunSwitches{};
    return false;  // the start-up stops (exit code 1 when unattended)
  }
  if (switches.frames) OV_LogLevel(LOG_SYSTEM, "-frames: the run ends after %d frames.", switches.frames);
  return true;
}

void OVI_CaptureFrameIfAsked() {
  if (switches.screenshot.empty() || written || !core.renderer) return;
  // This hook runs before presentation and presented is counted after it, so the frame about to be
  // shown is number presented + 1.
  int number = presented + 1;
  if (switches.screenshot_frame && number != switches.screenshot_frame) return;
  // In last-frame mode every frame is read here, freeing the previous one, so only the latest is
  // held at shutdown.
  DropFrame();
  if (!core.renderer->ReadFrame(&frame_pixels, &frame_width, &frame_height)) {
    Fail("-screenshot: frame " + std::to_string(number) + " could not be read from the renderer; nothing written to '" +
         switches.screenshot + "'.");
    written = true;
    return;
  }
  frame_number = number;
  if (switches.screenshot_frame) WriteScreenshot();
}

void OVI_CountPresentedFrame() {
  ++presented;
  // Equality ends the run once, at frame N, even though later frames keep counting.
  if (switches.frames && presented == switches.frames) {
    OV_LogLevel(LOG_SYSTEM, "-frames: %d frames run, shutting down.", presented);
    OV_Quit();
  }
}

void OVI_FinishRunSwitches() {
  if (switches.screenshot.empty() || written) {
    DropFrame();
    return;
  }
  // A held frame means last-frame mode, since a numbered frame is written and dropped as soon as
  // it is captured.
  if (frame_pixels) {
    WriteScreenshot();
  } else if (switches.screenshot_frame) {
    Fail("-screenshot: the run ended after " + std::to_string(presented) + " frames, before frame " +
         std::to_string(switches.screenshot_frame) + "; nothing written to '" + switches.screenshot + "'.");
  } else {
    Fail("-screenshot: no frame was drawn; nothing written to '" + switches.screenshot + "'.");
  }
}
