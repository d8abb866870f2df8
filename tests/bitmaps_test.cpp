// Bitmap resources against real files in a temporary res:// and a renderer that counts its
// texture calls: names, reference counts and hibernation, cache modes, render targets, the
// upload queue of worker threads, manifests, and what survives a renderer restart.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"
#include "base/core_state.h"
#include "base/threads.h"
#include "core/service_table.h"
#include "data/data_base.h"
#include "render/bitmap.h"
#include "render/renderer_headless.h"
#include "render/targets.h"
#include "resources/bitmaps.h"
#include "resources/image_loader.h"
#include "tests/support/engine_states.h"
#include "tests/support/file_system_fixture.h"
#include "tests/support/tga_file.h"

namespace {

// Gives every bitmap a texture of its own size and counts the calls. A render target's texture
// reads back as bytes of 0x5A, into pixels the bitmap must already have.
class TextureRenderer : public RendImpHeadless {
 public:
  int created = 0, loaded = 0, freed = 0, copied = 0;
  bool CopyRenderTargetToBitmapPixels(Bitmap* b) override {
    if (!(b->flags & BITMAP_FLAG_RENDER_TARGET) || !b->hardware.has_texture || !b->pixels) return false;
    ++copied;
    memset(b->pixels, 0x5A, static_cast<size_t>(b->image_width) * b->image_height * 4);
    return true;
  }
  int textures[64];
  int next = 0;
  bool CreateBitmapTexture(Bitmap* b) override {
    ++created;
    Give(b);
    return true;
  }
  bool LoadBitmapPixels(Bitmap* b) override {
    ++loaded;
    Give(b);
    return true;
  }
  void FreeBitmapTexture(Bitmap* b) override {
    ++freed;
    b->hardware.has_texture = 0;
    b->hardware.texture = nullptr;
  }

 private:
  void Give(Bitmap* b) {
    b->hardware = BitmapHardware{1, b->width, b->height, &textures[next++ % 64], 0, 0, 1, 1};
  }
};

TextureRenderer renderer;

class Bitmaps : public FileSystemFixture {
 protected:
  void SetUp() override {
    FileSystemFixture::SetUp();
    renderer = TextureRenderer();
    UseReadyRenderer(&renderer);
    core.print_reference_count_changes = true;
    Write("res://ui/button.tga", Tga(4, 2, 10, 20, 30, 255));
  }
  void TearDown() override {
    OVFS_ClearSearchPaths();
    OVI_ResetBitmaps();
    FileSystemFixture::TearDown();
  }
};

TEST_F(Bitmaps, GetCountsOnceLoadCountsEveryTime) {
  Bitmap* first = OV_GetBitmap("res://ui/button.tga");
  for (int i = 0; i < 9; ++i) EXPECT_EQ(OV_GetBitmap("res://ui/button.tga"), first);
  EXPECT_EQ(first->reference_count, 1);  // the first get was its one reference through OV_GetBitmap
  EXPECT_EQ(Logged("ref count++ (GetBitmap)"), 0);
  Bitmap* loaded = OV_LoadBitmap("res://ui/other", CACHE_NOTHING);
  EXPECT_EQ(loaded->reference_count, 0);
  for (int i = 0; i < 10; ++i) OV_LoadBitmap("res://ui/button.tga", CACHE_TEXTURE);
  EXPECT_EQ(first->reference_count, 11);
  EXPECT_EQ(first->state, BITMAP_STATE_DONE);
  EXPECT_EQ(first->width, 4);
  EXPECT_TRUE(first->hardware.has_texture);
  EXPECT_EQ(first->pixels, nullptr);  // a texture-only bitmap gives its pixels up after the upload
  EXPECT_EQ(renderer.loaded, 1);
}

TEST_F(Bitmaps, CountsAreCappedAt4096) {
  Bitmap* b = nullptr;
  for (int i = 0; i < 4097; ++i) b = OV_LoadBitmap("!placeholder-free name", CACHE_PIXELS);
  EXPECT_EQ(b->reference_count, 1);  // placeholders are never counted
  for (int i = 0; i < 4097; ++i) b = OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS);
  EXPECT_EQ(b->reference_count, 4096);
  EXPECT_EQ(Logged("[POPUP] Bitmap 'res://ui/button.tga' reference count suspiciously high: capping at 4096."), 1);
}

TEST_F(Bitmaps, NamesAndExtensions) {
  Bitmap* slashes = OV_LoadBitmap("//ui/a", CACHE_NOTHING);
  EXPECT_STREQ(slashes->name, "ui/a");
  EXPECT_EQ(Logged("name path starting with '/'. Not allowed."), 2);
  EXPECT_STREQ(OV_LoadBitmap(nullptr, CACHE_NOTHING)->name, "!NONE");

  Bitmap* probed = OV_GetBitmap("res://ui/button");  // only button.tga exists
  EXPECT_STREQ(probed->source_file, "res://ui/button.tga");
  EXPECT_TRUE(probed->hardware.has_texture);
  Bitmap* missing = OV_GetBitmap("res://ui/nothing");
  EXPECT_EQ(missing->state, BITMAP_STATE_DONE);
  EXPECT_FALSE(missing->hardware.has_texture);
  EXPECT_EQ(Logged("Unable to load bitmap 'res://ui/nothing' without extension. Tried all image formats but found no "
                   "source files."),
            1);

  int used = OVI_BitmapSlotsUsed();
  EXPECT_EQ(OV_GetBitmapEx("res://never", CACHE_FIND_ONLY), nullptr);
  EXPECT_EQ(OVI_BitmapSlotsUsed(), used);
  EXPECT_EQ(OV_GetBitmapEx("res://ui/button", CACHE_FIND_ONLY), probed);
}

TEST_F(Bitmaps, ReleasingHibernatesAndReportsTooManyReleases) {
  Bitmap* b = OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS);
  OV_ReleaseBitmap(b);
  EXPECT_EQ(Logged("Hibernating bitmap 'res://ui/button.tga'.."), 1);
  EXPECT_NE(b->pixels, nullptr);  // the record keeps its data
  OV_ReleaseBitmap(b);
  EXPECT_EQ(b->reference_count, 0);
  EXPECT_EQ(Logged("[POPUP] Bitmap 'res://ui/button.tga' reference count less than zero."), 1);
  EXPECT_EQ(OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS), b);  // found again
  EXPECT_EQ(b->reference_count, 1);

  strcpy(core.program_features, "DISABLE_REFERENCE_COUNT_ERROR_POPUPS");
  OV_ReleaseBitmap(b);
  OV_ReleaseBitmap(b);
  EXPECT_EQ(Logged("[POPUP] Bitmap 'res://ui/button.tga' reference count less than zero."), 1);  // silenced
  core.program_features[0] = 0;

  // Without reference counting a release destroys the bitmap: the slot is free again.
  core.reference_counting = false;
  Bitmap* c = OV_LoadBitmap("res://ui/button.tga", CACHE_TEXTURE);
  OV_ReleaseBitmap(c);
  EXPECT_EQ(c->name, nullptr);
  EXPECT_EQ(renderer.freed, 1);
  core.reference_counting = true;
}

TEST_F(Bitmaps, CacheModesDecideWhatIsKept) {
  struct Case {
    int mode;
    bool pixels, texture;
  } cases[] = {{CACHE_PIXELS, true, false}, {CACHE_TEXTURE, false, true}, {CACHE_PIXELS | CACHE_TEXTURE, true, true},
               {CACHE_PIXELS, true, false}, {CACHE_NOTHING, false, false}, {CACHE_TEXTURE, false, true}};
  Bitmap* b = OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS);
  for (const Case& c : cases) {
    OV_SetBitmapCacheMode(b, c.mode);
    EXPECT_EQ(b->pixels != nullptr, c.pixels) << c.mode;
    EXPECT_EQ(b->hardware.has_texture != 0, c.texture) << c.mode;
    EXPECT_EQ(b->cache_mode, c.mode);
  }
}

