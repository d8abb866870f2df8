// Text drawn by the Direct3D 9 renderer (natively the OpenGL one) through the engine's frame, checked by
// tests/render/check_pixels.py. Stage 1: a hand-made Latin-1 font of solid 8 x 12 glyph boxes
// (tests/fonts/font_builder.h) at text scale 3: glyph boxes where the pen puts them, colour tags
// (opaque and half-transparent), an inline image, right-aligned text; and a UTF-8 font that has
// only the letter A drawing a character it lacks (U+2588, the full block), rendered from
// global.ttf (DejaVu Sans copied beside the program). Stage 2: the console opened on its toggle
// key, its view and a logged line of full blocks on screen.
#ifdef _WIN32
#include <windows.h>
#endif

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "core/frame.h"
#include "core/overlay.h"
#include "core/service_table.h"
#include "core/video.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "platform/ov_window.h"
#include "resources/fonts.h"
#include "tests/fonts/font_builder.h"
#include "tests/render/frame_program.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

namespace {

const EngineServices& ov = service_table;
ProgramInterface record;
std::vector<ExpectedPixel> expected;
Font* hand = nullptr;
Font* boxes = nullptr;
bool draw_text = true;

const int kBlue[3] = {51, 102, 153};
const int kToggleKey = 9;       // Tab
const char* kFullBlock = "\xe2\x96\x88";  // U+2588 in UTF-8
const int kFullBlockCode = 0x2588;

// A UTF-8 font of size 40 with one glyph, A: a 16 x 24 white box at offset (2, 8), advance 20.
std::string BoxFont() {
  Bytes b;
  b.Text("GLY_Font_v6").Text("UTF-8").I32(0).I32(40).I32(48).I32(1);
  b.I32('A').U16(8).U16(2).U16(20).U8(0).U16(16).U16(24).Fill(16 * 24 * 4, static_cast<char>(0xff));
  return b.data;
}

// A 6 x 6 magenta TGA (uncompressed, 32 bits).
std::string DotImage() {
  Bytes b;
  b.U8(0).U8(0).U8(2).Fill(9).U16(6).U16(6).U8(32).U8(8);
  for (int i = 0; i < 36; ++i) b.U8(255).U8(0).U8(255).U8(255);  // blue, green, red, alpha
  return b.data;
}

bool CopyGlobalFont() {
#ifdef _WIN32
  std::string path = std::string("Z:") + GLOBAL_TTF;
  for (char& c : path)
    if (c == '/') c = '\\';
  return CopyFileA(path.c_str(), "global.ttf", FALSE) != 0;
#else
  FILE* in = fopen(GLOBAL_TTF, "rb");
  if (!in) return false;
  std::string bytes;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
  fclose(in);
  WriteFile("global.ttf", bytes);
  return !bytes.empty();
#endif
}

void Colour(float r, float g, float b, float a) {
  ov.OV_SetColor(&r, &g, &b);
  ov.OV_SetAlpha(&a);
}

void Text(Font* font, float x, float y, const char* text) { ov.OV_DrawText(font, &x, &y, "%s", text); }

ov_bool OV_CALL Init() { return 1; }

void OV_CALL Render(float) {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  if (!draw_text) return;
  const float three = 3, one = 1, none = 0;
  ov.OV_SetTextScale(&three, &three, &none);
  ov.OV_SetTextFlags(0);
  Colour(1, 1, 1, 1);
  Text(hand, 40, 40, "AB");
  Text(hand, 40, 100, "|ff0000|A|00ff00|B|0000ff80|A");
  Colour(1, 1, 1, 1);
  Text(hand, 40, 160, "A|img src='dot' scale=2|B");
  ov.OV_SetTextFlags(1);
  Text(hand, 440, 40, "AB");
  ov.OV_SetTextFlags(0);
  ov.OV_SetTextScale(&one, &one, &none);
  Colour(1, 1, 0, 1);
  Text(boxes, 40, 240, (std::string("A") + kFullBlock).c_str());
}

void Expect(const char* name, int x, int y, int r, int g, int b, int tolerance = 3) {
  expected.push_back(ExpectedPixel{name, x, y, r, g, b, tolerance});
}
void ExpectBlue(const char* name, int x, int y) { Expect(name, x, y, kBlue[0], kBlue[1], kBlue[2]); }
void ExpectWhite(const char* name, int x, int y) { Expect(name, x, y, 255, 255, 255); }

bool Stage(int number) { return ShowStage(number, &expected); }

const Glyph* GlyphOf(Font* font, int code) {
  int index = OVI_GlyphIndex(font, code);
  return index >= 0 ? &font->glyphs[index] : nullptr;
}

// Stage 1. At text scale 3 a Latin-1 line drawn at (x, y) starts at origin (x, y - 6); glyph n
// of the line (pen 10 n font units) is a box from x + 3 (10 n + 1) to 24 pixels right of that,
// from y - 6 to 36 pixels below.
bool GlyphStage() {
  // Line 1, "AB" at (40, 40): boxes 43..67 and 73..97, rows 34..70.
  ExpectWhite("first_glyph", 55, 52);
  ExpectWhite("second_glyph", 85, 52);
  ExpectBlue("between_glyphs", 70, 52);
  ExpectBlue("above_glyphs", 55, 31);
  ExpectBlue("below_glyphs", 55, 73);
  // Right-aligned "AB" ending at x = 440: the line (20 font units, 60 pixels) starts at 380.
  ExpectWhite("right_aligned_first", 395, 52);
  ExpectWhite("right_aligned_second", 425, 52);
  ExpectBlue("left_of_right_aligned", 377, 52);
  // Line 2 at (40, 100), rows 94..130: red A, green B, then A in half-transparent blue over the
  // background.
  Expect("red_tag", 55, 112, 255, 0, 0);
  Expect("green_tag", 85, 112, 0, 255, 0);
  Expect("half_blue_tag", 115, 112, 25, 51, 204, 4);
  // Line 3 at (40, 160): A, a 6 x 6 image at scale 2 (12 font units wide, centred 6 units after
  // the pen, at 9 units below the origin: half the letter a's height plus 3), then B at pen 22.
  ExpectWhite("before_image", 55, 172);
  Expect("image_centre", 40 + 3 * 16, 154 + 3 * 9, 255, 0, 255);
  Expect("image_left", 40 + 3 * 10 + 2, 154 + 3 * 9, 255, 0, 255);
  ExpectWhite("after_image", 40 + 3 * 23 + 12, 172);
  // The UTF-8 font at scale 1 from (40, 240): its A box at 42..58 x 248..272 in yellow; then
  // the full block from the TrueType font at pen 20.
  Expect("own_glyph", 50, 260, 255, 255, 0);
  const Glyph* block = GlyphOf(boxes, kFullBlockCode);
  if (!block || block->width < 8 || block->height < 8) {
    fprintf(stderr, "text_frames: the full block was not added from the TrueType font\n");
    return false;
  }
  int left = 40 + 20 + block->x_offset, top = 240 + block->y_offset;
  Expect("fallback_glyph", left + block->width / 2, top + block->height / 2, 255, 255, 0);
  ExpectBlue("after_fallback_glyph", 40 + 20 + block->advance + 6, top + block->height / 2);
  return Stage(1);
}

// Stage 2. The console starts from a fresh log holding two lines: "Logging started ..." and a
// line of full blocks; its glyphs are in the console font before it opens, so drawing adds none
// (and logs nothing), and the atlas is packed beforehand. The 480 x 320 view opens to 256 pixels; the newest entry is drawn one
// step (0.9 line height) above the input line at text scale 0.9, at x = 110 (no thread name).
bool ConsoleStage() {
  Font* font = OVI_ConsoleFont();
  if (!font) return false;
  for (int c = 32; c < 127; ++c) OVI_FindGlyph(font, c);
  OVI_FindGlyph(font, kFullBlockCode);
  OV_RecreateFontAtlas(font);  // packed now: packing logs its choice of size
  OVI_CloseConsole();
  OVI_ResetConsole(kToggleKey);
  OVI_StartLogging(true, false, 0);
  std::string blocks;
  for (int i = 0; i < 20; ++i) blocks += kFullBlock;
  OV_Log("%s", blocks.c_str());

  draw_text = false;
  ProgramEvent key;
  OV_InitEvent(&key, OV_EVENT_KEY_PRESSED);
  key.word[0] = kToggleKey;
  OV_PostEvent(&key);
  for (int i = 0; i < 200 && OVI_ConsoleOpenAmount() < 1.0f; ++i) {
    Frame();
    StagePause(5);
  }
  if (!OVI_ConsoleOpen() || OVI_ConsoleOpenAmount() < 1.0f) {
    fprintf(stderr, "text_frames: the console did not open on its key\n");
    return false;
  }
  int entries = OVI_LogEntryCount();
  if (entries != 2) fprintf(stderr, "text_frames: %d log entries, expected 2\n", entries);

  const Glyph* block = GlyphOf(font, kFullBlockCode);
  if (!block) return false;
  float height = 256, step = font->line_height * 0.9f;
  float input_y = height - font->line_height - 4, line_y = input_y - step;
  int x = static_cast<int>(110 + 0.9f * (3 * block->advance + block->x_offset + block->width / 2.0f));
  int y = static_cast<int>(line_y + 0.9f * (block->y_offset + block->height / 2.0f));
  ExpectWhite("console_text", x, y);
  Expect("console_view", 420, 100, 8, 15, 23);
  Expect("console_separator", 420, 255, 102, 102, 128);
  ExpectBlue("below_console", 240, 290);
  return Stage(2);
}

}  // namespace

FRAME_PROGRAM_MAIN(command_line) {
  WriteFile("hand.mft", HandFont());
  WriteFile("boxes.mft", BoxFont());
  WriteFile("dot.tga", DotImage());
  if (!CopyGlobalFont()) {
    fprintf(stderr, "text_frames: no %s to copy as global.ttf\n", GLOBAL_TTF);
    return 1;
  }
  StartEngine();
  OVFS_SetBaseFolder("res", ".");
  OVFS_Start();
  OV_AddSearchPath("res://", 0);
  if (!OpenFrameWindow("text_frames", &record, "ORVEL text frames", Init, Render)) return 1;
  AdoptDisplaySize(480, 320);
  EnterRunLoop();

  hand = ov.OV_GetFont("hand.mft");
  boxes = ov.OV_GetFont("boxes.mft");
  bool ok = hand && boxes;
  if (!ok) fprintf(stderr, "text_frames: the hand-made fonts did not load\n");
  for (int i = 0; ok && i < 3; ++i) Frame();  // the fallback glyph is added on the first draw
  ok = ok && GlyphStage();
  ok = ok && ConsoleStage();

  StopRenderer();
  OVI_DestroyWindow();
  OVFS_Stop();
  return ok ? 0 : 1;
}
