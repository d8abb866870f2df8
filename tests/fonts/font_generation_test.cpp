// Font generation: bitmap strips with known glyph boxes, spans and spacing, the input chosen for
// an output scale, automatic kerning and its clamp, colour effects in the channel order, TrueType
// glyphs against FreeType's own metrics, sources that name missing or damaged files, and the
// font loader generating a font it cannot read.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/core_state.h"
#include "resources/font_generation.h"
#include "resources/fonts.h"
#include "tests/fonts/font_builder.h"
#include "tests/support/file_system_fixture.h"

namespace {

// An uncompressed 32-bit TGA from rows of characters: '#' is opaque white ink, anything else is
// transparent.
std::string StripTga(const std::vector<std::string>& rows) {
  int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(width & 0xff);
  file[13] = static_cast<char>(width >> 8);
  file[14] = static_cast<char>(height);
  file[16] = 32;
  file[17] = 0x28;
  for (const std::string& row : rows)
    for (char c : row) file += c == '#' ? std::string(4, '\xff') : std::string(4, '\0');
  return file;
}

// Glyph strip: 'A' a 3 x 4 block from row 1, '"' two 1-wide ticks (span 2), 'B' 2 x 2 at rows 3-4.
const std::vector<std::string> kStrip = {
    "..........",
    ".###.#.#..",
    ".###.#.#..",
    ".###.....#",
    ".###.....#",
};

std::string Source(const std::string& settings, const std::string& glyphs, const std::string& effects = "") {
  return "<?xml version=\"1.0\"?>\n<root><array id=\"settings\">" + settings + "</array><array id=\"glyphs\">" + glyphs +
         "</array>" + (effects.empty() ? "" : "<array id=\"effects\">" + effects + "</array>") + "</root>\n";
}

const char kStripGlyphs[] = "<node id=\"32\" span=\"0\" spacing=\"4\"/><node id=\"65\"/><node id=\"34\" span=\"2\"/>"
                            "<node id=\"66\" spacing=\"2\"/>";

class FontGeneration : public FileSystemFixture {
 protected:
  Font font = {};
  void SetUp() override {
    FileSystemFixture::SetUp();
    core.reference_counting = true;
    OV_AddSearchPath("res://", 0);
    Write("res://strip.tga", StripTga(kStrip));
  }
  void TearDown() override {
    OVI_FreeGlyphs(&font);
    free(font.name);
    OVI_ResetFonts();
    FileSystemFixture::TearDown();
  }
  bool Generate(const std::string& source_text, const char* name = "gen") {
    Write(std::string("res://") + name + ".xml", source_text);
    free(font.name);
    font.name = strdup(name);
    return OVI_GenerateFontFromSource(&font);
  }
};

TEST_F(FontGeneration, AStripGivesItsGlyphBoxesSpansAndSpacing) {
  ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/><node id=\"SPACING\" value=\"1\"/>"
                              "<node id=\"TAGS\" value=\"DISABLE_KERN_PAIRING\"/>",
                              kStripGlyphs)));
  ASSERT_EQ(font.glyph_count, 256);
  struct Case {
    int code, width, height, y_offset, advance;
  } cases[] = {{'A', 3, 4, 0, 3 + 1}, {'"', 3, 2, 0, 3 + 1}, {'B', 1, 2, 2, 1 + 1 + 2}, {' ', 0, 0, 0, 4 + 1}};
  for (const Case& c : cases) {
    const Glyph& g = font.glyphs[c.code];
    EXPECT_EQ(g.width, c.width) << c.code;
    EXPECT_EQ(g.height, c.height) << c.code;
    EXPECT_EQ(g.y_offset, c.y_offset) << c.code;
    EXPECT_EQ(g.advance, c.advance) << c.code;
  }
  EXPECT_EQ(font.glyphs[+'"'].pixels[4 * 1 + 3], 0);  // the gap between the ticks
  EXPECT_EQ(font.size, 4);
  EXPECT_EQ(font.value_a, 2);
  EXPECT_EQ(font.line_height, 4);
}

