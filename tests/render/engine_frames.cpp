// Frames run by the engine's own frame (OVI_Frame) with the Direct3D 9 renderer (natively the
// OpenGL one), each with the pixels it must show, for tests/render/check_pixels.py: a
// frame-buffer scale of one half (the program's frame shrunk about the screen centre, black around it) and autoscaling of a reference
// size wider than the window's (black bars above and below). Before the frames it checks the
// window class's icons and that ORVEL_D3D9.exe (the path on the command line) carries icon 102.
#ifdef _WIN32
#include <windows.h>
#endif

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "core/frame.h"
#include "core/service_table.h"
#include "core/video.h"
#include "platform/ov_window.h"
#include "tests/render/frame_program.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

namespace {


const EngineServices& ov = service_table;
ProgramInterface record;
std::vector<ExpectedPixel> expected;

const int kBlue[3] = {51, 102, 153};

ov_bool OV_CALL Init() { return 1; }

// The program's frame: a blue background and a red rectangle at (40, 40), 200 by 120.
void OV_CALL Render(float) {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  const float red = 1, none = 0, x = 40, y = 40, w = 200, h = 120;
  ov.OV_SetColor(&red, &none, &none);
  ov.OV_DrawRectangle(&x, &y, &w, &h);
}

void Expect(const char* name, int x, int y, int r, int g, int b) { expected.push_back(ExpectedPixel{name, x, y, r, g, b, 3}); }
void ExpectBlue(const char* name, int x, int y) { Expect(name, x, y, kBlue[0], kBlue[1], kBlue[2]); }
void ExpectRed(const char* name, int x, int y) { Expect(name, x, y, 255, 0, 0); }
void ExpectBlack(const char* name, int x, int y) { Expect(name, x, y, 0, 0, 0); }

bool Stage(int number) { return ShowStage(number, &expected); }

#ifdef _WIN32
int IconWidth(HICON icon) {
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap = {};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// The class's large and small icons come from icon 102 of this program (linked with the
// runtime's resource script), and the runtime itself carries that icon.
bool IconsPresent(const char* runtime) {
  HWND window = static_cast<HWND>(OVI_WindowHandle());
  HICON large = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
  HICON small = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM));
  int large_width = IconWidth(large), small_width = IconWidth(small);
  if (large_width != GetSystemMetrics(SM_CXICON) || small_width != GetSystemMetrics(SM_CXSMICON)) {
    fprintf(stderr, "engine_frames: class icons %d and %d pixels wide, expected %d and %d\n", large_width, small_width,
            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CXSMICON));
    return false;
  }
  std::string path = runtime;  // a Unix path from ctest is drive Z: under Wine
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  bool found = module && FindResourceA(module, MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  if (module) FreeLibrary(module);
  if (!found) fprintf(stderr, "engine_frames: no icon 102 in '%s'\n", runtime);
  return found;
}
#else
// The icon is a resource of the Windows executables; the SDL2 window has none to check.
bool IconsPresent(const char*) { return true; }
#endif

}  // namespace

FRAME_PROGRAM_MAIN(command_line) {
  StartEngine();
  if (!OpenFrameWindow("engine_frames", &record, "ORVEL engine frames", Init, Render)) return 1;
  EnterRunLoop();
  bool ok = IconsPresent(command_line);

  // Half the frame-buffer scale: the program's 480x320 become 240x160 at (120, 80), the red
  // rectangle 100x60 at (140, 100).
  UseFrameBufferScale(0.5f);
  ExpectRed("scaled_centre", 190, 130);
  ExpectRed("scaled_top_left", 143, 103);
  ExpectRed("scaled_bottom_right", 237, 157);
  ExpectBlue("left_of_rectangle", 136, 130);
  ExpectBlue("right_of_rectangle", 244, 130);
  ExpectBlue("above_rectangle", 190, 96);
  ExpectBlue("below_rectangle", 190, 164);
  ExpectBlue("frame_top_left", 124, 84);
  ExpectBlue("frame_bottom_right", 355, 235);
  ExpectBlack("outside_left", 116, 160);
  ExpectBlack("outside_right", 364, 160);
  ExpectBlack("outside_top", 240, 76);
  ExpectBlack("outside_bottom", 240, 244);
  ExpectBlack("outside_corner", 20, 20);
  ok = ok && Stage(1);

  // A 400x200 reference on the 480x320 window, keeping its aspect: scale 1.2, the program's area
  // 480x240 at (0, 40); the rectangle 240x144 at (48, 88); black bars above and below.
  UseFrameBufferScale(1.0f);
  record.video.reference_width = 400;
  record.video.reference_height = 200;
  UseAutoscaling(true);
  ExpectRed("autoscaled_centre", 168, 160);
  ExpectRed("autoscaled_top_left", 51, 91);
  ExpectRed("autoscaled_bottom_right", 285, 229);
  ExpectBlue("left_of_autoscaled", 44, 160);
  ExpectBlue("right_of_autoscaled", 292, 160);
  ExpectBlue("above_autoscaled", 168, 84);
  ExpectBlue("below_autoscaled", 168, 236);
  ExpectBlue("area_top_right", 476, 43);
  ExpectBlue("area_bottom_left", 3, 276);
  ExpectBlack("bar_top", 240, 20);
  ExpectBlack("bar_top_edge", 240, 37);
  ExpectBlack("bar_bottom", 240, 300);
  ExpectBlack("bar_bottom_edge", 240, 282);
  ok = ok && Stage(2);

  StopRenderer();
  OVI_DestroyWindow();
  return ok ? 0 : 1;
}