TEST_F(Bitmaps, CreatedBitmapsAndRenderTargets) {
  Bitmap* canvas = OV_CreateBitmap("canvas", 16, 8, 0);
  ASSERT_NE(canvas->pixels, nullptr);
  EXPECT_EQ(canvas->pixels[16 * 8 * 4 - 1], 0);
  EXPECT_EQ(canvas->cache_mode, CACHE_PIXELS | CACHE_TEXTURE);
  EXPECT_EQ(canvas->edge_mode, 3);
  EXPECT_FALSE(canvas->flags & BITMAP_FLAG_RELOADABLE);

  Bitmap* target = OV_CreateBitmap("target", 64, 32, 1);
  EXPECT_TRUE(target->flags & BITMAP_FLAG_RENDER_TARGET);
  EXPECT_EQ(renderer.created, 1);
  EXPECT_EQ(OV_CreateBitmap("target", 128, 32, 1), target);  // the same name, a new size
  EXPECT_EQ(target->reference_count, 2);
  EXPECT_EQ(target->width, 128);
  EXPECT_EQ(renderer.created, 2);
  EXPECT_EQ(Logged("OV_ResizeBitmap resizing render target 'target' from 64x32 to 128x32"), 1);
  OV_ResizeBitmap(canvas, 8, 4);
  EXPECT_EQ(canvas->width, 8);

  // Released while it is the target: reported, drawing goes back to the screen.
  service_table.OV_PushRenderTarget(target);
  UseDeveloperMode();
  OV_ReleaseBitmap(target);
  OV_ReleaseBitmap(target);
  EXPECT_EQ(Logged("[POPUP] OV_ReleaseBitmap: Releasing current render target bitmap 'target' is not allowed."), 1);
  EXPECT_EQ(target->name, nullptr);  // not reloadable: gone at 0
}

// Releasing the colour or the depth bitmap drawing goes to is reported and puts drawing back on
// the screen first.
TEST_F(Bitmaps, ReleasingACurrentTargetIsReported) {
  const char* cases[] = {"colour", "depth"};
  for (const char* released : cases) {
    SCOPED_TRACE(released);
    CapturedLog().clear();
    Bitmap* colour = OV_CreateBitmap("colour", 8, 8, 1);
    Bitmap* depth = OV_CreateBitmap("depth", 8, 8, 4);
    service_table.OV_PushRenderTargetWithDepth(colour, depth);
    ASSERT_EQ(OVI_CurrentRenderTarget(), colour);
    OV_ReleaseBitmap(strcmp(released, "colour") == 0 ? colour : depth);
    EXPECT_EQ(Logged(std::string("[POPUP] OV_ReleaseBitmap: Releasing current render target bitmap '") + released +
                     "' is not allowed."),
              1);
    EXPECT_EQ(OVI_CurrentRenderTarget(), nullptr);
    OVI_ResetBitmaps();
  }
}

// A resize the image loader refuses (and a create of an existing name that resizes) leaves the
// bitmap as it was: its sizes always describe its pixels.
TEST_F(Bitmaps, RefusedResizeKeepsSizesAndPixelsTogether) {
  struct Case {
    const char* what;
    int width, height;
    bool through_create;
  } cases[] = {{"too wide", 70000, 8, false}, {"no height", 16, 0, false}, {"create, too tall", 16, 70000, true}};
  Bitmap* canvas = OV_CreateBitmap("canvas", 16, 8, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.through_create) EXPECT_EQ(OV_CreateBitmap("canvas", c.width, c.height, 0), canvas);
    else OV_ResizeBitmap(canvas, c.width, c.height);
    EXPECT_EQ(canvas->width, 16);
    EXPECT_EQ(canvas->height, 8);
    EXPECT_EQ(canvas->image_width, 16);
    EXPECT_EQ(canvas->image_height, 8);
    ASSERT_NE(canvas->pixels, nullptr);
  }
  EXPECT_EQ(Logged("OV_ResizeBitmap: unable to resize bitmap 'canvas'"), 3);
  EXPECT_TRUE(OV_SaveBitmap(canvas, "user://canvas.tga", 0));
}