TEST_F(FontGeneration, AStripWithFewerBlocksThanGlyphsFails) {
  EXPECT_FALSE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/>",
                               std::string(kStripGlyphs) + "<node id=\"67\"/><node id=\"68\"/>")));
  EXPECT_EQ(Logged("Input bitmap for 'gen' contains 2 glyphs LESS than the XML definition file!"), 1);
  EXPECT_EQ(Logged("Failed to generate font from source 'gen.xml': Array 'glyphs' is missing"), 1);
}

TEST_F(FontGeneration, HeightMultiplierAndLinePadding) {
  ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/><node id=\"FONT_HEIGHT_MULTIPLIER\" value=\"1.5\"/>"
                              "<node id=\"LINE_PADDING_OFFSET\" value=\"4.7\"/>",
                              kStripGlyphs)));
  EXPECT_EQ(font.size, 6);
  EXPECT_EQ(font.line_height, 10);
  EXPECT_EQ(font.value_a, 4);
}

TEST_F(FontGeneration, TheInputForAnOutputScale) {
  Write("res://strip2.tga", StripTga(kStrip));
  struct Case {
    const char* scale;
    const char* logged;
  } cases[] = {
      {"1.8", "Adjusted scale with INPUT@2x is 0.9."},
      {"1.2", "Adjusted scale with INPUT@2x is 0.6."},
      {"2.005", "Adjusted scale with INPUT@2x is 1."},
      {"1", "Adjusted scale with INPUT is 1."},
      {"10.5", "scale factor 10.5 for font gen is invalid"},
      {"0.0005", "scale factor 0.0005 for font gen is invalid"},
  };
  for (const Case& c : cases) {
    CapturedLog().clear();
    Generate(Source(std::string("<node id=\"INPUT\" bitmap=\"strip.tga\"/><node id=\"INPUT@2x\" bitmap=\"strip2.tga\"/>"
                                "<node id=\"OUTPUT\" scale=\"") + c.scale + "\"/>",
                    kStripGlyphs));
    EXPECT_EQ(Logged(c.logged), 1) << c.scale;
  }
  struct Text {
    const char* text;
    float scale;
  } texts[] = {{"2x", 2}, {"1/2x", 0.5f}, {"/4", 0.25f}, {"3/", 3}, {"X1.5", 1.5f}};
  for (const Text& t : texts) EXPECT_FLOAT_EQ(OVI_ParseScaleText(t.text), t.scale) << t.text;
}

// Two glyphs 200 wide whose ink lies at their far edges may come 199 units closer: beyond the
// signed byte, so the entry is clamped to -128 (wrapping would give +57, pushing them apart).
TEST_F(FontGeneration, KerningBeyondASignedByteIsClamped) {
  Font f = {};
  f.glyph_count = 256;
  f.glyphs = static_cast<Glyph*>(calloc(256, sizeof(Glyph)));
  for (int i = 0; i < 256; ++i) {
    f.glyphs[i].kerning = static_cast<signed char*>(calloc(256, 1));
    f.glyphs[i].kerning_length = 256;
  }
  for (int code : {'A', 'B', '-', 'C'}) {
    Glyph& g = f.glyphs[code];
    g.width = code == 'C' ? 4 : 200;
    g.height = 2;
    g.pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(g.width) * 2 * 4, 1));
    int ink = code == 'A' ? 0 : code == 'B' ? 199 : 1;  // A ink at its left, B at its right
    g.pixels[ink * 4 + 3] = 255;
  }
  OVI_DetermineKernPairs(&f, 0.75f, 0);
  EXPECT_EQ(f.glyphs[+'B'].kerning[+'A'], -128);
  EXPECT_EQ(Logged("Sanity check fail: OVI_DetermineKernPairs for chars #65 and #66 has too large padding (-199)"), 1);
  EXPECT_EQ(f.glyphs[+'C'].kerning[+'A'], -3);  // 0 columns right of A's ink... C's left gap 1, L = 3
  EXPECT_EQ(f.glyphs[+'-'].kerning[+'A'], 0);
  EXPECT_EQ(f.glyphs[+'A'].kerning[+'-'], 0);
  OVI_FreeGlyphs(&f);
}

