// Process entry of the native runtimes: loads prog.so from beside the executable. orvel_headless
// has no window; orvel asks for the SDL2 window (and with it the OpenGL renderer), SDL2 audio and
// SDL2's game controllers.
#include <string>

#include "core/lifecycle.h"
#include "platform/ov_window.h"
#ifdef ORVEL_DESKTOP_DEVICES
#include "input/sdl/xinput_sdl.h"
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
#ifdef ORVEL_DESKTOP_DEVICES
  // The mixer plays through SDL2 audio; without a device it fails and the null sound takes over.
  OVI_BrixSetVoiceLayer(OVI_CreateSdlVoiceLayer());
  // Game controllers through SDL2, read by the gamepad poll as XInput pads.
  OVI_SetXInputProvider(OVI_SdlXInputProvider());
#endif
  return OVI_Main(command_line.c_str());
}
