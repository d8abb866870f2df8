// The CPU cost of text. A frame lays out and submits a 1,000-character paragraph (wrapped at 800
// pixels, two colour tags) through OV_DrawText with the headless renderer, for a Latin-1 and a
// UTF-8 font of the printable ASCII characters (8 x 12 images, each drawn as a quad; checked before
// timing); the time per character is set beside the quad
// submission floor of the sprite benchmark (a quad filled and copied with memcpy), goal at most
// 2x. Characters from the TrueType font: rendering 256 glyphs at 14 pixels through the engine's
// fallback (a glyph record in the renderer's layout) beside FreeType rendering the same glyphs
// from the same face file directly, goal at most 1.2x; and adding those glyphs to UTF-8 fonts of
// 100 and of 5,000 glyphs as drawing does, goal at most 1.2x FreeType's rendering for both.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "benchmarks/quad_floor.h"
#include "benchmarks/ratio_reporter.h"
#include "core/lifecycle.h"
#include "core/service_table.h"
#include "core/video.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "render/drawing_state.h"
#include "render/renderer_headless.h"
#include "resources/fonts.h"
#include "resources/text.h"

namespace {

const int kFloorQuads = 100000;
const int kFallbackGlyphs = 256;
const int kFallbackPixels = 14;
const int kSmallFont = 100;    // glyphs a font has before the fallback characters are added
const int kLargeFont = 5000;
const int kKerningGlyphs = 64;

class BenchRenderer : public RendImpHeadless {
 public:
  void Present() override {}
  void DrawIndexedTriangles(RenderVertexBuffer*, int, RenderIndexBuffer*, int triangles) override {
    quads += triangles / 2;
  }
  long quads = 0;  // drawn so far
};

BenchRenderer renderer;
ProgramInterface record;
std::string paragraph;
Font* latin1 = nullptr;
Font* utf8 = nullptr;
std::vector<int> fallback_codes;
std::vector<unsigned char> face_file;

void IgnoreLog(int, const char* line) {
  static const bool shown = getenv("TEXT_BENCH_LOG") != nullptr;  // looked up once, not per line
  if (shown) fprintf(stderr, "%s\n", line);
}

// A version-6 font of the printable ASCII characters: 8 x 12 white images, advance 10 (space 5).
// A Latin-1 font finds a character's glyph at the index of its code, so its file has all 256
// entries (those outside 32..126 without image or advance); a UTF-8 font finds glyphs by code and
// has the 95 only.
std::string AsciiFont(const char* encoding, bool indexed_by_code) {
  std::string b;
  auto u8 = [&](unsigned v) { b += static_cast<char>(v); };
  auto u16 = [&](unsigned v) { u8(v & 0xff), u8(v >> 8 & 0xff); };
  auto i32 = [&](int v) { u16(static_cast<unsigned>(v) & 0xffff), u16(static_cast<unsigned>(v) >> 16); };
  b += "GLY_Font_v6";
  b += '\0';
  b += encoding;
  b += '\0';
  int first = indexed_by_code ? 0 : 32, end = indexed_by_code ? 256 : 127;
  i32(3), i32(12), i32(15), i32(end - first);
  for (int code = first; code < end; ++code) {
    bool printable = code >= 32 && code < 127;
    i32(code), u16(0), u16(1), u16(!printable ? 0 : code == ' ' ? 5 : 10), u8(0);
    if (!printable || code == ' ') {
      u16(0), u16(0);
      continue;
    }
    u16(8), u16(12);
    b.append(8 * 12 * 4, static_cast<char>(0xff));
  }
  return b;
}

// 1,000 characters of words; the second and the sixth sentence are coloured.
std::string Paragraph() {
  const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while",
                         "seven", "wizards", "hex", "every", "jolly", "box", "of", "mazes", "and", "quartz"};
  std::string text;
  int glyphs = 0, word = 0;
  while (glyphs < 1000) {
    std::string next = words[word % 20];
    if (word % 17 == 16) next += ".";
    if (word == 20) text += "|ffcc00|";
    if (word == 40) text += "|ffffff|";
    if (glyphs + 1 + static_cast<int>(next.size()) > 1000) next.resize(static_cast<size_t>(1000 - glyphs - 1));
    if (glyphs > 0) text += ' ', ++glyphs;
    text += next;
    glyphs += static_cast<int>(next.size());
    ++word;
  }
  return text;
}

// The characters of a text that have an image (not the spaces, not the tags between bars).
int DrawnCharacters(const std::string& text) {
  int count = 0;
  bool tag = false;
  for (char c : text) {
    if (c == '|') tag = !tag;
    else if (!tag && c != ' ') ++count;
  }
  return count;
}