// Refreshing a render target reads its texture back into pixels of its size, also after a resize.
TEST_F(Bitmaps, RefreshingARenderTargetReadsItsTextureBack) {
  Bitmap* target = OV_CreateBitmap("target", 8, 4, 1);
  for (int width : {8, 16}) {
    SCOPED_TRACE(width);
    OV_ResizeBitmap(target, width, 4);
    OV_RefreshBitmap(target);
    ASSERT_NE(target->pixels, nullptr);
    EXPECT_EQ(target->image_width, width);
    const size_t bytes = static_cast<size_t>(width) * 4 * 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target->pixels), bytes), std::string(bytes, 0x5A));
  }
  EXPECT_EQ(renderer.copied, 2);
}

// The server behind http:// names: every request is counted and kept, and answered with the
// current status, header field and body, announcing `announced` bytes (the body's size when -1).
struct Served {
  std::string body;
  int requests;
  int status = 200;
  std::string field;  // one header field line without its line end, or empty
  int announced = -1;
  std::string last_headers;
  int last_kind = 0;
} served;

Served Serving(const std::string& body, int status = 200, const std::string& field = "", int announced = -1) {
  Served next;
  next.body = body;
  next.requests = 0;
  next.status = status;
  next.field = field;
  next.announced = announced;
  return next;
}

int OV_CALL ServeImage(int kind, const char*, const char* headers, int header_length, const void*, int,
                       ByteBuffer** response_header, ByteBuffer** response, volatile int*) {
  ++served.requests;
  served.last_kind = kind;
  served.last_headers.assign(headers, static_cast<size_t>(header_length));
  std::string head = "HTTP/1.0 " + std::to_string(served.status) + " X\r\n" +
                     (served.field.empty() ? "" : served.field + "\r\n") + "\r\n";
  *response_header = OVI_CreateBuffer(0);
  OVI_AppendBytes(*response_header, head.c_str(), static_cast<int>(head.size() + 1));
  (*response_header)->size = static_cast<int>(head.size());
  *response = OVI_CreateBuffer(0);
  OVI_AppendBytes(*response, served.body.data(), static_cast<int>(served.body.size()));
  (*response)->capacity = served.announced >= 0 ? served.announced : static_cast<int>(served.body.size());
  return served.status;
}

// A 2x2 PNG of one colour, written by the image loader.
std::string Png(unsigned char green) {
  unsigned char pixels[16];
  for (int i = 0; i < 4; ++i) {
    pixels[i * 4] = 10;
    pixels[i * 4 + 1] = green;
    pixels[i * 4 + 2] = 30;
    pixels[i * 4 + 3] = 255;
  }
  Bitmap image = {};
  image.width = image.height = image.image_width = image.image_height = 2;
  image.pixels = pixels;
  OVI_ImageLoader()->SaveImage(&image, "res://made.png", 100);
  FileHandle* file = OV_OpenFile("res://made.png", "rb");
  if (!file) return "";
  std::string bytes(static_cast<size_t>(file->size), '\0');
  OV_ReadFile(&bytes[0], file->size, file);
  OV_CloseFile(file);
  return bytes;
}

