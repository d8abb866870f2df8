// Bitmap sequences against real files in a temporary res:// and a renderer that counts its
// texture calls: frame selection, the numbered-file search, de-duplication, ".bms" files written
// and read (and damaged), sequences in the bitmap table, and the atlas packer's properties.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "render/bitmap.h"
#include "render/renderer_headless.h"
#include "resources/atlas_packing.h"
#include "resources/bitmap_sequences.h"
#include "resources/bitmaps.h"
#include "resources/bms_file.h"
#include "resources/image_loader.h"
#include "tests/support/engine_states.h"
#include "tests/support/file_system_fixture.h"
#include "tests/support/tga_file.h"

namespace {

// Gives every upload a texture of its own size and counts loads and frees per texture.
class TextureRenderer : public RendImpHeadless {
 public:
  // loaded counts every upload and also picks the next slot of textures, so uploads get distinct
  // handles until the index wraps at 64; freed counts FreeBitmapTexture calls, which the tests
  // compare with the number of textures they expect to be released, such as 1 for a shared atlas
  // or 3 for three separate frames.
  int loaded = 0, freed = 0;
  // Only the addresses of these ints serve, as texture handles; their values are never read or
  // written.
  int textures[64];
  // Gives the bitmap a texture exactly its image size and reports success without reading the
  // pixels; the brace list fills BitmapHardware by position, so the meaning of each value follows
  // that struct's declaration order.
  bool LoadBitmapPixels(Bitmap* b) override {
    b->hardware = BitmapHardware{1, b->image_width, b->image_height, &textures[loaded++ % 64], 0, 0, 1, 1};
    return true;
  }
  // Counts the call and clears the texture flag and handle, so a later check of has_texture sees
  // the texture as gone.
  void FreeBitmapTexture(Bitmap* b) override {
    ++freed;
    b->hardware.has_texture = 0;
    b->hardware.texture = nullptr;
  }
};

// One renderer shared by every test of the fixture; SetUp resets it, so the counters always start
// from zero in each test.
TextureRenderer renderer;

class Sequences : public FileSystemFixture {
 protected:
  void SetUp() override {
    FileSystemFixture::SetUp();
    // Assigning a fresh object puts loaded and freed back to zero, so one test's uploads do not
    // count in the next.
    renderer = TextureRenderer();
    // From here on the engine sends its texture uploads and frees to this counting renderer.
    UseReadyRenderer(&renderer);
    // With counting on, releasing a bitmap need not destroy it; the tests that expect
    // OV_ReleaseBitmap to free textures switch this off just before releasing.
    core.reference_counting = true;
  }
  void TearDown() override {
    // Empties the bitmap table after each test, so bitmaps and sequences loaded by one test are
    // not found by name in the next.
    OVI_ResetBitmaps();
    FileSystemFixture::TearDown();
  }
  // Frames walk_NNNN.tga for the numbers, each 4 x 3 and of its own colour (blue = number).
  void Frames(const std::string& base, const std::vector<int>& numbers, int width = 4, int height = 3) {
    // OVI_NumberedName puts the number in place of the * of base_*.tga, which is the same pattern
    // the tests later pass to the loader and the search, so the written files are the ones they
    // find.
    for (int n : numbers) Write(OVI_NumberedName((base + "_*.tga").c_str(), n), Tga(width, height, n, 20, 30));
  }
};

// The cases trace the rule for a sequence of 5 frames: 7 shows 7 mod 5 = 2, 5 shows 0, 4 stays 4,
// and -3 shows frame 0 rather than wrapping.
TEST_F(Sequences, FrameIndexIsTakenModuloTheCountAndNegativeAsZero) {
  Frames("res://walk", {0, 1, 2, 3, 4});
  Bitmap* b = OV_LoadBitmap("res://walk_*.tga", CACHE_PIXELS);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->frame_count, 5);
  struct Case {
    int index, shown;
  } cases[] = {{-3, 0}, {7, 2}, {4, 4}, {5, 0}};
  for (const Case& c : cases) {
    // The call goes through the service table, while the final call uses the direct function; both
    // set the shown frame.
    service_table.OV_SetBitmapFrame(b, c.index);
    EXPECT_EQ(b->current_frame, c.shown) << c.index;
    EXPECT_EQ(b->pixels[0], c.shown) << c.index;  // the frame's own blue
    // The frame's own number is checked as well as its position, so the frames were stored in
    // numbered order.
    EXPECT_EQ(b->frames[c.shown].frame_number, c.shown);
    EXPECT_FLOAT_EQ(b->frames[c.shown].frame_rate, 30.0f);
  }
  OV_SetBitmapFrame(nullptr, 1);  // nothing to show: no effect
}

