// Process entry of the native runtimes: loads prog.so from beside the executable. orvel_headless
// has no window; orvel asks for the SDL2 window (and with it the OpenGL renderer) and SDL2 audio.
#include <string>

#include "core/lifecycle.h"
#include "platform/ov_window.h"
#ifdef ORVEL_DESKTOP_AUDIO
#include "sound/brix/mixer.h"
#include "sound/brix/voice_layer.h"
#endif

#ifndef ORVEL_WINDOW_BACK_END
#define ORVEL_WINDOW_BACK_END "headless"
#endif

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  OVI_PreferWindowBackEnd(ORVEL_WINDOW_BACK_END);
#ifdef ORVEL_DESKTOP_AUDIO
  // The mixer plays through SDL2 audio; without a device it fails and the null sound takes over.
  OVI_BrixSetVoiceLayer(OVI_CreateSdlVoiceLayer());
#endif
  return OVI_Main(command_line.c_str());
}