TEST_F(FontGeneration, ColourEffectsFollowTheChannelOrder) {
  std::string source = Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/>", kStripGlyphs,
                              "<node id=\"fx\" color_top=\"#ff0000\" color_bottom=\"#0000ff\"/>");
  for (int order : {0, 1}) {
    core.bitmap_channel_order = order;
    ASSERT_TRUE(Generate(source));
    const unsigned char* p = font.glyphs[+'A'].pixels;  // row 0 lies at t = 0: color_bottom, blue
    EXPECT_EQ(p[0], order == 1 ? 255 : 0) << order;
    EXPECT_EQ(p[2], order == 1 ? 0 : 255) << order;
    EXPECT_EQ(p[3], 255);
  }
}

TEST_F(FontGeneration, MissingOrDamagedFilesGiveNoFont) {
  Write("res://broken.ttf", "not a TrueType font at all");
  Write("res://broken.png", "\x89PNG\r\n\x1a\nnope");
  struct Case {
    const char* input;
    const char* logged;
  } cases[] = {
      {"bitmap=\"none.tga\"", "Unable to open image file 'none.tga'. Make sure the file 'none.tga' exist."},
      {"bitmap=\"broken.png\"", "Unable to open image file 'broken.png'."},
      {"ttf=\"none.ttf\"", "Unable to find font source file none.ttf"},
      {"ttf=\"broken.ttf\"", "FT_New_Face error"},
  };
  int round = 0;
  for (const Case& c : cases) {
    CapturedLog().clear();
    std::string name = "bad" + std::to_string(round++);
    Write("res://" + name + ".xml", Source(std::string("<node id=\"INPUT\" ") + c.input + "/>", kStripGlyphs));
    EXPECT_EQ(OV_GetFont(name.c_str()), nullptr) << c.input;
    EXPECT_EQ(Logged(c.logged), 1) << c.input;
    EXPECT_EQ(Logged("[POPUP] Unable to load font '" + name + "'."), 1) << c.input;
  }
  EXPECT_EQ(OVI_FontSlotsUsed(), 0);
}

// The loader generates what it cannot read: a name without ".mft" keeps the generated glyphs; a
// ".mft" name is saved and read back from the file.
TEST_F(FontGeneration, TheLoaderGeneratesFontsFromTheirSources) {
  Write("res://title.xml", Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/>", kStripGlyphs));
  Font* title = OV_GetFont("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->glyphs[+'A'].width, 3);
  Write("res://menu.mft.xml", Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/>", kStripGlyphs));
  Font* menu = OV_GetFont("menu.mft");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->glyphs[+'"'].width, 3);
  EXPECT_EQ(Read("res://menu.mft").substr(0, 12), std::string("GLY_Font_v6", 12));
}

// TrueType glyphs carry FreeType's bitmap sizes; their tops keep FreeType's distances.
TEST_F(FontGeneration, TrueTypeGlyphsHaveFreeTypesMetrics) {
  std::string ttf = ReadHostFile(GLOBAL_TTF);
  ASSERT_FALSE(ttf.empty());
  Write("res://dejavu.ttf", ttf);
  ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" ttf=\"dejavu.ttf\" size_px=\"20\"/>", "<node id=\"65\"/><node id=\"120\"/>")));
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(ttf.data()), static_cast<FT_Long>(ttf.size()), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, 20);
  int tops[2];
  int i = 0;
  for (int code : {'A', 'x'}) {
    ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
    const Glyph& g = font.glyphs[code];
    EXPECT_EQ(g.width, static_cast<int>(face->glyph->bitmap.width)) << code;
    EXPECT_EQ(g.height, static_cast<int>(face->glyph->bitmap.rows)) << code;
    EXPECT_EQ(g.advance, g.width - 1) << code;
    tops[i++] = face->glyph->bitmap_top;
  }
  EXPECT_EQ(font.glyphs[+'x'].y_offset - font.glyphs[+'A'].y_offset, tops[0] - tops[1]);
  EXPECT_EQ(font.glyphs[+'A'].y_offset, 2);  // the highest ink lands 2 below the top
  EXPECT_EQ(font.glyph_count, 256);
  EXPECT_EQ(font.glyphs[66].pixels, nullptr);  // only the listed characters
  EXPECT_EQ(font.value_a, static_cast<int>(lround(font.size * 0.9)));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace
