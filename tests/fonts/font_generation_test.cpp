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
  // Generates into a fresh record.
  bool Generate(const std::string& source_text, const char* name = "gen") {
    Write(std::string("res://") + name + ".xml", source_text);
    OVI_FreeGlyphs(&font);
    free(font.name);
    font = Font();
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

// An effect without colours, or with colours that cannot be read, runs from blue at the top of the
// line (color_bottom's default) to red one font size below it (color_top's).
TEST_F(FontGeneration, EffectColoursDefaultToRedAndBlue) {
  core.bitmap_channel_order = 0;
  for (const char* effect : {"<node id=\"fx\"/>", "<node id=\"fx\" color_top=\"#zz0000\" color_bottom=\"00ff00\"/>"}) {
    ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/>", kStripGlyphs, effect)));
    ASSERT_EQ(font.size, 4);
    const Glyph& a = font.glyphs[+'A'];  // rows 0 to 3: t = 0, 1/4, 2/4, 3/4
    for (int row = 0; row < a.height; ++row) {
      const unsigned char* p = a.pixels + static_cast<size_t>(row) * a.width * 4;
      float t = row / 4.0f;
      EXPECT_EQ(p[0], static_cast<int>(t * 255)) << effect << " row " << row;
      EXPECT_EQ(p[1], 0) << effect;
      EXPECT_EQ(p[2], static_cast<int>((1 - t) * 255)) << effect << " row " << row;
    }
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

// FreeType as the tests see it: one face of a host font at a pixel size.
class Face {
 public:
  Face(const std::string& bytes, int pixels) : bytes_(bytes) {
    ok_ = FT_Init_FreeType(&library_) == 0 &&
          FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()), static_cast<FT_Long>(bytes_.size()), 0,
                             &face_) == 0 &&
          FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) == 0;
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }
  bool Has(unsigned code) { return FT_Get_Char_Index(face_, code) != 0; }
  // The rendered bitmap's width, rows and top bearing.
  bool Render(unsigned code, int* width, int* rows, int* top) {
    if (FT_Load_Char(face_, code, FT_LOAD_RENDER) != 0) return false;
    *width = static_cast<int>(face_->glyph->bitmap.width);
    *rows = static_cast<int>(face_->glyph->bitmap.rows);
    *top = face_->glyph->bitmap_top;
    return true;
  }

 private:
  std::string bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

// The host's monospaced face beside the TrueType font the tests use.
std::string MonoPath() {
  std::string path = GLOBAL_TTF;
  return path.substr(0, path.rfind('/') + 1) + "DejaVuSansMono.ttf";
}

const Glyph* ByCode(const Font& font, int code) {
  for (int i = 0; i < font.glyph_count; ++i)
    if (font.glyphs[i].code == code) return &font.glyphs[i];
  return nullptr;
}

class TrueTypeGeneration : public FontGeneration {
 protected:
  std::string ttf;
  void SetUp() override {
    FontGeneration::SetUp();
    ttf = ReadHostFile(GLOBAL_TTF);
    ASSERT_FALSE(ttf.empty()) << GLOBAL_TTF;
    Write("res://dejavu.ttf", ttf);
  }
};

// TrueType glyphs carry FreeType's bitmap sizes and advance width - 1 below code 256; their tops
// keep FreeType's distances and the highest ink lands 2 below the line's top.
TEST_F(TrueTypeGeneration, GlyphsHaveFreeTypesBitmaps) {
  ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" ttf=\"dejavu.ttf\" size_px=\"20\"/>", "<node id=\"65\"/><node id=\"120\"/>")));
  Face face(ttf, 20);
  ASSERT_TRUE(face.ok());
  int width, rows, tops[2], i = 0;
  for (int code : {'A', 'x'}) {
    ASSERT_TRUE(face.Render(static_cast<unsigned>(code), &width, &rows, &tops[i++]));
    const Glyph& g = font.glyphs[code];
    EXPECT_EQ(g.width, width) << code;
    EXPECT_EQ(g.height, rows) << code;
    EXPECT_EQ(g.advance, width - 1) << code;
  }
  EXPECT_EQ(font.glyphs[+'x'].y_offset - font.glyphs[+'A'].y_offset, tops[0] - tops[1]);
  EXPECT_EQ(font.glyphs[+'A'].y_offset, 2);
  EXPECT_EQ(font.glyph_count, 256);
  EXPECT_FALSE(font.utf8);
  EXPECT_EQ(font.glyphs[66].pixels, nullptr);  // only the listed characters
}