TEST_F(Bitmaps, RefreshingAnHttpBitmapDownloadsItAgain) {
  service_table.OV_WebRequestWithHeaders = ServeImage;
  served = Serving(Tga(2, 2, 10, 20, 30, 255));
  Bitmap* b = OV_LoadBitmap("http://example.test/pics/a.tga", CACHE_PIXELS);
  ASSERT_NE(b->pixels, nullptr);
  EXPECT_EQ(b->pixels[1], 20);  // green sits in the middle in either channel order
  EXPECT_EQ(strncmp(b->source_file, "cache://", 8), 0) << b->source_file;
  EXPECT_EQ(served.requests, 1);
  served.body = Tga(2, 2, 10, 99, 30, 255);
  OV_RefreshBitmap(b);
  EXPECT_EQ(served.requests, 2);
  ASSERT_NE(b->pixels, nullptr);
  EXPECT_EQ(b->pixels[1], 99);
}

// Downloads: the request, the answers that are not saved, and the Content-Type naming the cache
// file of a URL without an image extension.
TEST_F(Bitmaps, HttpBitmapsAreDownloadedIntoTheCache) {
  service_table.OV_WebRequestWithHeaders = ServeImage;
  const std::string png = Png(20), tga = Tga(2, 2, 10, 20, 30, 255);
  struct Case {
    const char* url;
    int status;
    std::string body;
    int announced;
    const char* field;
    const char* saved_as;  // the cache file written, or null
    bool loads;
    const char* logged;
  } cases[] = {
      {"http://example.test/pics/a.tga", 200, tga, -1, "", "cache://http___example.test_pics_a.tga", true,
       "Done downloading 34 bytes for 'http://example.test/pics/a.tga'"},
      {"http://example.test/pics/b", 200, png, -1, "content-type: image/png", "cache://http___example.test_pics_b.png",
       true, "Done downloading"},
      {"http://example.test/pics/c", 200, png, -1, "", "cache://http___example.test_pics_c", false,
       "[POPUP] OVI_LoadBitmapHTTP: No Content-Type defined in header: 'HTTP/1.0 200 X"},
      {"http://example.test/pics/d", 200, png, -1, "Content-Type: text/html", "cache://http___example.test_pics_d",
       false, "[POPUP] OVI_LoadBitmapHTTP: Unknown image type. Header: 'HTTP/1.0 200 X"},
      {"http://example.test/pics/e.png", 404, "", -1, "", nullptr, false,
       "Download not complete (0% of 0.0KB done, ret 404). Not saving."},
      {"http://example.test/pics/f.tga", 200, tga, 68, "", nullptr, false,
       "Download not complete (50% of 0.1KB done, ret 200). Not saving."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CapturedLog().clear();
    served = Serving(c.body, c.status, c.field, c.announced);
    Bitmap* b = OV_LoadBitmap(c.url, CACHE_PIXELS);
    EXPECT_EQ(served.requests, 1);
    EXPECT_EQ(served.last_kind, 2);  // GET
    EXPECT_NE(served.last_headers.find("\r\nContent-Type: application/octet-stream\r\n\r\n"), std::string::npos)
        << served.last_headers;
    EXPECT_EQ(Logged(c.logged), 1);
    EXPECT_EQ(b->pixels != nullptr, c.loads);
    if (c.saved_as) {
      EXPECT_EQ(Read(c.saved_as), c.body);
      EXPECT_STREQ(b->source_file, c.saved_as);
    } else {
      EXPECT_EQ(Logged("Done downloading"), 0);
    }
  }
  served = Serving(tga);
  EXPECT_EQ(OV_LoadBitmap("http://example.test/pics/g*.tga", CACHE_PIXELS)->pixels, nullptr);
  EXPECT_EQ(Logged("Asterisk character ('*') isn't allowed in http:// url file names such as 'http://example.test/pics/g*.tga'"), 1);
  EXPECT_EQ(served.requests, 0);
}

// A URL without an image extension takes the first non-empty cache file of the extensions jpg,
// png, tga and bms, without a request.
TEST_F(Bitmaps, HttpBitmapsWithoutExtensionReuseTheirCacheFile) {
  service_table.OV_WebRequestWithHeaders = ServeImage;
  served = Serving("", 404);
  Write("cache://http___example.test_h.jpg", "");
  Write("cache://http___example.test_h.png", Png(77));
  Write("cache://http___example.test_h.tga", Tga(2, 2, 10, 20, 30, 255));
  Bitmap* b = OV_LoadBitmap("http://example.test/h", CACHE_PIXELS);
  EXPECT_EQ(served.requests, 0);
  EXPECT_STREQ(b->source_file, "cache://http___example.test_h.png");
  ASSERT_NE(b->pixels, nullptr);
  EXPECT_EQ(b->pixels[1], 77);
}

TEST_F(Bitmaps, WorkerThreadsQueueTheirUploads) {
  Bitmap* b = nullptr;
  std::thread worker([&b] { b = OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS | CACHE_TEXTURE); });
  worker.join();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->hardware.has_texture);
  EXPECT_EQ(renderer.loaded, 0);
  OVI_ProcessResourceQueue();
  EXPECT_TRUE(b->hardware.has_texture);
  EXPECT_NE(b->pixels, nullptr);  // mode 2 keeps the pixels after the upload

  // A worker dropping the texture hands it to the main thread.
  std::thread dropper([b] { OV_SetBitmapCacheMode(b, CACHE_PIXELS); });
  dropper.join();
  EXPECT_EQ(renderer.freed, 0);
  OVI_ProcessResourceQueue();
  EXPECT_EQ(renderer.freed, 1);
  EXPECT_EQ(Logged("Freeing bitmap hardware data 4x2."), 1);
}

