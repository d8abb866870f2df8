// Hot reload against real files in a temporary res://: the files an asset was read from are
// noted while it loads, an edit is seen once it holds still, and the frame reads the asset again
// in place (same record, references and cache mode) or, when the edit does not load, keeps it and
// reports once with the reader's message. Loose files, a pak rewritten on disk, and a data base;
// the watcher thread end to end. Shaders, fonts and sounds are reloaded under Wine by the program
// test (tests/programs/run_hot_reload.py), where the renderer and mixer are real.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/log.h"
#include "core/hot_reload.h"
#include "core/service_table.h"
#include "data/data_base.h"
#include "render/bitmap.h"
#include "render/renderer_headless.h"
#include "resources/bitmaps.h"
#include "tests/support/engine_states.h"
#include "tests/support/file_system_fixture.h"
#include "tests/support/tga_file.h"

namespace {

class TextureRenderer : public RendImpHeadless {
 public:
  int textures = 0;
  bool CreateBitmapTexture(Bitmap* b) override { return Give(b); }
  bool LoadBitmapPixels(Bitmap* b) override { return Give(b); }
  void FreeBitmapTexture(Bitmap* b) override {
    --textures;
    b->hardware.has_texture = 0;
  }

 private:
  bool Give(Bitmap* b) {
    ++textures;
    b->hardware = BitmapHardware{1, b->width, b->height, this, 0, 0, 1, 1};
    return true;
  }
};

TextureRenderer renderer;

std::string Levels(const char* speed) {
  return std::string("<?xml version=\"1.0\"?>\n<root><array id=\"LEVELS\"><node id=\"one\" speed=\"") + speed +
         "\"/></array></root>\n";
}

class HotReload : public FileSystemFixture {
 protected:
  void SetUp() override {
    FileSystemFixture::SetUp();
    renderer = TextureRenderer();
    UseReadyRenderer(&renderer);
    // As the runtime starts it in a developer run; the tests look themselves instead of its thread.
    UseDeveloperMode();
    ASSERT_TRUE(OVI_StartHotReload());
    ASSERT_TRUE(OVI_AssetWatchEnabled());
    OVI_StopAssetWatcher();
  }
  void TearDown() override {
    OVI_StopHotReload();
    OVFS_ClearSearchPaths();
    OVI_ResetBitmaps();
    FileSystemFixture::TearDown();
  }
  // Two looks: the first sees the new stamp, the second that it held still.
  static void Look() {
    OVI_CheckWatchedFiles();
    OVI_CheckWatchedFiles();
  }
  static unsigned Pixel(const Bitmap* b) {
    unsigned value;
    memcpy(&value, b->pixels, 4);
    return value;
  }
};

TEST_F(HotReload, AnEditedBitmapIsReadAgainIntoTheSameRecord) {
  Write("res://pic.tga", Tga(2, 2, 0, 0, 255));
  Bitmap* pic = OV_LoadBitmap("res://pic.tga", CACHE_PIXELS | CACHE_TEXTURE);
  OV_LoadBitmap("res://pic.tga", CACHE_PIXELS | CACHE_TEXTURE);
  ASSERT_NE(pic->pixels, nullptr);
  unsigned red = Pixel(pic);
  EXPECT_EQ(OVI_WatchedFileCount(), 1);

  Look();
  EXPECT_FALSE(OVI_AssetsChanged());  // nothing changed
  Write("res://pic.tga", Tga(4, 3, 255, 0, 0));
  OVI_CheckWatchedFiles();
  EXPECT_FALSE(OVI_AssetsChanged());  // seen once: it may still be being written
  OVI_CheckWatchedFiles();
  ASSERT_TRUE(OVI_AssetsChanged());
  OVI_ReloadChangedAssets(0);

  EXPECT_FALSE(OVI_AssetsChanged());
  EXPECT_EQ(OV_GetBitmapEx("res://pic.tga", CACHE_FIND_ONLY), pic);
  EXPECT_EQ(pic->reference_count, 2);
  EXPECT_EQ(pic->cache_mode, CACHE_PIXELS | CACHE_TEXTURE);
  EXPECT_EQ(pic->width, 4);
  EXPECT_EQ(pic->height, 3);
  ASSERT_NE(pic->pixels, nullptr);
  EXPECT_NE(Pixel(pic), red);
  EXPECT_TRUE(pic->hardware.has_texture);
  EXPECT_EQ(pic->hardware.texture_width, 4);  // uploaded again
  EXPECT_EQ(renderer.textures, 1);            // the old texture was freed
  EXPECT_EQ(Logged("Hot reload: BITMAP 'res://pic.tga' reloaded ("), 1);
}

TEST_F(HotReload, AnEditThatDoesNotLoadKeepsTheAssetAndIsReportedOnce) {
  Write("res://pic.tga", Tga(2, 2, 0, 255, 0));
  Bitmap* pic = OV_LoadBitmap("res://pic.tga", CACHE_PIXELS | CACHE_TEXTURE);
  unsigned green = Pixel(pic);
  Write("res://pic.tga", "not an image at all");
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(pic->width, 2);
  ASSERT_NE(pic->pixels, nullptr);
  EXPECT_EQ(Pixel(pic), green);
  EXPECT_TRUE(pic->hardware.has_texture);
  // One warning, carrying what the reader said; the reader's own lines were not logged apart.
  EXPECT_EQ(Logged("Hot reload: BITMAP 'res://pic.tga' did not load after"), 1);
  EXPECT_EQ(Logged("the loaded one is kept. "), 1);
  EXPECT_EQ(Logged("Unable to load bitmap 'res://pic.tga'"), 1);  // inside the one warning
  EXPECT_EQ(Logged("reloaded"), 0);
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(Logged("Hot reload: BITMAP"), 1);  // the same broken file is not reported again

  Write("res://pic.tga", Tga(2, 2, 255, 255, 255));  // mended
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(Pixel(pic), 0xffffffffu);
}

TEST_F(HotReload, PakAndTextureOnlyBitmapsAreReadAgain) {
  MakePak("data", {{"pic.tga", Tga(2, 2, 0, 0, 255)}});
  Bitmap* pic = OV_LoadBitmap("res://data/pic.tga", CACHE_PIXELS);
  ASSERT_NE(pic->pixels, nullptr);
  unsigned red = Pixel(pic);
  // As most games get their bitmaps: a texture only, the pixels given up after the upload.
  Write("res://loose.tga", Tga(2, 2, 0, 0, 255));
  Bitmap* loose = OV_GetBitmap("res://loose.tga");
  ASSERT_EQ(loose->pixels, nullptr);
  MakePak("data", {{"other.txt", "padding that moves the entry"}, {"pic.tga", Tga(3, 3, 255, 0, 0)}});
  Write("res://loose.tga", Tga(6, 6, 0, 0, 255));
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(pic->width, 3);
  ASSERT_NE(pic->pixels, nullptr);
  EXPECT_NE(Pixel(pic), red);
  EXPECT_EQ(loose->width, 6);
  EXPECT_EQ(loose->hardware.texture_width, 6);
  EXPECT_EQ(loose->pixels, nullptr);
}

TEST_F(HotReload, ASequenceIsReadAgainWhenOneOfItsFramesChanges) {
  Write("res://walk_0000.tga", Tga(2, 2, 0, 0, 255));
  Write("res://walk_0001.tga", Tga(2, 2, 0, 255, 0));
  Bitmap* walk = OV_LoadBitmap("res://walk_*.tga", CACHE_PIXELS | CACHE_TEXTURE);
  ASSERT_EQ(walk->frame_count, 2);
  OV_SetBitmapFrame(walk, 1);
  Write("res://walk_0001.tga", Tga(3, 3, 0, 255, 0));
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(OV_GetBitmapEx("res://walk_*.tga", CACHE_FIND_ONLY), walk);
  ASSERT_EQ(walk->frame_count, 2);
  EXPECT_EQ(walk->frames[0].width, 2);
  EXPECT_EQ(walk->frames[1].width, 3);
  EXPECT_EQ(walk->current_frame, 1);  // still showing the frame it showed
}

TEST_F(HotReload, ADataBaseIsReadAgainInPlaceOrKept) {
  Write("res://levels.xml", Levels("1"));
  DataManager* levels = OVD_GetDataBase(&service_table, "res://levels.xml");
  ASSERT_STREQ(levels->GetParameter("LEVELS", "one", "speed"), "1");
  Write("res://levels.xml", Levels("22"));
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(OVD_GetDataBase(&service_table, "res://levels.xml"), levels);
  EXPECT_STREQ(levels->GetParameter("LEVELS", "one", "speed"), "22");
  EXPECT_EQ(Logged("Hot reload: DATA_BASE 'res://levels.xml' reloaded"), 1);

  Write("res://levels.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"LEVELS\"><node id=\"one\"");
  Look();
  OVI_ReloadChangedAssets(0);
  EXPECT_STREQ(levels->GetParameter("LEVELS", "one", "speed"), "22");
  EXPECT_EQ(Logged("Hot reload: DATA_BASE 'res://levels.xml' did not load"), 1);
  OVD_UnloadDataBase("res://levels.xml");
}

TEST_F(HotReload, NothingIsWatchedWhenSwitchedOff) {
  OVI_ResetAssetWatch();
  Write("res://pic.tga", Tga(2, 2, 0, 0, 255));
  Bitmap* pic = OV_LoadBitmap("res://pic.tga", CACHE_PIXELS);
  Write("res://pic.tga", Tga(3, 3, 0, 0, 255));
  Look();
  EXPECT_EQ(OVI_WatchedFileCount(), 0);
  EXPECT_FALSE(OVI_AssetsChanged());
  EXPECT_EQ(pic->width, 2);
  // The runtime switches it on in developer runs only, and not with hot_reload="false".
  core.developer_mode = false;
  OVI_StartHotReload();
  EXPECT_FALSE(OVI_AssetWatchEnabled());
  core.developer_mode = true;
  core.hot_reload_off = true;
  OVI_StartHotReload();
  EXPECT_FALSE(OVI_AssetWatchEnabled());
  core.hot_reload_off = false;
}

TEST_F(HotReload, TheWatcherThreadSeesAnEditWithoutTheFrameLooking) {
  Write("res://pic.tga", Tga(2, 2, 0, 0, 255));
  Bitmap* pic = OV_LoadBitmap("res://pic.tga", CACHE_PIXELS);
  OVI_StartAssetWatcher(20, {root + "/res"});
  Write("res://pic.tga", Tga(5, 5, 0, 0, 255));
  // Waits for the watcher (a bound, not a timing check: it normally takes two of its looks).
  for (int waited = 0; waited < 10000 && !OVI_AssetsChanged(); waited += 10) OVOS_Sleep(10);
  OVI_StopAssetWatcher();
  ASSERT_TRUE(OVI_AssetsChanged());
  OVI_ReloadChangedAssets(0);
  EXPECT_EQ(pic->width, 5);
}

}  // namespace