// The font values of a TrueType font: size 20 has value A 18, size 25 value A 23 (22.5 rounded
// up). The height multiplier brings the font size to each value from the tallest glyph.
TEST_F(TrueTypeGeneration, ValueAIsNineTenthsOfTheSizeRoundedHalfUp) {
  Face face(ttf, 20);
  ASSERT_TRUE(face.ok());
  int width, rows, top;
  ASSERT_TRUE(face.Render('A', &width, &rows, &top));
  struct Case {
    int size, value_a;
  } cases[] = {{20, 18}, {25, 23}};
  for (const Case& c : cases) {
    std::string multiplier = std::to_string((c.size + 0.5) / rows);
    ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" ttf=\"dejavu.ttf\" size_px=\"20\"/><node id=\"FONT_HEIGHT_MULTIPLIER\" "
                                "value=\"" + multiplier + "\"/>",
                                "<node id=\"65\"/>")));
    ASSERT_EQ(font.size, c.size);
    EXPECT_EQ(font.value_a, c.value_a) << c.size;
  }
}

// A strings file makes a UTF-8 font of the characters its translations use: every byte of the
// ids, every code point of the translations, the fixed printable set and the extra characters,
// in ascending order; characters at or above 0x10000 are left out and reported.
TEST_F(TrueTypeGeneration, AStringsFileGivesAUtf8FontOfItsCharacters) {
  Write("res://lang.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"STRINGS\">"
                          "<node id=\"greet%\" to=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"/>"
                          "<node from=\"smile\" to=\"\xf0\x9f\x98\x80!\"/>"
                          "</array></root>\n");
  std::string source = "<?xml version=\"1.0\"?>\n<root><array id=\"settings\"><node id=\"INPUT\" ttf=\"dejavu.ttf\" "
                       "strings=\"lang.xml\" size_px=\"16\"/></array><array id=\"additional_utf_characters\">"
                       "<node id=\"\xce\xa9\"/><node id=\"\xf0\x9f\x98\x83\"/></array></root>\n";
  ASSERT_TRUE(Generate(source));
  EXPECT_TRUE(font.utf8);
  for (int code : {int{'%'}, 0xfc, 0xdf, 0x20ac, 0x3a9, int{'A'}, int{'z'}, int{'!'}}) EXPECT_NE(ByCode(font, code), nullptr) << code;
  for (int code : {0x1f600, 0x1f603, int{':'}, int{';'}, int{'@'}, int{'`'}, int{'{'}}) EXPECT_EQ(ByCode(font, code), nullptr) << code;
  for (int i = 1; i < font.glyph_count; ++i) EXPECT_LT(font.glyphs[i - 1].code, font.glyphs[i].code) << i;
  EXPECT_EQ(Logged("UTF32 128512 out of range in OVI_CreateFontGlyphsArrayFromStrings"), 1);
  EXPECT_EQ(Logged("utf32_char >= UNICODE_MAX"), 1);
  const Glyph* euro = ByCode(font, 0x20ac);
  ASSERT_NE(euro, nullptr);
  ASSERT_NE(euro->pixels, nullptr);
  EXPECT_EQ(euro->advance, euro->width + 1);  // codes above 255 advance by their width + 1
  EXPECT_EQ(euro->kerning, nullptr);          // a UTF-8 font has no kerning rows
}

// Characters the TrueType file lacks come from the fallback file; ALL_CAPS draws small letters as
// capitals.
TEST_F(TrueTypeGeneration, TheFallbackFileAndAllCaps) {
  std::string mono = ReadHostFile(MonoPath().c_str());
  ASSERT_FALSE(mono.empty()) << MonoPath();
  Write("res://mono.ttf", mono);
  Face mono_face(mono, 16), sans_face(ttf, 16);
  ASSERT_TRUE(mono_face.ok() && sans_face.ok());
  unsigned only_in_sans = 0;
  for (unsigned code = 0x100; code < 0x3000 && !only_in_sans; ++code)
    if (sans_face.Has(code) && !mono_face.Has(code)) only_in_sans = code;
  ASSERT_NE(only_in_sans, 0u);
  std::string source = "<?xml version=\"1.0\"?>\n<root><array id=\"settings\"><node id=\"INPUT\" ttf=\"mono.ttf\" "
                       "strings=\"!none\" ttf_fallback=\"dejavu.ttf\" style=\"ALL_CAPS\" size_px=\"16\"/></array>"
                       "<array id=\"additional_utf_characters\"><node id=\"" + Utf8(only_in_sans) + "\"/></array></root>\n";
  ASSERT_TRUE(Generate(source));
  EXPECT_EQ(Logged("Using fallback font 'dejavu.ttf' for missing glyphs"), 1);
  const Glyph* from_fallback = ByCode(font, static_cast<int>(only_in_sans));
  ASSERT_NE(from_fallback, nullptr);
  int width, rows, top;
  ASSERT_TRUE(sans_face.Render(only_in_sans, &width, &rows, &top));
  EXPECT_EQ(from_fallback->width, width);
  EXPECT_EQ(from_fallback->height, rows);
  const Glyph *small = ByCode(font, 'q'), *capital = ByCode(font, 'Q');
  ASSERT_TRUE(small && capital && small->pixels && capital->pixels);
  ASSERT_EQ(small->width, capital->width);
  ASSERT_EQ(small->height, capital->height);
  EXPECT_EQ(memcmp(small->pixels, capital->pixels, static_cast<size_t>(small->width) * small->height * 4), 0);
  EXPECT_EQ(small->y_offset, capital->y_offset);
}

