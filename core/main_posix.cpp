// Process entry of the native runtimes: loads prog.so from beside the executable. orvel_headless
// has no window; orvel asks for the SDL2 window (and with it the OpenGL renderer).
#include <string>

#include "core/lifecycle.h"
#include "platform/ov_window.h"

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
  return OVI_Main(command_line.c_str());
}
