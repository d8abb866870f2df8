// Text: markup tags read, lines laid out and measured for a hand-made font, and the quads that
// drawing hands the renderer (positions, alignment, colours, inline images).
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "base/core_state.h"
#include "base/key_codes.h"
#include "base/platforms.h"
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

// A worker measuring text while the main thread draws: each thread formats its own text.
TEST_F(Text, MeasuringOnAWorkerLeavesTheDrawnTextAlone) {
  std::thread worker([this] {
    for (int i = 0; i < 200; ++i) OV_GetTextWidth(font, "%s", "a much longer text on the worker thread");
  });
  int wrong = 0;
  for (int i = 0; i < 200; ++i) {
    renderer.Clear();
    wrong += Draw(0, 20, "ab") != 20.0f;
  }
  worker.join();
  EXPECT_EQ(wrong, 0);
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