// Traced case by case: in the first, 11 to 19 are nine misses after the run ends at 10, so 20 is
// never reached; in the second the gap at 5 lets the search go on through the same nine misses to
// 20; {0, 6} has five misses and still finds 6; {0, 7} has six and stops; a lone 950 is found
// after 950 misses because none come after a hit.
TEST_F(Sequences, TheNumberedSearchStopsAfterItsGaps) {
  struct Case {
    const char* what;
    std::vector<int> present, found;
  } cases[] = {
      {"a run, then more than 5 misses", {3, 4, 5, 6, 7, 8, 9, 10, 20}, {3, 4, 5, 6, 7, 8, 9, 10}},
      {"a gap inside the run allows 100", {3, 4, 6, 7, 8, 9, 10, 20}, {3, 4, 6, 7, 8, 9, 10, 20}},
      {"5 misses do not stop it", {0, 6}, {0, 6}},
      {"6 misses do", {0, 7}, {0}},
      {"misses before the first hit do not count", {950}, {950}},
  };
  int round = 0;
  for (const Case& c : cases) {
    std::string base = "res://s" + std::to_string(round++) + "/f";
    Frames(base, c.present);
    EXPECT_EQ(OVI_FindNumberedFrames((base + "_*.tga").c_str()), c.found) << c.what;
  }
  EXPECT_TRUE(OVI_FindNumberedFrames("res://nothing_*.tga").empty());
  // Loading a pattern that matches nothing still returns a bitmap, which the lines below read
  // without a null check: it holds no frames, is marked done and the miss is logged once.
  Bitmap* b = OV_LoadBitmap("res://nothing_*.tga", CACHE_PIXELS);
  EXPECT_EQ(Logged("Bitmap files 'res://nothing_*.tga' not found."), 1);
  EXPECT_EQ(b->frame_count, 0);
  EXPECT_EQ(b->state, BITMAP_STATE_DONE);
}

// Frame 1 differs from frame 0 by 3 in one component, which still counts as the same; frame 2
// differs by 4 from frame 0 but by 1 from frame 1, so it links to frame 1, and OVI_OriginalFrame
// follows that link on to frame 0; frame 3 is identical to frame 0.
TEST_F(Sequences, DuplicateFramesLinkToTheFirstMatchWithinThree) {
  Write("res://d_0000.tga", Tga(2, 2, 100, 100, 100));
  Write("res://d_0001.tga", Tga(2, 2, 103, 100, 100));  // 3 apart: the same
  Write("res://d_0002.tga", Tga(2, 2, 104, 100, 100));  // 4 from frame 0, 1 from frame 1
  Write("res://d_0003.tga", Tga(2, 2, 100, 100, 100));
  Bitmap* b = OV_LoadBitmap("res://d_*.tga", CACHE_PIXELS);
  ASSERT_EQ(b->frame_count, 4);
  // The name "d" is the sequence name the saving message below reports.
  OVI_RemoveDuplicateFrames(b, "d");
  EXPECT_EQ(b->frames[0].duplicate, nullptr);
  EXPECT_EQ(b->frames[1].duplicate, &b->frames[0]);
  EXPECT_EQ(b->frames[2].duplicate, &b->frames[1]);  // 1 apart from frame 1, which is frame 0's
  EXPECT_EQ(OVI_OriginalFrame(&b->frames[2]), &b->frames[0]);
  EXPECT_EQ(b->frames[3].duplicate, &b->frames[0]);
  // The message names the later frame first and the one it links to second.
  EXPECT_EQ(Logged("Frames #0003 and #0000 match."), 1);
  // The frames are only 2 x 2, so the saving rounds to 0.00 MB in the message.
  EXPECT_EQ(Logged("Saved 0.00MB by removing similar frames from sequence d."), 1);
}

