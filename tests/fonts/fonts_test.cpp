// Fonts: the ".mft" reader against damaged and older files, saving and reading back, the font
// table's counting, the manifest size, the atlas packer, and characters added from the TrueType
// font.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/core_state.h"
#include "base/threads.h"
#include "data/data_base.h"
#include "render/bitmap.h"
#include "resources/atlas_packing.h"
#include "resources/fonts.h"
#include "tests/fonts/font_builder.h"
#include "tests/support/file_system_fixture.h"

namespace {

bool Read(Font* font, const std::string& bytes, int channel_order = 0) {
  return OVI_ReadFontData(font, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), channel_order,
                          nullptr);
}

// A version-6 header with n glyphs to follow.
Bytes Header6(int n) { return Bytes().Text("GLY_Font_v6").Text("UTF-8").I32(0).I32(12).I32(15).I32(n); }

// An older file: its header and 256 entries of 2 x 1 images (pixel bytes 1, 2, 3, 4).
std::string OldFont(int version) {
  Bytes b;
  b.Text("GLY_Font_v" + std::to_string(version)).Text("LATIN-1").I32(0).I32(12).I32(15).Fill(256);
  for (int i = 0; i < 256; ++i) {
    b.U16(static_cast<unsigned>(-3 & 0xffff));
    if (version >= 2) b.U16(4);
    b.U16(0);
    if (version >= 4) b.Fill(256);
    b.U16(2).U16(1);
    if (version >= 3) b.U16(9);
    b.Raw(std::string("\x01\x02\x03\x04\x01\x02\x03\x04", 8));
  }
  return b.data;
}

struct Damaged {
  const char* what;
  std::string bytes;
};

TEST(FontFile, DamagedFilesGiveNoFont) {
  std::string good = HandFont();
  const Damaged cases[] = {
      {"empty", ""},
      {"magic without its zero", std::string(64, 'G')},
      {"version 7", Bytes().Text("GLY_Font_v7").Text("UTF-8").I32(0).I32(12).I32(15).I32(0).data},
      {"encoding without its zero", Bytes().Text("GLY_Font_v6").Raw(std::string(40, 'U')).data},
      {"header cut short", Bytes().Text("GLY_Font_v6").Text("UTF-8").I32(0).data},
      {"glyph count beyond the bytes", Header6(0x7fffffff).data},
      {"negative glyph count", Header6(-5).data},
      {"image larger than the bytes", Header6(1).I32(65).U16(0).U16(0).U16(5).U8(0).U16(65535).U16(65535).Fill(64).data},
      {"kerning row cut short", Header6(2).I32(65).U16(0).U16(0).U16(5).U8(1).U8(0).Fill(14).data},
      {"has-kerning neither 0 nor 1", Header6(1).I32(65).U16(0).U16(0).U16(5).U8(7).U16(0).U16(0).data},
      {"whole file cut in the middle", good.substr(0, good.size() / 2)},
      {"old file cut in the middle", OldFont(5).substr(0, 3000)},
  };
  for (const Damaged& c : cases) {
    Font font = {};
    EXPECT_FALSE(Read(&font, c.bytes)) << c.what;
    EXPECT_EQ(font.glyphs, nullptr) << c.what;
    EXPECT_EQ(font.glyph_count, 0) << c.what;
  }
}

TEST(FontFile, OlderVersionsReadTheirLayout) {
  struct Case {
    int version;
    short x_offset, advance;
    unsigned char first_byte;  // red of the first pixel in red, green, blue, alpha order
  } cases[] = {{1, 0, 3, 3}, {2, 4, 3, 3}, {3, 4, 9, 3}, {4, 4, 9, 3}, {5, 4, 9, 1}};
  for (const Case& c : cases) {
    Font font = {};
    ASSERT_TRUE(Read(&font, OldFont(c.version), 0)) << c.version;
    ASSERT_EQ(font.glyph_count, 256);
    const Glyph& g = font.glyphs[65];
    EXPECT_EQ(g.code, 65);
    EXPECT_EQ(g.y_offset, -3) << c.version;
    EXPECT_EQ(g.x_offset, c.x_offset) << c.version;
    EXPECT_EQ(g.advance, c.advance) << c.version;
    EXPECT_EQ(g.kerning != nullptr, c.version >= 4) << c.version;  // older files have no rows
    EXPECT_EQ(g.pixels[0], c.first_byte) << c.version;
    OVI_FreeGlyphs(&font);
  }
}