// Whether drawing the paragraph with the font draws a quad for each of its characters.
bool DrawsEveryCharacter(Font* font) {
  const float x = 20, y = 20, wrap = 800;
  OV_SetTextWrapWidth(&wrap);
  long before = renderer.quads;
  OV_DrawText(font, &x, &y, "%s", paragraph.c_str());
  OVI_FlushBatch();
  return renderer.quads - before == DrawnCharacters(paragraph);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return;
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
}

std::string ReadFile(const char* path) {
  std::string bytes;
  FILE* in = fopen(path, "rb");
  if (!in) return bytes;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
  fclose(in);
  return bytes;
}

void DrawParagraph(benchmark::State& state, Font* font) {
  const float x = 20, y = 20, wrap = 800;
  OV_SetTextWrapWidth(&wrap);
  for (auto _ : state) {
    OV_DrawText(font, &x, &y, "%s", paragraph.c_str());
    OVI_FlushBatch();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void DrawLatin1(benchmark::State& state) { DrawParagraph(state, latin1); }
void DrawUtf8(benchmark::State& state) { DrawParagraph(state, utf8); }

void QuadFloor(benchmark::State& state) {
  std::vector<OV_Vertex> ring = QuadFloorRing();
  for (auto _ : state) WriteQuadFloor(ring, kFloorQuads);
  state.SetItemsProcessed(state.iterations() * kFloorQuads);
}

void EngineFallback(benchmark::State& state) {
  for (auto _ : state) {
    for (int code : fallback_codes) {
      Glyph glyph;
      if (OVI_RenderGlobalGlyph(code, kFallbackPixels, &glyph)) free(glyph.pixels);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFallbackGlyphs);
}

void FreeTypeDirect(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) ||
      FT_New_Memory_Face(library, face_file.data(), static_cast<FT_Long>(face_file.size()), 0, &face)) {
    state.SkipWithError("FreeType could not open the face");
    return;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  FT_Set_Pixel_Sizes(face, 0, kFallbackPixels);
  for (auto _ : state) {
    for (int code : fallback_codes) {
      FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * kFallbackGlyphs);
}

// A UTF-8 font of the engine's own with `glyphs` glyphs of codes the text never asks for (4 x 4
// images; the first 64, like a font's letters, with kerning rows over the whole font as a file
// gives them), looked up once, as a font is by the first text it draws.
Font* FontOfGlyphs(const std::string& name, int glyphs) {
  Font* font = OVI_CreateTrueTypeFont(name.c_str(), kFallbackPixels);
  if (!font) return nullptr;
  MutexGuard lock(MUTEX_GET_FONT);
  for (int i = 0; i < glyphs; ++i) {
    Glyph glyph = {};
    glyph.code = 0x20000 + i;
    glyph.advance = 5;
    glyph.width = glyph.height = 4;
    glyph.pixels = static_cast<unsigned char*>(calloc(4 * 4, 4));
    OVI_AppendGlyph(font, glyph);
  }
  for (int i = 0; i < kKerningGlyphs && i < font->glyph_count; ++i)
    OVI_SetKerning(&font->glyphs[i], (i + 1) % kKerningGlyphs, -1, font->glyph_count);
  OVI_FindGlyphHeld(font, 0x20000);  // the font's first lookup indexes its glyphs, as its first text does
  return font;
}

// Takes the glyphs added since the font had `glyphs` glyphs off it again (their images freed,
// their codes out of the index), so that the next round adds to a font of the same size.
void TrimFont(Font* font, int glyphs) {
  MutexGuard lock(MUTEX_GET_FONT);
  for (int i = glyphs; i < font->glyph_count; ++i) {
    const Glyph& added = font->glyphs[i];
    free(added.pixels);
    free(added.kerning);
    if (added.code >= 0 && added.code < 256) font->lookup_low[static_cast<size_t>(added.code)] = -1;
    else font->lookup_high.erase(added.code);
  }
  font->glyph_count = glyphs;
  font->lookup_count = std::min(font->lookup_count, glyphs);
}

// Drawing the fallback characters with a font of `glyphs` glyphs that has none of them: each is
// rendered and appended. The font is made once; after each round the characters added are taken
// off again (not timed). The cost of an add should not depend on the font's size.
void FallbackAdd(benchmark::State& state, int glyphs) {
  Font* font = FontOfGlyphs("added " + std::to_string(glyphs), glyphs);
  if (!font) {
    state.SkipWithError("no engine font record");
    return;
  }
  for (auto _ : state) {
    for (int code : fallback_codes) OVI_FindGlyph(font, code);
    state.PauseTiming();
    TrimFont(font, glyphs);
    state.ResumeTiming();
  }
  OV_ReleaseFont(font);
  state.SetItemsProcessed(state.iterations() * kFallbackGlyphs);
}

void FallbackAddSmall(benchmark::State& state) { FallbackAdd(state, kSmallFont); }
void FallbackAddLarge(benchmark::State& state) { FallbackAdd(state, kLargeFont); }

void PrintRatio(const char* what, double engine, double peer, double goal) {
  if (engine <= 0 || peer <= 0) return;
  double ratio = engine / peer;
  printf("  %-46s %6.2f   goal <= %.2f: %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string folder = ORVEL_BENCH_DATA_DIR;
  OVOS_CreateFolder(folder.substr(0, folder.rfind('/')).c_str());
  OVOS_CreateFolder(folder.c_str());
  std::string ttf = ReadFile(ORVEL_GLOBAL_TTF);
  if (ttf.empty()) {
    fprintf(stderr, "text_benchmark: no TrueType font at %s\n", ORVEL_GLOBAL_TTF);
    return 1;
  }
  face_file.assign(ttf.begin(), ttf.end());
  WriteFile(folder + "/global.ttf", ttf);
  WriteFile(folder + "/latin1.mft", AsciiFont("LATIN-1", true));
  WriteFile(folder + "/utf8.mft", AsciiFont("UTF-8", false));
  paragraph = Paragraph();

  OVI_SetLogSink(IgnoreLog);
  OVI_StartEngineState();
  core.renderer = &renderer;
  core.reference_counting = false;  // released fonts leave their slots
  OVI_FillServiceTable();
  record.video.width = record.video.reference_width = 1280;
  record.video.height = record.video.reference_height = 720;
  core.program = &record;
  core.requested = record.video;
  OVFS_SetBaseFolder("res", folder.c_str());
  if (!OVFS_Start() || !OVI_InitializeRenderer()) return 1;
  OV_AddSearchPath("res://", 0);
  OVI_BeginEyeDrawing();
  latin1 = OV_LoadFont("latin1.mft");
  utf8 = OV_LoadFont("utf8.mft");
  if (!latin1 || !utf8 || !OV_RecreateFontAtlas(latin1) || !OV_RecreateFontAtlas(utf8) || !OVI_InitializeGlobalFont()) {
    fprintf(stderr, "text_benchmark: the fonts did not load\n");
    return 1;
  }
  if (!DrawsEveryCharacter(latin1) || !DrawsEveryCharacter(utf8)) {
    fprintf(stderr, "text_benchmark: the paragraph does not draw a quad for each character\n");
    return 1;
  }
  // Letters beyond ASCII the TrueType font has: Latin-1 and Latin Extended-A, then Greek.
  for (int code = 0xc0; static_cast<int>(fallback_codes.size()) < kFallbackGlyphs && code < 0x400; ++code) {
    Glyph probe;
    if (code >= 0x180 && code < 0x391) continue;
    if (OVI_RenderGlobalGlyph(code, kFallbackPixels, &probe)) {
      free(probe.pixels);
      fallback_codes.push_back(code);
    }
  }

  benchmark::RegisterBenchmark("paragraph_latin1", DrawLatin1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("paragraph_utf8", DrawUtf8)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("quad_floor", QuadFloor)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fallback_render", EngineFallback)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("freetype_render", FreeTypeDirect)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fallback_add_100", FallbackAddSmall)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fallback_add_5000", FallbackAddLarge)->Unit(benchmark::kMicrosecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  double quad = reporter.CpuTime("quad_floor") / kFloorQuads;
  double latin1_glyph = reporter.CpuTime("paragraph_latin1") / 1000, utf8_glyph = reporter.CpuTime("paragraph_utf8") / 1000;
  double fallback = reporter.CpuTime("fallback_render"), freetype = reporter.CpuTime("freetype_render");
  double added_small = reporter.CpuTime("fallback_add_100"), added_large = reporter.CpuTime("fallback_add_5000");
  printf("\nPer character of a 1,000-character paragraph: Latin-1 %.1f ns, UTF-8 %.1f ns; quad floor %.1f ns\n",
         latin1_glyph * 1000, utf8_glyph * 1000, quad * 1000);
  printf("Per fallback glyph at %d px: engine %.2f us, FreeType %.2f us, added to a font of %d glyphs %.2f us, of %d "
         "glyphs %.2f us\n",
         kFallbackPixels, fallback / kFallbackGlyphs, freetype / kFallbackGlyphs, kSmallFont,
         added_small / kFallbackGlyphs, kLargeFont, added_large / kFallbackGlyphs);
  PrintRatio("Latin-1 paragraph per character / quad floor", latin1_glyph, quad, 2.0);
  PrintRatio("UTF-8 paragraph per character / quad floor", utf8_glyph, quad, 2.0);
  PrintRatio("fallback rendering / FreeType", fallback, freetype, 1.2);
  PrintRatio("fallback added to a 100-glyph font / FreeType", added_small, freetype, 1.2);
  PrintRatio("fallback added to a 5,000-glyph font / FreeType", added_large, freetype, 1.2);
  OVI_EndFrameDrawing();
  OVI_ShutdownRenderer();
  OVFS_Stop();
  return 0;
}