// A ".bms" name with numbered frames beside it: the frames are de-duplicated, written under
// res://data/ and read back sharing one atlas, which is the only texture.
TEST_F(Sequences, ASequenceFileIsBuiltFromItsNumberedFramesAndReadBack) {
  OV_AddSearchPath("res://", 0);
  Frames("res://anim/run", {1, 2, 3});
  Write("res://anim/run_0004.tga", Tga(4, 3, 1, 20, 30));  // the same as frame 0001
  // Asking for the .bms by name while only numbered frames exist makes the loader build the
  // sequence from them and write the file.
  Bitmap* b = OV_GetBitmap("anim/run.bms");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->frame_count, 4);
  EXPECT_NE(Read("res://data/anim/run.bms"), "(none)");
  Bitmap* atlas = OVI_SequenceAtlas(b);
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(renderer.loaded, 1);  // the atlas alone
  EXPECT_TRUE(b->hardware.has_texture);
  EXPECT_EQ(b->frames[3].frame_number, 4);
  EXPECT_FLOAT_EQ(b->frames[3].hardware.left, b->frames[0].hardware.left);  // the duplicate's place
  // Every frame keeps the width 4 and the atlas's texture handle, so switching frames changes only
  // the rectangle shown, never the texture.
  for (int i = 0; i < 4; ++i) {
    OV_SetBitmapFrame(b, i);
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->hardware.texture, atlas->hardware.texture);
  }
  BitmapUsage usage = OVI_BitmapUsage();
  // Counted at 4 bytes per pixel of the atlas texture only; the four frames add nothing of their
  // own.
  EXPECT_DOUBLE_EQ(usage.gpu, 4.0 * atlas->hardware.texture_width * atlas->hardware.texture_height);
  // Switched off so the release below really destroys the sequence and its texture.
  core.reference_counting = false;
  OV_ReleaseBitmap(b);
  // One free for the one atlas texture, although the sequence has four frames.
  EXPECT_EQ(renderer.freed, 1);
}

// Frames loaded from numbered files each own their pixels and texture; the parent only shows
// them, so destroying the sequence frees each once (the address sanitizer checks the memory).
TEST_F(Sequences, DestroyingAWildcardSequenceFreesEachFrameOnce) {
  Frames("res://w", {0, 1, 2});
  Bitmap* b = OV_LoadBitmap("res://w_*.tga", CACHE_PIXELS | CACHE_TEXTURE);
  ASSERT_EQ(b->frame_count, 3);
  // Each wildcard frame is uploaded as a texture of its own, three in all.
  EXPECT_EQ(renderer.loaded, 3);
  OV_SetBitmapFrame(b, 2);
  // The parent shows frame 2 by pointing at that frame's pixels and texture rather than holding
  // copies.
  EXPECT_EQ(b->pixels, b->frames[2].pixels);
  EXPECT_EQ(b->hardware.texture, b->frames[2].hardware.texture);
  BitmapUsage usage = OVI_BitmapUsage();
  // 3 frames of 4 x 3 pixels at 4 bytes each give 144 bytes, both on the GPU and in system memory;
  // the parent adds nothing because it only points at its frames.
  EXPECT_DOUBLE_EQ(usage.gpu, 3 * 4.0 * 4 * 3);
  EXPECT_DOUBLE_EQ(usage.system, 3 * 4.0 * 4 * 3);
  OV_SetBitmapCacheMode(b, CACHE_TEXTURE);  // pixels dropped, textures kept
  EXPECT_EQ(b->pixels, nullptr);
  EXPECT_TRUE(b->hardware.has_texture);
  core.reference_counting = false;
  OV_ReleaseBitmap(b);
  // Each of the three frame textures is freed once and the parent's shared pointer is not freed a
  // second time.
  EXPECT_EQ(renderer.freed, 3);
  EXPECT_EQ(b->name, nullptr);
}