TEST(FontFile, ThreeHundredGlyphsComeBackWithTheirKerningRows) {
  Font font = {};
  font.utf8 = true;
  font.file_size = 20;
  font.file_line_height = 24;
  for (int i = 0; i < 300; ++i) {
    Glyph g = {};
    g.code = 1000 + i;
    g.advance = static_cast<short>(i);
    if (i == 7) {
      g.width = 2;
      g.height = 3;
      g.pixels = static_cast<unsigned char*>(calloc(24, 1));
    }
    OVI_AppendGlyph(&font, g);
  }
  // Rows: glyph 5's set after all were added; glyph 6's set while the font had 10 glyphs, so the
  // file lengthens it with zeros.
  ASSERT_TRUE(OVI_SetKerning(&font.glyphs[5], 299, -4, font.glyph_count));
  ASSERT_TRUE(OVI_SetKerning(&font.glyphs[6], 3, 2, 10));
  font.glyphs[9].width = 0;  // a zero-width image writes no pixel bytes
  font.glyphs[9].height = 4;
  std::vector<unsigned char> bytes = OVI_WriteFontData(&font, 1);
  // 12 + 6 + 16 header bytes; each glyph 15 bytes; two 300-byte rows; glyph 7's 24 pixel bytes.
  EXPECT_EQ(bytes.size(), 34u + 300u * 15 + 2 * 300 + 24);
  Font back = {};
  ASSERT_TRUE(Read(&back, std::string(bytes.begin(), bytes.end())));
  ASSERT_EQ(back.glyph_count, 300);
  EXPECT_TRUE(back.utf8);
  EXPECT_EQ(back.size, 20);
  EXPECT_EQ(back.glyphs[299].code, 1299);
  EXPECT_EQ(back.glyphs[5].kerning_length, 300);
  EXPECT_EQ(back.glyphs[5].kerning[299], -4);
  EXPECT_EQ(back.glyphs[6].kerning_length, 300);
  EXPECT_EQ(OVI_Kerning(&back.glyphs[6], 3), 2);
  EXPECT_EQ(OVI_Kerning(&back.glyphs[6], 299), 0);
  EXPECT_EQ(back.glyphs[8].kerning, nullptr);
  EXPECT_EQ(back.glyphs[7].width, 2);
  EXPECT_EQ(back.glyphs[9].pixels, nullptr);
  OVI_FreeGlyphs(&font);
  OVI_FreeGlyphs(&back);
}

// A file of many glyphs without kerning rows: the reader keeps no row for them (a zero-filled row
// per glyph would take glyph count squared bytes: 400 MB for these 300 KB), and an added glyph
// leaves the rows there are as they were, the new index kerning 0.
TEST(FontFile, GlyphsWithoutKerningRowsKeepNone) {
  const int count = 20000;
  Bytes b = Header6(count);
  for (int i = 0; i < count; ++i) b.I32(0x4e00 + i).U16(0).U16(0).U16(7).U8(0).U16(0).U16(0);
  Font font = {};
  ASSERT_TRUE(Read(&font, b.data));
  ASSERT_EQ(font.glyph_count, count);
  int rows = 0;
  for (int i = 0; i < count; ++i) rows += font.glyphs[i].kerning != nullptr;
  EXPECT_EQ(rows, 0);
  OVI_FreeGlyphs(&font);

  ASSERT_TRUE(Read(&font, HandFont()));
  const signed char* row = font.glyphs[+'A'].kerning;
  ASSERT_NE(row, nullptr);
  Glyph extra = {};
  extra.code = 0x263a;
  ASSERT_NE(OVI_AppendGlyph(&font, extra), nullptr);
  EXPECT_EQ(font.glyphs[+'A'].kerning, row);
  EXPECT_EQ(font.glyphs[+'B'].kerning, nullptr);
  EXPECT_EQ(OVI_Kerning(&font.glyphs[+'A'], 'V'), -2);
  EXPECT_EQ(OVI_Kerning(&font.glyphs[+'A'], 256), 0);
  EXPECT_EQ(OVI_Kerning(&font.glyphs[256], 'V'), 0);
  OVI_FreeGlyphs(&font);
}