TEST_F(Bitmaps, ManifestsGiveLogicalSizesAndPackModes) {
  Write("res://art.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"files\"><node id=\"res://ui/button.tga\" w=\"40\" "
                         "h=\"20\" pack_mode=\"NO_PADDING\"/></array></root>\n");
  OVFS_AddManifest("res://art.xml");
  Bitmap* b = OV_LoadBitmap("res://ui/button", CACHE_PIXELS);
  EXPECT_EQ(b->width, 40);
  EXPECT_EQ(b->height, 20);
  EXPECT_EQ(b->image_width, 4);
  EXPECT_EQ(b->edge_mode, 3);
  EXPECT_EQ(Logged("Using pack mode 'NO_PADDING'"), 1);
  OVD_UnloadDataBase("res://art.xml");
}

TEST_F(Bitmaps, TexturesComeBackAfterARendererRestart) {
  Bitmap* image = OV_LoadBitmap("res://ui/button.tga", CACHE_TEXTURE);
  Bitmap* target = OV_CreateBitmap("target", 8, 8, 1);
  Bitmap* hibernated = OV_LoadBitmap("res://ui/button", CACHE_PIXELS | CACHE_TEXTURE);
  OV_ReleaseBitmap(hibernated);
  OVI_DropBitmapTextures();
  EXPECT_FALSE(image->hardware.has_texture);
  EXPECT_FALSE(target->hardware.has_texture);
  OVI_RestoreBitmaps();
  EXPECT_TRUE(image->hardware.has_texture);  // reloaded from its file: its pixels were gone
  EXPECT_TRUE(target->hardware.has_texture);
  EXPECT_FALSE(hibernated->hardware.has_texture);  // count 0: left alone
}

TEST_F(Bitmaps, UsageSumsAndListing) {
  OV_LoadBitmap("res://ui/button.tga", CACHE_PIXELS | CACHE_TEXTURE);
  BitmapUsage usage = OVI_BitmapUsage();
  EXPECT_EQ(usage.used, 1);
  EXPECT_DOUBLE_EQ(usage.system, 4.0 * 4 * 2);
  EXPECT_DOUBLE_EQ(usage.gpu, 4.0 * 4 * 2);
  service_table.OV_CallExtension("ListResourceUsage", nullptr);
  EXPECT_EQ(Logged("Bitmap #000 4x2 'res://ui/button.tga' refc=1 sysmem=0.0KB gpumem=0.0KB texture=4x2"), 1);
}

}  // namespace