// ---- the ".bms" file --------------------------------------------------------------------------

struct FileBytes {
  std::vector<unsigned char> data;
  // Writes a fixed-width field of n bytes: the text, cut at n, then zeros; Tag("OV_Bm_Seq_v1", 13)
  // gives the 12 characters and one zero, Tag("RGBA", 4) gives no zero at all.
  FileBytes& Tag(const std::string& text, size_t n) {
    for (size_t i = 0; i < n; ++i) data.push_back(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    return *this;
  }
  // Little-endian, low byte first: 0x7fffffff becomes ff ff ff 7f, and -4 goes through its
  // unsigned bit pattern as fc ff ff ff.
  FileBytes& I32(int v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i)));
    return *this;
  }
  // Writes the float's raw bits as a 32-bit integer, so the file holds exactly the float the
  // reader will see.
  FileBytes& F32(float f) {
    int bits;
    memcpy(&bits, &f, 4);
    return I32(bits);
  }
  FileBytes& Bytes(std::initializer_list<int> bytes) {
    for (int b : bytes) data.push_back(static_cast<unsigned char>(b));
    return *this;
  }
};

// A header claiming n frames, and n (or `entries`) frame entries of 2 x 1 covering the whole atlas.
FileBytes Header(int n, const char* chunk = "ATLAS", int entries = -1) {
  FileBytes f;
  f.Tag("OV_Bm_Seq_v1", 13).I32(n).Tag("RGBA", 4).Tag(chunk, 8).I32(0);
  // Each entry is width 2, height 1, number i, then four floats whose last four give the rectangle
  // from 0, 0 to 1, 1, the whole atlas.
  for (int i = 0; i < (entries < 0 ? n : entries); ++i) f.I32(2).I32(1).I32(i).F32(30).F32(0).F32(0).F32(1).F32(1);
  return f;
}

// On a refused read this also checks that no pixel buffer was left in out, so a failing read
// leaves nothing for the caller to free.
bool ReadBytes(const std::vector<unsigned char>& bytes, SequenceFileData* out) {
  bool ok = OVI_ReadSequenceData(bytes.data(), bytes.size(), "t.bms", out);
  if (!ok) {
    EXPECT_EQ(out->pixels, nullptr);
  }
  return ok;
}

TEST_F(Sequences, ARunLengthAtlasIsReadInTheRenderersOrder) {
  FileBytes f = Header(1);
  // After the header comes the encoding tag, the atlas size 2 x 1 and one run: a length byte of 2
  // and the pixel 10, 20, 30, 40 repeated over both pixels.
  f.Tag("RLE", 4).I32(2).I32(1).Bytes({2, 10, 20, 30, 40});
  for (int order : {0, 1}) {
    // The same bytes are read under both channel orders: order 1 keeps 10 first, order 0 swaps the
    // first and third components, giving 30 first; the alpha at index 7 stays 40 either way.
    core.bitmap_channel_order = order;
    SequenceFileData data;
    ASSERT_TRUE(ReadBytes(f.data, &data));
    EXPECT_EQ(data.width, 2);
    EXPECT_EQ(data.pixels[0], order == 1 ? 10 : 30) << order;
    EXPECT_EQ(data.pixels[4 + 2], order == 1 ? 30 : 10) << order;
    EXPECT_EQ(data.pixels[7], 40);
    // The pixels belong to the caller after a successful read and are released with free.
    free(data.pixels);
  }
}