// Adding glyphs one by one grows the array by half its size at a time, not by one record per add,
// and leaves the other glyphs' kerning rows where they are: an add costs the same in a font of
// any size.
TEST(FontFile, AddedGlyphsGrowTheArrayByHalfAndLeaveTheRows) {
  Font font = {};
  ASSERT_TRUE(Read(&font, HandFont()));
  const signed char* row = font.glyphs[+'A'].kerning;
  int row_length = font.glyphs[+'A'].kerning_length;
  ASSERT_NE(row, nullptr);
  int growths = 0, capacity = font.glyph_capacity;
  for (int i = 0; i < 5000; ++i) {
    Glyph extra = {};
    extra.code = 0x10000 + i;
    ASSERT_NE(OVI_AppendGlyph(&font, extra), nullptr) << i;
    growths += font.glyph_capacity != capacity;
    capacity = font.glyph_capacity;
    ASSERT_GE(capacity, font.glyph_count);
  }
  EXPECT_EQ(font.glyph_count, 256 + 5000);
  EXPECT_LE(growths, 12);  // 256 records grown by half each time pass 5,256 after 8 growths
  EXPECT_EQ(font.glyphs[+'A'].kerning, row);
  EXPECT_EQ(font.glyphs[+'A'].kerning_length, row_length);
  EXPECT_EQ(font.glyphs[256 + 4999].code, 0x10000 + 4999);
  OVI_FreeGlyphs(&font);
  EXPECT_EQ(font.glyph_capacity, 0);
}

// ---- the table ----------------------------------------------------------------------------------

class Fonts : public FileSystemFixture {
 protected:
  void SetUp() override {
    FileSystemFixture::SetUp();
    core.reference_counting = true;
    OV_AddSearchPath("res://", 0);
    Write("res://hand.mft", HandFont());
  }
  void TearDown() override {
    OVI_ResetFonts();
    OVI_CloseGlobalFont();
    FileSystemFixture::TearDown();
  }
  // The TrueType font the runtime's folder carries, as res://global.ttf.
  void InstallGlobalFont() {
    std::string bytes = ReadHostFile(GLOBAL_TTF);
    ASSERT_FALSE(bytes.empty()) << GLOBAL_TTF;
    Write("res://global.ttf", bytes);
  }
};

TEST_F(Fonts, TheThirtyThirdNameYieldsNull) {
  for (int i = 0; i < FONT_SLOTS; ++i) ASSERT_NE(OV_GetFont(("!NONE" + std::to_string(i)).c_str()), nullptr) << i;
  EXPECT_EQ(OV_GetFont("!NONE-one-more"), nullptr);
  EXPECT_EQ(Logged(" ! Orvel out of free fonts."), 1);
}

TEST_F(Fonts, ANullNameIsAnEmptyFontThatLoads) {
  Font* font = OV_GetFont(nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, "!NONE");
  EXPECT_EQ(OV_GetFont(nullptr), font);
  EXPECT_EQ(font->reference_count, 2);
}

TEST_F(Fonts, ReleasingToZeroHibernatesAndWarnsForGetFont) {
  Font* font = OV_GetFont("hand.mft");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyph_count, 256);
  EXPECT_EQ(Logged("Font size 12px."), 1);
  OV_ReleaseFont(font);
  EXPECT_EQ(Logged("Hibernating Font 'hand.mft'.."), 1);
  EXPECT_EQ(Logged("[POPUP] Releasing font 'hand.mft' too many times"), 1);
  EXPECT_EQ(OV_LoadFont("hand.mft"), font);  // still cached
  EXPECT_EQ(font->reference_count, 1);
}

TEST_F(Fonts, AFontThatCannotBeReadKeepsNoSlot) {
  Write("res://bad.mft", "GLY_Font_v9");
  EXPECT_EQ(OV_GetFont("bad.mft"), nullptr);
  EXPECT_EQ(Logged("Font 'bad.mft' has unknown or bad header ('GLY_Font_v9')"), 1);
  EXPECT_EQ(Logged("Failed: bad or unfound font file 'bad.mft'"), 1);
  EXPECT_EQ(Logged("[POPUP] Unable to load font 'bad.mft'."), 1);
  EXPECT_EQ(OV_GetFont("missing.mft"), nullptr);
  EXPECT_EQ(OVI_FontSlotsUsed(), 0);
}

