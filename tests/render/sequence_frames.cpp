// Bitmap sequences drawn frame by frame by the Direct3D 9 renderer (natively the OpenGL one)
// through the engine's frame,
// checked by tests/render/check_pixels.py. The program writes five numbered frames (walk_0000.tga
// to walk_0004.tga, each a left and a right half of two colours, the last equal to the second)
// and loads them twice: as the wildcard name walk_*.tga (one texture per frame) and as walk.bms,
// which the loader builds from the same files (duplicates stored once, one atlas) and reads back.
// Each stage selects one frame with OV_SetBitmapFrame and both bitmaps must show its colours.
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
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "platform/ov_window.h"
#include "render/bitmap.h"
#include "tests/render/frame_program.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

namespace {

const EngineServices& ov = service_table;
ProgramInterface record;
std::vector<ExpectedPixel> expected;
Bitmap* wildcard = nullptr;
Bitmap* sequence = nullptr;

enum { kSide = 64, kFrames = 5 };

struct Colour {
  int r, g, b;
};
// Each frame's left and right halves; frame 4 repeats frame 1.
const Colour kHalves[kFrames][2] = {
    {{255, 0, 0}, {0, 255, 0}},
    {{0, 0, 255}, {255, 255, 0}},
    {{255, 0, 255}, {0, 255, 255}},
    {{255, 255, 255}, {128, 64, 0}},
    {{0, 0, 255}, {255, 255, 0}},
};
const int kBackground[3] = {51, 102, 153};
const float kWildcardX = 40, kSequenceX = 200, kTop = 40;

// An uncompressed 32-bit TGA, rows stored top first.
bool WriteFrame(int number) {
  char name[32];
  snprintf(name, sizeof name, "walk_%.4d.tga", number);
  FILE* out = fopen(name, "wb");
  if (!out) return false;
  unsigned char header[18] = {0, 0, 2};
  header[12] = kSide;
  header[14] = kSide;
  header[16] = 32;
  header[17] = 0x28;
  fwrite(header, 1, sizeof header, out);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const Colour& c = kHalves[number][x < kSide / 2 ? 0 : 1];
      unsigned char pixel[4] = {static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.g),
                                static_cast<unsigned char>(c.r), 255};
      fwrite(pixel, 1, 4, out);
    }
  return fclose(out) == 0;
}

ov_bool OV_CALL Init() { return 1; }

void OV_CALL Render(float) {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  const float white = 1;
  ov.OV_SetColor(&white, &white, &white);
  ov.OV_DrawBitmap(wildcard, &kWildcardX, &kTop);
  ov.OV_DrawBitmap(sequence, &kSequenceX, &kTop);
}

// The middle of each half of the frame drawn at left, away from the edges that filtering blends.
void ExpectFrame(const char* which, int left, int frame) {
  for (int half = 0; half < 2; ++half) {
    const Colour& c = kHalves[frame][half];
    std::string name = std::string(which) + (half ? "_right" : "_left");
    expected.push_back(ExpectedPixel{name, left + kSide / 4 + half * kSide / 2, static_cast<int>(kTop) + kSide / 2,
                                     c.r, c.g, c.b, 3});
  }
}

bool Stage(int number) { return ShowStage(number, &expected); }

}  // namespace

FRAME_PROGRAM_MAIN(command_line) {
  for (int i = 0; i < kFrames; ++i)
    if (!WriteFrame(i)) {
      fprintf(stderr, "sequence_frames: cannot write frame %d\n", i);
      return 1;
    }
  StartEngine();
  OVFS_SetBaseFolder("res", ".");
  OVFS_Start();
  OV_AddSearchPath("res://", 0);
  if (!OpenFrameWindow("sequence_frames", &record, "ORVEL sequence frames", Init, Render)) return 1;
  EnterRunLoop();

  wildcard = ov.OV_LoadBitmap("res://walk_*.tga", 4);
  sequence = ov.OV_LoadBitmap("res://walk.bms", 4);
  bool ok = true;
  if (!wildcard || wildcard->frame_count != kFrames || !sequence || sequence->frame_count != kFrames ||
      !sequence->atlas) {
    fprintf(stderr, "sequence_frames: the sequences did not load (%d and %d frames)\n",
            wildcard ? wildcard->frame_count : -1, sequence ? sequence->frame_count : -1);
    ok = false;
  }

  // Frame 8 of five is frame 3; frame 4 is the duplicate of frame 1 and shows its pixels.
  const int shown[] = {0, 1, 2, 8, 4};
  for (int stage = 0; ok && stage < 5; ++stage) {
    ov.OV_SetBitmapFrame(wildcard, shown[stage]);
    ov.OV_SetBitmapFrame(sequence, shown[stage]);
    int frame = shown[stage] % kFrames;
    ExpectFrame("wildcard", static_cast<int>(kWildcardX), frame);
    ExpectFrame("bms", static_cast<int>(kSequenceX), frame);
    expected.push_back(ExpectedPixel{"between", 150, 72, kBackground[0], kBackground[1], kBackground[2], 3});
    expected.push_back(ExpectedPixel{"below", 232, 120, kBackground[0], kBackground[1], kBackground[2], 3});
    ok = Stage(stage + 1);
  }

  if (wildcard) ov.OV_ReleaseBitmap(wildcard);
  if (sequence) ov.OV_ReleaseBitmap(sequence);
  StopRenderer();
  OVI_DestroyWindow();
  OVFS_Stop();
  return ok ? 0 : 1;
}