TEST_F(Sequences, DamagedSequenceFilesAreRefused) {
  // A valid header with the RLE tag and a 2 x 1 size but no runs yet; the run cases below append
  // their run bytes to copies of it.
  FileBytes rle = Header(1);
  rle.Tag("RLE", 4).I32(2).I32(1);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "Bad header in bitmap sequence 't.bms'"},
      {"another magic", FileBytes().Tag("OV_Bm_Seq_v2", 13).I32(1).data, "Bad header"},
      {"header cut short", FileBytes().Tag("OV_Bm_Seq_v1", 13).I32(1).data, "the header is cut short"},
      {"unknown chunk", Header(1, "FRAME").data, "unimplemented chunk: 'FRAME'"},
      {"frame count beyond the bytes", Header(3, "ATLAS", 2).data, "frame count"},
      {"huge frame count", FileBytes().Tag("OV_Bm_Seq_v1", 13).I32(0x7fffffff).Tag("RGBA", 4).Tag("ATLAS", 8).I32(0).data,
       "frame count"},
      {"negative frame count", FileBytes().Tag("OV_Bm_Seq_v1", 13).I32(-4).Tag("RGBA", 4).Tag("ATLAS", 8).I32(0).data,
       "frame count"},
      {"rectangle outside the atlas", FileBytes().Tag("OV_Bm_Seq_v1", 13).I32(1).Tag("RGBA", 4).Tag("ATLAS", 8).I32(0)
                                          .I32(2).I32(1).I32(0).F32(30).F32(0).F32(0).F32(2).F32(1).Tag("RLE", 4).data,
       "frame entry"},
      {"no encoding", Header(1).data, "encoding tag"},
      {"unknown encoding", FileBytes(Header(1)).Tag("JPG", 4).data, "encoding: 'JPG'"},
      {"run of length 0", FileBytes(rle).Bytes({0, 1, 2, 3, 4, 2, 1, 2, 3, 4}).data, "a run of length 0"},
      {"last run longer than the pixels left", FileBytes(rle).Bytes({3, 1, 2, 3, 4}).data, "longer than the pixels"},
      {"runs cut short", FileBytes(rle).Bytes({1, 1, 2, 3, 4, 1, 1}).data, "cut short"},
      {"huge atlas in few bytes", FileBytes(Header(1)).Tag("RLE", 4).I32(4000).I32(4000).Bytes({255, 1, 2, 3, 4}).data,
       "larger than the file"},
      {"zero-sized atlas", FileBytes(Header(1)).Tag("RLE", 4).I32(0).I32(1).data, "out of range"},
      {"PNG longer than the file", FileBytes(Header(1)).Tag("PNG", 4).I32(1000).Bytes({1, 2, 3}).data,
       "longer than the file"},
      {"PNG that does not decode", FileBytes(Header(1)).Tag("PNG", 4).I32(3).Bytes({1, 2, 3}).data, "does not decode"},
  };
  for (const Case& c : cases) {
    // Clears the captured log so each message is counted for its own case only.
    CapturedLog().clear();
    SequenceFileData data;
    EXPECT_FALSE(ReadBytes(c.bytes, &data)) << c.what;
    // Even a failing read must leave no frames behind in the output.
    EXPECT_TRUE(data.frames.empty()) << c.what;
    EXPECT_EQ(Logged(c.message), 1) << c.what;
  }
}

// A damaged file beside numbered frames: the frames are used instead.
TEST_F(Sequences, ADamagedFileFallsBackToItsNumberedFrames) {
  // The file holds only the magic, so its header is cut short and the reader refuses it.
  Write("res://fx.bms", "OV_Bm_Seq_v1");
  Frames("res://fx", {0, 1});
  Bitmap* b = OV_LoadBitmap("res://fx.bms", CACHE_PIXELS);
  // The two numbered frames fx_0000 and fx_0001 are loaded instead of the damaged file.
  EXPECT_EQ(b->frame_count, 2);
}