// The manifest's "h" scales the font; saving writes the values the file gave, so the saved font
// loads back at the same size.
TEST_F(Fonts, AManifestSizeScalesAndSavingKeepsTheFileValues) {
  Write("res://fonts.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"files\"><node id=\"hand.mft\" h=\"24\"/>"
                           "<node id=\"copy.mft\" h=\"24\"/></array></root>\n");
  OVFS_AddManifest("res://fonts.xml");
  Font* font = OV_GetFont("hand.mft");
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->draw_scale, 2.0f);
  EXPECT_EQ(font->size, 24);
  EXPECT_EQ(font->line_height, 30);
  EXPECT_EQ(font->value_a, 6);
  ASSERT_TRUE(OV_SaveFont(font, "res://copy.mft"));
  Font* copy = OV_GetFont("copy.mft");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size, 24);
  EXPECT_EQ(copy->line_height, 30);
  EXPECT_FLOAT_EQ(copy->draw_scale, 2.0f);
  OVD_UnloadDataBase("res://fonts.xml");
}

TEST_F(Fonts, AMissingCharacterComesFromTheTrueTypeFont) {
  InstallGlobalFont();
  Font* font = OVI_CreateTrueTypeFont("tt", 14);
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->line_height, 14);
  int e = OVI_FindGlyph(font, 0xe9);  // e acute
  ASSERT_GE(e, 0);
  EXPECT_EQ(Logged("Adding glyph unicode 233."), 1);
  EXPECT_GT(font->glyphs[e].advance, 0);
  EXPECT_GT(font->glyphs[e].width, 0);
  EXPECT_EQ(OVI_FindGlyph(font, 0xe9), e);  // added once
  // A private-use code DejaVu has no glyph for: reported once however often it is asked for.
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(OVI_FindGlyph(font, 0x10fff0), -1);
  EXPECT_EQ(Logged("Font 'tt' Missing unicode 1114096"), 1);
}

// One thread looks up the characters the font has while another adds characters from the
// TrueType font (the array grows and moves): every lookup finds its glyph, by index, and reading
// it under the font mutex reads the glyph (run under native-tsan too).
TEST_F(Fonts, LookupsAndAddsFromTheTrueTypeFontTakeTurns) {
  InstallGlobalFont();
  Font* font = OVI_CreateTrueTypeFont("tt", 14);
  ASSERT_NE(font, nullptr);
  const int known[] = {'a', 'b', 'c'};
  std::vector<int> indices;
  for (int code : known) indices.push_back(OVI_FindGlyph(font, code));
  std::thread worker([font] {
    for (int code = 0x410; code < 0x470; ++code) ASSERT_GE(OVI_FindGlyph(font, code), 0);  // Cyrillic
  });
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    int k = i % 3;
    int index = OVI_FindGlyph(font, known[k]);
    MutexGuard lock(MUTEX_GET_FONT);
    wrong += index != indices[static_cast<size_t>(k)] || font->glyphs[index].code != known[k];
  }
  worker.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(font->glyph_count, 3 + 0x60);
}

// A 200-pixel font of the first 900 characters the TrueType font has packs its glyph images into
// one atlas no larger than 4096 x 4096. Shelves as tall as its tallest glyph, in code order, held
// only about 740 of them.
TEST_F(Fonts, NineHundredCharactersAtTwoHundredPixelsFitOneAtlas) {
  InstallGlobalFont();
  Font* font = OVI_CreateTrueTypeFont("large", 200);
  ASSERT_NE(font, nullptr);
  int added = 0;
  for (int code = 0x21; added < 900 && code < 0x3000; ++code) added += OVI_FindGlyph(font, code) >= 0;
  ASSERT_EQ(added, 900);
  std::vector<Bitmap> images;
  for (int i = 0; i < font->glyph_count; ++i) {
    const Glyph& g = font->glyphs[i];
    if (!g.pixels) continue;
    Bitmap b = {};
    b.width = b.image_width = g.width;
    b.height = b.image_height = g.height;
    b.pixels = g.pixels;
    images.push_back(b);
  }
  std::vector<Bitmap*> pointers;
  for (Bitmap& b : images) pointers.push_back(&b);
  Bitmap atlas = {};
  EXPECT_TRUE(OVI_PackBitmaps(&atlas, pointers.data(), static_cast<int>(pointers.size()), 4096, 4096));
  EXPECT_LE(atlas.width, 4096);
  EXPECT_LE(atlas.height, 4096);
  free(atlas.pixels);
}

// ---- the atlas packer ---------------------------------------------------------------------------

std::vector<Bitmap> Squares(int count, int side) {
  std::vector<Bitmap> bitmaps(static_cast<size_t>(count));
  for (Bitmap& b : bitmaps) {
    b.width = b.height = side;
    b.pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(side) * side, 4));
  }
  return bitmaps;
}

void FreeAll(std::vector<Bitmap>& bitmaps) {
  for (Bitmap& b : bitmaps) free(b.pixels);
}

TEST(AtlasPacking, ChoosesTheSmallestThenSquarestSize) {
  struct Case {
    int count, side, maximum, width, height;
  } cases[] = {
      {3, 100, 2048, 256, 256},  // 512 x 128 fits first with the same area; the squarer wins
      {1, 30, 2048, 64, 64},     // the smallest candidate of the first pass is 32: 30 + 4 is too wide
      {40, 100, 2048, 512, 1024},  // of two candidates alike, the later one (taller) wins
  };
  for (const Case& c : cases) {
    std::vector<Bitmap> bitmaps = Squares(c.count, c.side);
    std::vector<Bitmap*> pointers;
    for (Bitmap& b : bitmaps) pointers.push_back(&b);
    Bitmap atlas = {};
    ASSERT_TRUE(OVI_PackBitmaps(&atlas, pointers.data(), c.count, c.maximum, c.maximum)) << c.count;
    EXPECT_EQ(atlas.width, c.width) << c.count;
    EXPECT_EQ(atlas.height, c.height) << c.count;
    EXPECT_FLOAT_EQ(bitmaps[0].hardware.left, 2.0f / c.width);
    EXPECT_FLOAT_EQ(bitmaps[0].hardware.right, (2.0f + c.side) / c.width);
    free(atlas.pixels);
    FreeAll(bitmaps);
  }
}

TEST(AtlasPacking, TooLargeForTheMaximaFails) {
  std::vector<Bitmap> bitmaps = Squares(2, 300);
  Bitmap* pointers[] = {&bitmaps[0], &bitmaps[1]};
  Bitmap atlas = {};
  EXPECT_FALSE(OVI_PackBitmaps(&atlas, pointers, 2, 512, 256));
  EXPECT_EQ(atlas.pixels, nullptr);
  FreeAll(bitmaps);
}

TEST(AtlasPacking, PixelsMatchWithinThreeInTwoHundredFiftyFive) {
  std::vector<Bitmap> bitmaps = Squares(2, 2);
  bitmaps[1].pixels[5] = 3;
  EXPECT_TRUE(BitmapPixelsMatch(&bitmaps[0], &bitmaps[1]));
  bitmaps[1].pixels[5] = 4;
  EXPECT_FALSE(BitmapPixelsMatch(&bitmaps[0], &bitmaps[1]));
  bitmaps[1].width = 1;
  bitmaps[1].pixels[5] = 0;
  EXPECT_FALSE(BitmapPixelsMatch(&bitmaps[0], &bitmaps[1]));
  FreeAll(bitmaps);
}

// Sets of every kind the engine packs (frames of one size, boxes, glyphs, a wide spread of sizes,
// strips): at every page size where shelves as tall as the tallest bitmap, in input order, held the
// set, the packer holds it too, so no set that fitted an atlas stops fitting.
TEST(AtlasPacking, EverySizeShelvesHeldStillHoldsTheSet) {
  struct Kind {
    const char* what;
    int count, min_w, max_w, min_h, max_h;
  } kinds[] = {{"frames", 40, 96, 96, 96, 96},    {"boxes", 80, 16, 128, 16, 128}, {"glyphs", 190, 3, 22, 4, 28},
               {"spread", 40, 8, 256, 8, 256},    {"wide", 30, 100, 400, 4, 16},   {"tall", 30, 4, 16, 100, 400},
               {"one", 1, 1, 500, 1, 500},        {"few large", 5, 200, 480, 200, 480}};
  std::mt19937 random(34);
  int compared = 0;
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 6; ++round) {
      std::vector<Bitmap> bitmaps(static_cast<size_t>(kind.count));
      std::vector<Bitmap*> pointers;
      for (Bitmap& b : bitmaps) {
        b.width = kind.min_w + static_cast<int>(random() % static_cast<unsigned>(kind.max_w - kind.min_w + 1));
        b.height = kind.min_h + static_cast<int>(random() % static_cast<unsigned>(kind.max_h - kind.min_h + 1));
        pointers.push_back(&b);
      }
      for (int a = 5; a <= 11; ++a)
        for (int b = 5; b <= 11; ++b) {
          if (!OVI_ShelvesFit(pointers.data(), kind.count, 1 << a, 1 << b)) continue;
          ++compared;
          EXPECT_TRUE(OVI_AtlasFits(pointers.data(), kind.count, 1 << a, 1 << b))
              << kind.what << " round " << round << " in " << (1 << a) << "x" << (1 << b);
        }
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