// DISABLE_AUTOKERN clears a glyph's kerning both ways: its own row and its entry in every row.
TEST_F(TrueTypeGeneration, DisableAutokernClearsTheGlyphBothWays) {
  ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" ttf=\"dejavu.ttf\" size_px=\"24\"/>",
                              "<node id=\"65\"/><node id=\"86\" tags=\"DISABLE_AUTOKERN\"/><node id=\"87\"/>")));
  const Glyph &a = font.glyphs[+'A'], &v = font.glyphs[+'V'], &w = font.glyphs[+'W'];
  EXPECT_LT(OVI_Kerning(&w, 'A'), 0);  // A then W come closer
  EXPECT_LT(OVI_Kerning(&a, 'W'), 0);
  for (int i = 0; i < font.glyph_count; ++i) {
    EXPECT_EQ(OVI_Kerning(&v, i), 0) << i;
    EXPECT_EQ(OVI_Kerning(&font.glyphs[i], 'V'), 0) << i;
  }
}

// A character a generated font lacks comes from the global TrueType font at the size the font was
// rendered at and stands on the font's baseline: an E acute added later is as tall as FreeType
// renders it at the source's 20 pixels, and its top keeps FreeType's distance to the E's.
TEST_F(TrueTypeGeneration, FallbackGlyphsMatchTheGeneratedFontsSizeAndBaseline) {
  Write("res://global.ttf", ttf);
  Write("res://gen.xml", Source("<node id=\"INPUT\" ttf=\"dejavu.ttf\" strings=\"!fixed\" size_px=\"20\"/>", ""));
  Font* generated = OV_GetFont("gen");
  ASSERT_NE(generated, nullptr);
  ASSERT_TRUE(generated->utf8);
  int e = OVI_FindGlyph(generated, 'E');
  ASSERT_GE(e, 0);
  ASSERT_LT(OVI_GlyphIndex(generated, 0xc9), 0);  // not in the generated set
  int acute = OVI_FindGlyph(generated, 0xc9);
  ASSERT_GE(acute, 0);
  Face face(ttf, 20);
  ASSERT_TRUE(face.ok());
  int width, rows, top_acute, top_e;
  ASSERT_TRUE(face.Render(0xc9, &width, &rows, &top_acute));
  ASSERT_TRUE(face.Render('E', &width, &rows, &top_e));
  const Glyph &g_e = generated->glyphs[e], &g_acute = generated->glyphs[acute];
  ASSERT_TRUE(face.Render(0xc9, &width, &rows, &top_acute));
  EXPECT_EQ(g_acute.height, rows);
  EXPECT_EQ(g_acute.width, width);
  EXPECT_EQ(g_acute.y_offset - g_e.y_offset, top_e - top_acute);
  EXPECT_EQ(g_acute.y_offset + g_acute.height, g_e.y_offset + g_e.height);  // both stand on the baseline
  OVI_CloseGlobalFont();
}

// Y_OFFSET moves every glyph; when the highest then starts 2 or more below the top (counted as
// the font size at most), the glyphs move up by that less 2.
TEST_F(FontGeneration, YOffsetMovesGlyphsAndTheHighestStartsAtTwoAtMost) {
  struct Case {
    int y_offset, a, b;  // A starts at the strip's top row, B 2 rows below it
  } cases[] = {{0, 0, 2}, {-1, -1, 1}, {2, 2, 4}, {5, 3, 5}};  // at 5 the least offset counts as the size, 4
  for (const Case& c : cases) {
    ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/><node id=\"Y_OFFSET\" value=\"" +
                                    std::to_string(c.y_offset) + "\"/>",
                                kStripGlyphs)));
    EXPECT_EQ(font.glyphs[+'A'].y_offset, c.a) << c.y_offset;
    EXPECT_EQ(font.glyphs[+'B'].y_offset, c.b) << c.y_offset;
  }
}

// A glyph node's spacing is rounded as spacing + 0.5 toward zero: -3 gives -2, -1 gives 0; a
// positive spacing stays.
TEST_F(FontGeneration, NodeSpacingRoundsTowardZero) {
  struct Case {
    int spacing, added;
  } cases[] = {{-3, -2}, {-1, 0}, {0, 0}, {2, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Generate(Source("<node id=\"INPUT\" bitmap=\"strip.tga\"/><node id=\"TAGS\" value=\"DISABLE_KERN_PAIRING\"/>",
                                "<node id=\"65\" spacing=\"" + std::to_string(c.spacing) + "\"/>")));
    EXPECT_EQ(font.glyphs[+'A'].advance, 3 + c.added) << c.spacing;
  }
}

}  // namespace