TEST_F(Sequences, SavedFramesComeBackWithTheirPixels) {
  Write("res://p_0000.tga", Tga(5, 3, 1, 2, 3));
  // A different size, 7 x 2, and an alpha of 128, so the saved atlas has to keep partly
  // transparent pixels exactly.
  Write("res://p_0001.tga", Tga(7, 2, 4, 5, 6, 128));
  Write("res://p_0002.tga", Tga(5, 3, 1, 2, 3));
  Bitmap* b = OV_LoadBitmap("res://p_*.tga", CACHE_PIXELS);
  ASSERT_EQ(b->frame_count, 3);
  OVI_RemoveDuplicateFrames(b, "p");
  std::string native = root + "/res/p.bms";
  int w = 0, h = 0;
  ASSERT_TRUE(OVI_SaveBitmapSequence(b, native.c_str(), &w, &h));
  // Frames of 5 x 3 and 7 x 2 fit a 32 x 32 atlas, which is the size reported back.
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  Bitmap back = {};
  ASSERT_TRUE(OVI_LoadSequenceFile(&back, "res://p.bms"));
  ASSERT_EQ(back.frame_count, 3);
  const Bitmap* atlas = OVI_SequenceAtlas(&back);
  for (int i = 0; i < 3; ++i) {
    const Bitmap& f = back.frames[i];
    const Bitmap& source = b->frames[i];
    EXPECT_EQ(f.width, source.width);
    EXPECT_EQ(f.frame_number, i);
    // Turns the normalized rectangle back into pixels, rounding: a left of 0.5 on a 32-wide atlas
    // gives 0.5 x 32 + 0.5 = 16.5, truncated to 16.
    int x = static_cast<int>(f.hardware.left * atlas->width + 0.5f), y = static_cast<int>(f.hardware.top * atlas->height + 0.5f);
    EXPECT_EQ(static_cast<int>(f.hardware.right * atlas->width + 0.5f) - x, source.width);
    // Compares every row of the source frame with the atlas area at x, y, byte for byte.
    for (int row = 0; row < source.height; ++row)
      EXPECT_EQ(memcmp(atlas->pixels + ((y + row) * atlas->width + x) * 4, source.pixels + row * source.width * 4,
                       static_cast<size_t>(source.width) * 4),
                0)
          << i << " row " << row;
  }
  // Frame 2 was identical to frame 0, so after the round trip it still points at frame 0's place.
  EXPECT_FLOAT_EQ(back.frames[2].hardware.left, back.frames[0].hardware.left);
  OVI_FreeSequence(&back);
}

// ---- the atlas packer -------------------------------------------------------------------------

TEST(SequenceAtlas, AFrameLargerThanTheLargestAtlasIsRefused) {
  struct Case {
    int width, height, maximum;
  } cases[] = {{4093, 10, 8192}, {10, 2045, 2048}, {3000, 3000, 2048}};
  for (const Case& c : cases) {
    CapturedLog().clear();
    // This test has no fixture, so it captures the log itself and removes the sink after each
    // case.
    OVI_SetLogSink(CaptureLog);
    Bitmap frame = {};
    frame.width = c.width;
    frame.height = c.height;
    Bitmap* frames[] = {&frame};
    Bitmap atlas = {};
    EXPECT_FALSE(OVI_PackBitmaps(&atlas, frames, 1, c.maximum, c.maximum)) << c.width;
    EXPECT_EQ(Logged("is larger than the largest atlas"), 1) << c.width;
    // A refused pack leaves the atlas without a pixel buffer.
    EXPECT_EQ(atlas.pixels, nullptr);
    OVI_SetLogSink(nullptr);
  }
}

