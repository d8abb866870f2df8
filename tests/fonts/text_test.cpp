// Text: markup tags read, lines laid out and measured for a hand-made font, and the quads that
// drawing hands the renderer (positions, alignment, colours, inline images).
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "base/core_state.h"
#include "base/key_codes.h"
#include "base/log.h"
#include "base/platforms.h"
#include "base/text.h"
#include "core/overlay.h"
#include "core/service_table.h"
#include "render/bitmap.h"
#include "render/colour.h"
#include "render/drawing_state.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/text.h"
#include "resources/text_layout.h"
#include "resources/text_markup.h"
#include "sound/sounds.h"
#include "tests/fonts/font_builder.h"
#include "tests/support/file_system_fixture.h"
#include "tests/support/recording_renderer.h"
#include "tests/support/tga_file.h"

namespace {

std::vector<unsigned> Codes(const std::string& text) { return std::vector<unsigned>(text.begin(), text.end()); }

MarkupTag Tag(const std::string& text, bool utf8 = false) {
  std::vector<unsigned> codes = Codes(text);
  MarkupTag tag;
  OVI_ParseMarkupTag(codes.data(), 0, codes.size(), utf8, &tag);
  return tag;
}

TEST(Markup, TagsAreReadByKind) {
  MarkupTag red = Tag("ff0000");
  EXPECT_EQ(red.kind, TAG_COLOUR);
  EXPECT_TRUE(red.tag_colour.valid);
  EXPECT_FALSE(red.tag_colour.has_alpha);
  EXPECT_FLOAT_EQ(red.tag_colour.red, 1.0f);
  MarkupTag green = Tag("#00ff0080");
  EXPECT_TRUE(green.tag_colour.has_alpha);
  EXPECT_NEAR(green.tag_colour.alpha, 0.5f, 0.01f);
  EXPECT_FALSE(Tag("ff00").tag_colour.valid);  // fewer than six digits: ignored
  EXPECT_FALSE(Tag("").tag_colour.valid);

  MarkupTag image = Tag("img src='coin' scale=2 angle=90 offset=-3 color=#102030 shader='glow'");
  EXPECT_EQ(image.kind, TAG_IMAGE);
  EXPECT_TRUE(image.has_source);
  EXPECT_STREQ(image.source, "coin");
  EXPECT_FLOAT_EQ(image.scale, 2.0f);
  EXPECT_NEAR(image.angle, 3.14159265358979 / 2, 1e-6);
  EXPECT_EQ(image.offset, -3);
  EXPECT_TRUE(image.colour.valid);
  EXPECT_STREQ(image.shader, "glow");
  EXPECT_FALSE(Tag("image src='coin'").has_source);  // only "img" reads its bitmap
  EXPECT_FLOAT_EQ(Tag("img src='coin'").scale, 1.0f);

  MarkupTag shader = Tag("shader shader='NULL'");
  EXPECT_EQ(shader.kind, TAG_SHADER);
  EXPECT_TRUE(shader.default_shader);
  EXPECT_FALSE(Tag("shader").has_shader);

  EXPECT_EQ(Tag("scale=2").kind, TAG_SCALE);
  EXPECT_FLOAT_EQ(Tag("scale=2").scale_value, 2.0f);
  EXPECT_FLOAT_EQ(Tag("scale=0").scale_value, 0.0f);
  EXPECT_FLOAT_EQ(Tag("scale=-1").scale_value, 0.0f);
  EXPECT_EQ(Tag("SCALE=2", true).kind, TAG_SCALE);
  EXPECT_EQ(Tag("SCALE=2", false).kind, TAG_COLOUR);

  // A value longer than its buffer is cut.
  MarkupTag long_source = Tag("img src='" + std::string(600, 'x') + "'");
  EXPECT_EQ(strlen(long_source.source), static_cast<size_t>(TAG_VALUE_SIZE - 1));
}

TEST(Markup, BarsSplitTextIntoCharactersAndTags) {
  struct Case {
    const char* text;
    const char* tokens;  // characters as themselves, tags as <text>
  } cases[] = {
      {"a||b", "a|b"},
      {"a|ff0000|b", "a<ff0000>b"},
      {"ab|ff0000", "ab<ff0000>"},  // an unterminated tag ends at the end of the text
      {"|||", "|<>"},
      {"x|", "x<>"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> codes = Codes(c.text);
    std::string seen;
    for (size_t p = 0; p < codes.size();) {
      MarkupToken token = OVI_NextMarkupToken(codes.data(), codes.size(), p);
      if (token.is_tag) seen += "<" + std::string(c.text + token.tag_begin, c.text + token.tag_end) + ">";
      else seen += static_cast<char>(token.code);
      p = token.next;
    }
    EXPECT_EQ(seen, c.tokens) << c.text;
  }
}

int CoinWidth(const char* source) { return strcmp(source, "coin") == 0 ? 8 : -1; }

class Layout : public testing::Test {
 protected:
  Font font = {};
  void SetUp() override {
    std::string bytes = HandFont();
    ASSERT_TRUE(OVI_ReadFontData(&font, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, nullptr));
    font.draw_scale = 1.0f;
  }
  void TearDown() override { OVI_FreeGlyphs(&font); }
  LayoutRules Rules() {
    LayoutRules rules = {};
    rules.line_limit = 1024;
    rules.image_width = CoinWidth;
    return rules;
  }
};

TEST_F(Layout, LinesBreakAtSeparatorsByTheWrapWidth) {
  struct Case {
    const char* text;
    int wrap;
    std::vector<std::string> lines;
    std::vector<int> widths;
  } cases[] = {
      {"one two three", 0, {"one", "two", "three"}, {30, 30, 50}},  // no wrap width yet: every word alone
      {"one two three", 64000, {"one two three"}, {120}},
      {"one two three", 70, {"one two", "three"}, {65, 50}},  // 65 + 50 + 5 reaches 70
      {"one two three", 121, {"one two three"}, {120}},
      {"a\n\nb", 64000, {"a", "", "b"}, {10, 0, 10}},
      {"VA", 64000, {"VA"}, {18}},  // A kerns -2 after V
      {"a||b", 64000, {"a||b"}, {30}},
      {"x|ff0000|y", 64000, {"x|ff0000|y"}, {20}},
      {"x|img src='coin' scale=2|y", 64000, {"x|img src='coin' scale=2|y"}, {36}},
      {"x|img src='none'|y", 64000, {"x|img src='none'|y"}, {20}},
      {"|scale=2|one two", 70, {"|scale=2|one", "two"}, {30, 30}},  // the wrap width halves
      {"|scale=0|one two", 70, {"|scale=0|one two"}, {65}},         // ignored: no division by 0
      {"ab|ff0000", 64000, {"ab|ff0000"}, {20}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> codes = Codes(c.text);
    std::vector<TextLine> lines = OVI_LayOutText(&font, codes.data(), codes.size(), c.wrap, Rules());
    std::vector<std::string> texts;
    std::vector<int> widths;
    for (const TextLine& line : lines) {
      texts.emplace_back(c.text + line.begin, c.text + line.end);
      widths.push_back(line.width);
    }
    EXPECT_EQ(texts, c.lines) << c.text << " at " << c.wrap;
    EXPECT_EQ(widths, c.widths) << c.text << " at " << c.wrap;
  }
}

TEST_F(Layout, MeasuringGivesPixels) {
  struct Case {
    const char* text;
    float wrap, scale_x, scale_y, width, height;
  } cases[] = {
      {"ab", 64000, 1, 1, 20, 15},
      {"ab\ncde", 64000, 1, 1, 30, 30},  // line height + max(line height, font size)
      {"ab\ncde", 64000, 2, 3, 60, 90},
      {"aaaaaaaaaa", 64000, 2, 1, 200, 15},
      {"", 64000, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> codes = Codes(c.text);
    TextSize size = OVI_MeasureText(&font, codes.data(), codes.size(), c.wrap, c.scale_x, c.scale_y, Rules());
    EXPECT_FLOAT_EQ(size.width, c.width) << c.text;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.text;
  }
  std::vector<unsigned> codes = Codes("ab");
  EXPECT_EQ(OVI_LayOutText(&font, codes.data(), 2, 64000, Rules()).size(), 1u);
}

// A word is measured from its own first character, but a line that keeps the word kerns that
// character at the separator before it. In this font every character advances 10 (the space 5),
// 'b' kerns -3 after a space and 'A' -2 after 'V'.
TEST(LayoutKerning, ALineKernsAWordAtTheSeparatorBeforeIt) {
  Bytes b;
  b.Text("GLY_Font_v6").Text("LATIN-1").I32(3).I32(12).I32(15).I32(256);
  for (int code = 0; code < 256; ++code) {
    b.I32(code).U16(0).U16(0).U16(code == ' ' ? 5 : 10);
    std::string row(256, '\0');
    if (code == 'b') row[' '] = static_cast<char>(-3);
    if (code == 'A') row['V'] = static_cast<char>(-2);
    if (code == 'b' || code == 'A') b.U8(1).Raw(row);
    else b.U8(0);
    b.U16(0).U16(0);
  }
  Font font = {};
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(b.data.data());
  ASSERT_TRUE(OVI_ReadFontData(&font, bytes, b.data.size(), 0, nullptr));
  font.draw_scale = 1.0f;
  struct Case {
    const char* text;
    int wrap;
    std::vector<std::string> lines;
    std::vector<int> widths;
  } cases[] = {
      {"a b", 64000, {"a b"}, {22}},             // 10 + 5 + (10 - 3)
      {"a b", 25, {"a", "b"}, {10, 10}},         // the word measures 10: 10 + 10 + 5 reaches 25
      {"a b", 26, {"a b"}, {22}},
      {"a |ff0000|b", 64000, {"a |ff0000|b"}, {22}},  // a colour tag leaves the kerning alone
      {"a bb b", 64000, {"a bb b"}, {44}},       // 10 + 5 + 17 + 5 + 7
      {"x VA b", 64000, {"x VA b"}, {45}},       // 10 + 5 + 18 + 5 + 7
      {"a\tb", 64000, {"a\tb"}, {30}},           // only the space kerns
  };
  LayoutRules rules = {};
  rules.line_limit = 1024;
  for (const Case& c : cases) {
    std::vector<unsigned> codes = Codes(c.text);
    std::vector<TextLine> lines = OVI_LayOutText(&font, codes.data(), codes.size(), c.wrap, rules);
    std::vector<std::string> texts;
    std::vector<int> widths;
    for (const TextLine& line : lines) {
      texts.emplace_back(c.text + line.begin, c.text + line.end);
      widths.push_back(line.width);
    }
    EXPECT_EQ(texts, c.lines) << c.text << " at " << c.wrap;
    EXPECT_EQ(widths, c.widths) << c.text << " at " << c.wrap;
  }
  OVI_FreeGlyphs(&font);
}

// ---- drawing ------------------------------------------------------------------------------------

RecordingRenderer renderer;
ProgramInterface record;

class Text : public FileSystemFixture {
 protected:
  Font* font = nullptr;
  void SetUp() override {
    FileSystemFixture::SetUp();
    core.reference_counting = true;
    OV_AddSearchPath("res://", 0);
    Write("res://hand.mft", HandFont());
    renderer = RecordingRenderer();
    UseRenderer(&renderer);
    memset(&record, 0, sizeof record);
    record.video.width = record.video.reference_width = 640;
    record.video.height = record.video.reference_height = 480;
    UseProgram(&record);
    ASSERT_TRUE(OVI_InitializeRenderer());
    core.renderer_ready = true;
    OVI_BeginEyeDrawing();
    OVI_ResetTextSettings();
    float wide = 0;
    OV_SetTextWrapWidth(&wide);  // 64000
    font = OV_GetFont("hand.mft");
    ASSERT_NE(font, nullptr);
    renderer.Clear();
  }
  void TearDown() override {
    OVI_ResetFonts();
    StopRenderer();
    FileSystemFixture::TearDown();
  }
  // The glyph quads drawn: the top-left corner of each.
  std::vector<std::pair<float, float>> Corners() {
    OVI_FlushBatch();
    std::vector<std::pair<float, float>> corners;
    for (const RecordingRenderer::Draw& draw : renderer.draws)
      for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4) corners.emplace_back(draw.vertices[i].x, draw.vertices[i].y);
    return corners;
  }
  std::vector<unsigned> Colours() {
    OVI_FlushBatch();
    std::vector<unsigned> colours;
    for (const RecordingRenderer::Draw& draw : renderer.draws)
      for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4) colours.push_back(draw.vertices[i].color);
    return colours;
  }
  float Draw(float x, float y, const char* text) { return OV_DrawText(font, &x, &y, "%s", text); }
  void Flags(int flags) { OV_SetTextFlags(flags); }
};

TEST_F(Text, GlyphsArePlacedAtThePenWithTheirOffsets) {
  EXPECT_FLOAT_EQ(Draw(100, 50, "VA b"), 33.0f);
  // Latin-1 text starts 2 pixels above y; each image is 1 unit right of the pen; A kerns -2.
  std::vector<std::pair<float, float>> expected = {{101, 48}, {109, 48}, {124, 48}};
  EXPECT_EQ(Corners(), expected);
}

TEST_F(Text, AlignmentFlagsMoveLines) {
  struct Case {
    int flags;
    const char* text;
    float x, y;  // the first quad's corner for a text drawn at (100, 50)
  } cases[] = {
      {1, "ab", 81, 48},
      {8, "ab", 91, 48},
      {1 | 8, "ab", 81, 48},  // flag 1 wins
      {2, "a\nb", 101, 18},   // two lines of 15 end at y
      {4, "a\nb\nc", 101, 26},  // three lines of 15: 22 (22.5 truncated) above
      {2 | 4, "a", 101, 33},
  };
  for (const Case& c : cases) {
    renderer.Clear();
    Flags(c.flags);
    Draw(100, 50, c.text);
    std::vector<std::pair<float, float>> corners = Corners();
    ASSERT_FALSE(corners.empty()) << c.flags;
    EXPECT_EQ(corners[0], std::make_pair(c.x, c.y)) << c.flags << " " << c.text;
  }
}

TEST_F(Text, ScaleGivesTheWidthDrawn) {
  float two = 2.0f, one = 1.0f, none = 0.0f;
  OV_SetTextScale(&two, &one, &none);
  EXPECT_FLOAT_EQ(Draw(0, 0, "aaaaaaaaaa"), 200.0f);
  EXPECT_FLOAT_EQ(OV_GetTextWidth(font, "%s", "aaaaaaaaaa"), 200.0f);
  EXPECT_FLOAT_EQ(OV_GetTextHeight(font, "a\nb"), 30.0f);
}

TEST_F(Text, ColourTagsColourTheTextAndStay) {
  Draw(0, 20, "|ff0000|r |00ff0080|g a||b");
  std::vector<unsigned> colours = Colours();
  ASSERT_EQ(colours.size(), 5u);  // r, g, a, |, b
  OV_Color red = {1, 0, 0, 1}, green = {0, 1, 0, 128 / 255.0f};
  EXPECT_EQ(colours[0], OVI_PackColour(red));
  EXPECT_EQ(colours[1], OVI_PackColour(green));
  EXPECT_NEAR(OV_GetAlpha(), 0.5f, 0.01f);
}

TEST_F(Text, NothingIsDrawnWithoutFontTextOrAlpha) {
  float x = 0, y = 0, zero = 0;
  EXPECT_FLOAT_EQ(OV_DrawText(nullptr, &x, &y, "a"), 0.0f);
  EXPECT_FLOAT_EQ(OV_DrawText(font, &x, &y, "%s", ""), 0.0f);
  OV_SetAlpha(&zero);
  EXPECT_FLOAT_EQ(Draw(0, 0, "ab"), 20.0f);
  EXPECT_TRUE(Corners().empty());
}

// An inline image advances the pen by its scaled width, and the reference it took to draw or
// measure is given back.
TEST_F(Text, ImageTagsDrawAndGiveTheirBitmapBack) {
  Bitmap* coin = OV_CreateBitmap("coin", 8, 8, 1);
  ASSERT_NE(coin, nullptr);
  short references = coin->reference_count;
  Draw(100, 50, "x|img src='coin' scale=2|y");
  std::vector<std::pair<float, float>> corners = Corners();
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_FLOAT_EQ(corners[2].first, 100 + 10 + 16 + 1);
  // Centred on the letter a (height 12, offset 0): (12 - 0) / 2 + 3 below the line's top.
  EXPECT_FLOAT_EQ(corners[1].second, 48 + 9 - 8);
  EXPECT_FLOAT_EQ(OV_GetTextWidth(font, "x|img src='coin' scale=2|y"), 36.0f);
  EXPECT_EQ(coin->reference_count, references);
}

// A UTF-8 font's text as code points (false when it is not valid UTF-8).
bool Decode(const std::string& text, std::vector<unsigned>* codes) {
  Font utf8 = {};
  utf8.utf8 = true;
  return OVI_TextCodes(&utf8, text.c_str(), codes);
}

TEST(TextHelpers, EndingsMatchWholeAndWithOrWithoutCase) {
  struct Case {
    const char* text;
    const char* ending;
    bool ignore_case, expected;
  } cases[] = {
      {"maps/a.PAK", ".pak", true, true},  {"maps/a.PAK", ".pak", false, false}, {"a.pak", ".pak", false, true},
      {"pak", ".pak", true, false},        {"", "", false, true},                {nullptr, ".pak", true, false},
      {"x.bms.png", ".bms", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OVI_EndsWith(c.text, c.ending, c.ignore_case), c.expected) << (c.text ? c.text : "null") << " " << c.ending;
}

TEST(Utf8, TheDecoderTakesWellFormedTextOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<unsigned> codes;  // empty: refused
  } cases[] = {
      {"ASCII", "Az", {'A', 'z'}},
      {"two bytes", "\xc3\xa9", {0xe9}},
      {"three bytes", "\xe2\x82\xac", {0x20ac}},
      {"four bytes", "\xf0\x9f\x98\x80", {0x1f600}},
      {"last code point", "\xf4\x8f\xbf\xbf", {0x10ffff}},
      {"before the surrogates", "\xed\x9f\xbf", {0xd7ff}},
      {"after the surrogates", "\xee\x80\x80", {0xe000}},
      {"first surrogate", "\xed\xa0\x80", {}},
      {"last surrogate", "\xed\xbf\xbf", {}},
      {"surrogate pair as two characters", "\xed\xa0\xbd\xed\xb8\x80", {}},
      {"beyond the last code point", "\xf4\x90\x80\x80", {}},
      {"overlong slash", "\xc0\xaf", {}},
      {"overlong three bytes", "\xe0\x80\xaf", {}},
      {"lone continuation byte", "a\x80", {}},
      {"Latin-1 byte", "caf\xe9", {}},
      {"sequence cut short", "\xe2\x82", {}},
      {"five-byte lead", "\xf8\x88\x80\x80\x80", {}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> codes;
    EXPECT_EQ(Decode(c.text, &codes), !c.codes.empty()) << c.what;
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// Text made valid for a UTF-8 font, and text cut without splitting a character.
TEST(Utf8, InvalidBytesBecomeReplacementCharactersAndCutsKeepWholeCharacters) {
  const std::string replacement = Utf8(0xfffd);
  struct Valid {
    std::string text, valid;
  } valid_cases[] = {
      {"plain", "plain"},
      {"caf\xe9.png", "caf" + replacement + ".png"},
      {"\xed\xa0\x80", replacement + replacement + replacement},  // a surrogate: three stray bytes
      {Utf8(0x20ac) + "|x|", Utf8(0x20ac) + "|x|"},
      {"\xe2\x82", replacement + replacement},
  };
  for (const Valid& c : valid_cases) EXPECT_EQ(OVI_ValidUtf8(c.text.c_str()), c.valid) << c.text;
  struct Cut {
    std::string text;
    size_t size, length;
  } cut_cases[] = {
      {"abc", 2, 2},
      {Utf8(0xe9) + Utf8(0xe9), 3, 2},          // the second e acute would be cut in two
      {"a" + Utf8(0x20ac), 3, 1},
      {"a" + Utf8(0x20ac), 4, 4},
      {Utf8(0x1f600), 3, 0},
      {"caf\xe9", 4, 3},                      // a lead byte at the end: a character cut in two
      {"ab\x80\x80\x80\x80", 6, 6},            // not UTF-8 at all: left to the decoder
  };
  for (const Cut& c : cut_cases) EXPECT_EQ(OVI_Utf8CutLength(c.text.c_str(), c.size), c.length) << c.text << " " << c.size;
}

// Font tests that need the TrueType font: a UTF-8 font whose every character comes from it.
class TrueTypeText : public Text {
 protected:
  Font* tt = nullptr;
  void SetUp() override {
    Text::SetUp();
    std::string bytes = ReadHostFile(GLOBAL_TTF);
    ASSERT_FALSE(bytes.empty()) << GLOBAL_TTF;
    Write("res://global.ttf", bytes);
    tt = OVI_CreateTrueTypeFont("tt", 14);
    ASSERT_NE(tt, nullptr);
  }
  void TearDown() override {
    Text::TearDown();
    OVI_CloseGlobalFont();
  }
  float DrawTT(float x, float y, const std::string& text) { return OV_DrawText(tt, &x, &y, "%s", text.c_str()); }
  int GlyphsWithImages() {
    int count = 0;
    for (int i = 0; i < tt->glyph_count; ++i) count += tt->glyphs[i].pixels != nullptr;
    return count;
  }
};

// A worker measuring text adds the characters the font lacks (the glyph array grows and moves)
// while the frames rebuild the font's atlas: the rebuild and the adds take turns, and every
// character ends up drawable (run under native-tsan too).
TEST_F(TrueTypeText, AWorkerAddsCharactersWhileFramesRebuildTheAtlas) {
  std::atomic<bool> done(false);
  std::string all;
  for (unsigned code = 0x370; code < 0x530; ++code) all += Utf8(code);  // Greek and Cyrillic
  std::thread worker([&] {
    for (unsigned code = 0x370; code < 0x530; ++code) OV_GetTextWidth(tt, "a%s", Utf8(code).c_str());
    done = true;
  });
  while (!done) OVI_ProcessFontQueue();  // the frame's step
  worker.join();
  OVI_ProcessFontQueue();
  renderer.Clear();
  DrawTT(0, 20, "a" + all);
  EXPECT_GT(GlyphsWithImages(), 300);
  EXPECT_EQ(static_cast<int>(Corners().size()), GlyphsWithImages());
}

// A worker measuring text with characters the font lacks (it adds glyphs: the array moves and the
// atlas is queued) while the main thread draws and the frames rebuild the atlas: the drawn text
// keeps its width and its quads, and each thread formats its own text (run under native-tsan too).
TEST_F(TrueTypeText, MeasuringOnAWorkerLeavesTheDrawnTextAlone) {
  float width = DrawTT(0, 20, "ab");
  ASSERT_GT(width, 0.0f);
  ASSERT_EQ(Corners().size(), 2u);
  std::atomic<bool> done(false);
  std::thread worker([&] {
    for (unsigned code = 0x370; code < 0x530; ++code)  // Greek and Cyrillic
      OV_GetTextWidth(tt, "a much longer text on the worker thread %s", Utf8(code).c_str());
    done = true;
  });
  int wrong_width = 0, wrong_quads = 0;
  while (!done) {
    renderer.Clear();
    float drawn = DrawTT(0, 20, "ab");
    wrong_width += drawn != width;
    wrong_quads += Corners().size() != 2u;
    OVI_ProcessFontQueue();
  }
  worker.join();
  EXPECT_EQ(wrong_width, 0);
  EXPECT_EQ(wrong_quads, 0);
  for (unsigned code = 0x410; code < 0x450; ++code) EXPECT_GE(OVI_GlyphIndex(tt, static_cast<int>(code)), 0) << code;  // Cyrillic letters
}

// A font whose glyphs no longer fit one atlas keeps drawing the characters it drew before; only
// the characters added since stay undrawn, and that is reported once.
TEST_F(TrueTypeText, AFontThatNoLongerFitsItsAtlasKeepsDrawing) {
  DrawTT(0, 20, "ab");
  ASSERT_EQ(Corners().size(), 2u);
  std::vector<std::pair<float, float>> before = Corners();
  renderer.maximum_texture_size = 16;  // no atlas size fits any more
  for (int frame = 0; frame < 3; ++frame) {
    renderer.Clear();
    DrawTT(0, 20, "abc");
    OVI_ProcessFontQueue();
    EXPECT_EQ(Corners(), before) << frame;  // a and b where they were; c not drawn
  }
  EXPECT_EQ(Logged("Font 'tt' no longer fits one atlas"), 1);
}

// Text longer than the format buffer is cut there; a character cut in two is left out, so the
// rest of the text still decodes.
TEST_F(TrueTypeText, TextCutAtTheBufferKeepsWholeCharacters) {
  std::string e = Utf8(0xe9);
  std::string fits, over;
  for (int i = 0; i < (TEXT_FORMAT_BUFFER - 1) / 2; ++i) fits += e;  // 1,023 characters, 2,046 bytes
  over = fits + e;                                                   // cut after 2,047 bytes
  float width = OV_GetTextWidth(tt, "%s", fits.c_str());
  EXPECT_GT(width, 0.0f);
  EXPECT_FLOAT_EQ(OV_GetTextWidth(tt, "%s", over.c_str()), width);
  EXPECT_FLOAT_EQ(DrawTT(0, 20, over), width);
  EXPECT_EQ(Logged("error converting"), 0);
}

// The console draws with a UTF-8 font. A log line with a Latin-1 path and a character typed as
// 233 (stored as UTF-8) are shown, bytes that are not UTF-8 as a replacement character, and the
// log does not grow from frame to frame (the text that failed to convert was logged, that entry
// failed in turn, and so on).
TEST_F(TrueTypeText, TheConsoleShowsTextThatIsNotUtf8WithoutFeedingItsLog) {
  const int toggle = 192;
  AdoptDisplaySize(640, 480);  // room for the entries
  OVI_StartLogging(true, false, 0);
  OVI_ResetConsole(toggle);
  ProgramEvent open = {};
  open.type = OV_EVENT_KEY_PRESSED;
  open.word[0] = toggle;
  ASSERT_TRUE(OVI_ConsoleHandleEvent(&open));
  ProgramEvent typed = {};
  typed.type = OV_EVENT_CHARACTER;
  typed.word[0] = 233;
  OVI_ConsoleHandleEvent(&typed);
  EXPECT_EQ(std::string(OVI_ConsoleInput()), Utf8(233));
  OVI_AnimateConsole(1.0f);
  // Shown while the input filters the entries: it holds the typed character too.
  OV_Log("Loaded 'caf\xe9.png' (%s)", Utf8(233).c_str());
  std::vector<int> entries;
  for (int frame = 0; frame < 5; ++frame) {
    renderer.Clear();
    OVI_DrawDeveloperOverlay();
    entries.push_back(OVI_LogEntryCount());
  }
  EXPECT_EQ(entries, std::vector<int>(5, entries[0]));
  EXPECT_FALSE(Corners().empty());
  EXPECT_GE(OVI_GlyphIndex(OVI_ConsoleFont(), 0xfffd), 0);  // the byte E9 shown as U+FFFD
  EXPECT_EQ(Logged("error converting"), 0);
  OVI_CloseConsole();
  OVI_ForgetConsoleFont();
}

// A game that uses all 32 font records still has the console's font (the engine's own fonts have
// records of their own), and nothing is logged frame after frame.
TEST_F(TrueTypeText, AllThirtyTwoGameFontsLeaveTheConsoleItsFont) {
  OVI_ResetFonts();  // the fixture's fonts and the console's go; the game takes all 32 records
  for (int i = 0; i < FONT_SLOTS; ++i) ASSERT_NE(OV_GetFont(("!NONE" + std::to_string(i)).c_str()), nullptr) << i;
  EXPECT_EQ(OVI_FontSlotsUsed(), FONT_SLOTS);
  strcpy(core.program_features, "SHOW_FPS");
  for (int frame = 0; frame < 3; ++frame) {
    renderer.Clear();
    OVI_DrawDeveloperOverlay();
    EXPECT_FALSE(Corners().empty()) << frame;  // the frame rate is drawn
  }
  EXPECT_EQ(Logged("out of free fonts"), 0);
  EXPECT_EQ(OVI_FontSlotsUsed(), FONT_SLOTS);
  EXPECT_EQ(OV_GetFont("!NONE-one-more"), nullptr);  // the game's limit stays 32
  OVI_ForgetConsoleFont();
}

// With reference counting off a released bitmap is destroyed: an image tag's bitmap is held for
// the whole text, loaded once per draw or measure instead of once per pass over the text.
TEST_F(Text, AnImageTagsBitmapIsLoadedOncePerText) {
  Write("res://coin.tga", Tga(8, 8, 255, 255, 255));
  core.reference_counting = false;
  Draw(100, 50, "x |img src='coin'| y");
  EXPECT_EQ(Logged("..caching bitmap 'coin'"), 1);
  EXPECT_EQ(Corners().size(), 3u);  // x, the coin, y
  OV_GetTextWidth(font, "x |img src='coin'| y");
  EXPECT_EQ(Logged("..caching bitmap 'coin'"), 2);
  core.reference_counting = true;
}

// Scales far beyond any screen are clamped before they become integers: an image tag's scale and
// a text scale of 0 (stored as 0.000001, which makes the wrap width huge).
TEST_F(Text, HugeAndTinyScalesStayInRange) {
  Bitmap* coin = OV_CreateBitmap("coin", 8, 8, 1);
  ASSERT_NE(coin, nullptr);
  for (const char* scale : {"1e30", "-1e30", "nan", "inf"}) {
    std::string text = std::string("x|img src='coin' scale=") + scale + "|y";
    EXPECT_GE(OV_GetTextWidth(font, "%s", text.c_str()), 0.0f) << scale;
    Draw(0, 20, text.c_str());
  }
  float zero = 0, none = 0;
  OV_SetTextScale(&zero, &zero, &none);
  EXPECT_GE(Draw(0, 20, "one two"), 0.0f);
  EXPECT_GE(OV_GetTextWidth(font, "one two"), 0.0f);
}

// The FPS counter draws with the engine's text and leaves the program's settings as they were.
TEST_F(Text, TheOverlayLeavesTheProgramsTextSettings) {
  std::string ttf = ReadHostFile(GLOBAL_TTF);
  ASSERT_FALSE(ttf.empty()) << GLOBAL_TTF;
  Write("res://global.ttf", ttf);
  strcpy(core.program_features, "SHOW_FPS");
  float wrap = 50, x = 2, y = 3, angle = 0.5f;
  OV_SetTextWrapWidth(&wrap);
  OV_SetTextFlags(TEXT_FLAG_RIGHT);
  OV_SetTextScale(&x, &y, &angle);
  OVI_DrawDeveloperOverlay();
  EXPECT_FALSE(Corners().empty());
  TextSettings after = OVI_GetTextSettings();
  EXPECT_EQ(after.wrap_width, 50.0f);
  EXPECT_EQ(after.flags, TEXT_FLAG_RIGHT);
  EXPECT_EQ(after.scale_x, 2.0f);
  EXPECT_EQ(after.scale_y, 3.0f);
  EXPECT_EQ(after.angle, 0.5f);
  OVI_CloseGlobalFont();
}

}  // namespace

namespace {

// The sound-channel overlay: in a developer run with DRAW_SOUND_CHANNELS, each live instance's
// id and sound name below the count, in the console font at 0.75 of its size, the title at
// (50, 10) and the instances from (50, 50) 22.5 pixels apart; nothing otherwise.
TEST_F(Text, TheSoundChannelOverlayListsTheLiveInstances) {
  std::string ttf = ReadHostFile(GLOBAL_TTF);
  ASSERT_FALSE(ttf.empty()) << GLOBAL_TTF;
  Write("res://global.ttf", ttf);
  OVI_ResetSounds();
  Sound* shot = OV_LoadSound("sfx/shot");
  Sound* door = OV_LoadSound("sfx/door");
  int first = OV_PlaySoundEx(shot, 1, 0, 1, 0, 5.0f);  // pending: live until they start
  int second = OV_PlaySoundEx(door, 1, 0, 1, 0, 5.0f);
  std::vector<std::string> lines = {"2 / 256", "#" + std::to_string(first) + " - 'sfx/shot'",
                                    "#" + std::to_string(second) + " - 'sfx/door'"};
  EXPECT_EQ(OVI_SoundChannelLines(), lines);

  struct Case {
    const char* what;
    bool developer;
    const char* features;
    bool drawn;
  } cases[] = {
      {"developer run with the feature", true, "SHOW_INFO DRAW_SOUND_CHANNELS", true},
      {"without the feature", true, "SHOW_INFO", false},
      {"not a developer run", false, "DRAW_SOUND_CHANNELS", false},
  };
  for (const Case& c : cases) {
    core.developer_mode = c.developer;
    strcpy(core.program_features, c.features);
    renderer.Clear();
    OVI_DrawSoundChannels();
    EXPECT_EQ(!Corners().empty(), c.drawn) << c.what;
  }
  core.developer_mode = true;
  strcpy(core.program_features, "DRAW_SOUND_CHANNELS");
  float wrap = 50, x = 2, y = 3, angle = 0.5f;
  OV_SetTextWrapWidth(&wrap);
  OV_SetTextScale(&x, &y, &angle);
  renderer.Clear();
  OVI_DrawSoundChannels();
  std::vector<std::pair<float, float>> drawn = Corners();
  EXPECT_EQ(OVI_GetTextSettings().scale_x, 2.0f);  // the program's settings come back
  EXPECT_EQ(OVI_GetTextSettings().wrap_width, 50.0f);
  // The same lines drawn by hand where the overlay places them.
  OVI_ResetTextSettings();
  float three_quarters = 0.75f, none = 0;
  OV_SetTextScale(&three_quarters, &three_quarters, &none);
  renderer.Clear();
  const float places[][2] = {{50, 10}, {50, 50}, {50, 72.5f}};
  for (size_t i = 0; i < lines.size(); ++i) {
    float px = places[i][0], py = places[i][1];
    OV_DrawText(OVI_ConsoleFont(), &px, &py, "%s", lines[i].c_str());
  }
  EXPECT_EQ(drawn, Corners());
  EXPECT_FALSE(drawn.empty());
  OV_StopSound(first);
  OV_StopSound(second);
  renderer.Clear();
  OVI_DrawSoundChannels();
  EXPECT_TRUE(Corners().empty());  // no instance, no overlay
  OVI_ResetSounds();
  OVI_CloseGlobalFont();
}

// The information panel shows every line: device, boot settings, autoscaling, the overlay's
// zoom, the program, the system and the resource tables with their limits.
TEST_F(Text, TheInformationPanelShowsEveryLine) {
  strcpy(record.title, "Panel");
  strcpy(record.version, "2.5");
  record.video.windowed = 1;
  UseLandscapeDisplay();
  AdoptDisplaySize(800, 600);
  screen_info.desktop_width = 1920;
  screen_info.desktop_height = 1080;
  core.override_width = 1024;
  core.override_height = 768;
  OVI_SetOverlayZoom(0.5f);
  OV_SetKeyState(KEY_MOUSE_X, 12);
  OV_SetKeyState(KEY_MOUSE_Y, 34);
  std::vector<std::string> expected = {
      "Device Info:", "Screen: 800x600", "Desktop: 1920x1080", "Fixed resolution", "Orientation: LANDSCAPE",
      "Boot Settings:", "Screen: 1024x768 (window)", "Not autoscaling", "Overlay Zoom", "Zoom 0.500",
      "Offset X 200.000", "Offset Y 150.000", "Program:", "Current size 800x600", "Ref size 640x480",
      "Validated size 640x480", "Title: Panel", "Version: 2.5", "System:", "Native platform: WINDOWS", "Mouse 12, 34",
      "Resources:", "Bitmaps: 0 / 2048", "Sounds: 0 / 512", "Fonts: 1 / 32", "Shaders: 0 / 128",
  };
  system_information.platform_id = PLATFORM_WINDOWS;
  EXPECT_EQ(OVI_InformationPanelLines(), expected);
  OVI_SetOverlayZoom(1.0f);
}

}  // namespace