// Random rectangles: none overlaps another, each lies inside the page with its pixels intact.
TEST(SequenceAtlas, RandomRectanglesArePackedApartWithTheirPixels) {
  // A fixed seed makes the 20 rounds the same on every run.
  std::mt19937 random(21);
  for (int round = 0; round < 20; ++round) {
    int count = 1 + static_cast<int>(random() % 40);
    std::vector<Bitmap> frames(static_cast<size_t>(count));
    std::vector<Bitmap*> pointers;
    for (Bitmap& f : frames) {
      f.width = 1 + static_cast<int>(random() % 60);
      f.height = 1 + static_cast<int>(random() % 60);
      f.pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(f.width) * f.height * 4));
      // OR with 1 keeps every byte, alpha included, non-zero, so no pixel of these frames is fully
      // transparent.
      for (int i = 0; i < f.width * f.height * 4; ++i) f.pixels[i] = static_cast<unsigned char>(random() | 1);
      pointers.push_back(&f);
    }
    Bitmap atlas = {};
    ASSERT_TRUE(OVI_PackBitmaps(&atlas, pointers.data(), count, 2048, 2048));
    // Marks which frame owns each atlas pixel, -1 for none, so any pixel claimed twice shows an
    // overlap.
    std::vector<int> owner(static_cast<size_t>(atlas.width) * atlas.height, -1);
    for (int i = 0; i < count; ++i) {
      const Bitmap& f = frames[static_cast<size_t>(i)];
      // Rounds the normalized left and top back to pixel coordinates, as the reader of a saved
      // sequence does.
      int x = static_cast<int>(f.hardware.left * atlas.width + 0.5f), y = static_cast<int>(f.hardware.top * atlas.height + 0.5f);
      ASSERT_GE(x, 0);
      ASSERT_GE(y, 0);
      ASSERT_LE(x + f.width, atlas.width);
      ASSERT_LE(y + f.height, atlas.height);
      for (int row = 0; row < f.height; ++row) {
        for (int col = 0; col < f.width; ++col) {
          int& cell = owner[static_cast<size_t>(y + row) * atlas.width + x + col];
          ASSERT_EQ(cell, -1) << "frames " << cell << " and " << i << " overlap";
          cell = i;
        }
        ASSERT_EQ(memcmp(atlas.pixels + ((y + row) * atlas.width + x) * 4, f.pixels + row * f.width * 4,
                         static_cast<size_t>(f.width) * 4),
                  0);
      }
    }
    // Both the atlas page and every frame were allocated with malloc and are freed each round.
    free(atlas.pixels);
    for (Bitmap& f : frames) free(f.pixels);
  }
}

// The atlas's colour bleeding: frames with transparent pixels packed into an atlas give the same
// page as the frames copied to their places on a transparent black page that is then bled whole.
TEST(SequenceAtlas, TheAtlasIsBledAsAWholePageWouldBe) {
  // A different fixed seed; about a third of the pixels get alpha 0 below, so bleeding has
  // transparent pixels to fill.
  std::mt19937 random(34);
  for (int round = 0; round < 10; ++round) {
    int count = 1 + static_cast<int>(random() % 30);
    std::vector<Bitmap> frames(static_cast<size_t>(count));
    std::vector<Bitmap*> pointers;
    for (Bitmap& f : frames) {
      f.width = 1 + static_cast<int>(random() % 40);
      f.height = 1 + static_cast<int>(random() % 40);
      f.pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(f.width) * f.height * 4));
      for (int i = 0; i < f.width * f.height; ++i) {
        for (int c = 0; c < 3; ++c) f.pixels[i * 4 + c] = static_cast<unsigned char>(random());
        f.pixels[i * 4 + 3] = random() % 3 == 0 ? 0 : static_cast<unsigned char>(random() | 1);
      }
      pointers.push_back(&f);
    }
    Bitmap atlas = {};
    ASSERT_TRUE(OVI_PackBitmaps(&atlas, pointers.data(), count, 2048, 2048));
    // A page of zeros is fully transparent black, the same starting point as expected of the
    // packer's own page.
    std::vector<unsigned char> page(static_cast<size_t>(atlas.width) * atlas.height * 4, 0);
    for (const Bitmap& f : frames) {
      int x = static_cast<int>(f.hardware.left * atlas.width + 0.5f), y = static_cast<int>(f.hardware.top * atlas.height + 0.5f);
      for (int row = 0; row < f.height; ++row)
        memcpy(&page[(static_cast<size_t>(y + row) * atlas.width + x) * 4], f.pixels + row * f.width * 4,
               static_cast<size_t>(f.width) * 4);
    }
    // Bleeds the whole page at once; the packer's page must match it byte for byte, so bleeding
    // per frame would give a different result at frame borders.
    OVI_BleedColourIntoTransparentPixels(page.data(), atlas.width, atlas.height);
    EXPECT_EQ(memcmp(page.data(), atlas.pixels, page.size()), 0) << "round " << round;
    free(atlas.pixels);
    for (Bitmap& f : frames) free(f.pixels);
  }
}

}  // namespace
