#include "resources/atlas_packing.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/log.h"
#include "render/bitmap.h"
#include "render/texture_packing.h"
#include "resources/image_loader.h"

namespace {

int TallestHeight(Bitmap* const* bitmaps, int count) {
  int tallest = 0;
  for (int i = 0; i < count; ++i) tallest = std::max(tallest, bitmaps[i]->height);
  return tallest;
}

// Walks the shelves: calls place(i, x, y) for every bitmap; false as soon as one does not fit.
template <typename Place>
bool WalkShelves(Bitmap* const* bitmaps, int count, int width, int height, Place place) {
  int shelf = TallestHeight(bitmaps, count);
  long long x = ATLAS_GAP, y = ATLAS_GAP;
  for (int i = 0; i < count; ++i) {
    int w = bitmaps[i]->width;
    if (x + w + ATLAS_GAP > width && x > ATLAS_GAP) {
      x = ATLAS_GAP;
      y += shelf + ATLAS_GAP;
    }
    if (x + w + ATLAS_GAP > width || y + shelf + ATLAS_GAP > height) return false;
    place(i, static_cast<int>(x), static_cast<int>(y));
    x += w + ATLAS_GAP;
  }
  return true;
}

double Squareness(int w, int h) { return static_cast<double>(std::min(w, h)) / std::max(w, h); }

// The largest candidate side within a maximum: the passes try powers of two up to 2^12.
int LargestSide(int maximum) {
  int side = 0;
  for (int e = 0; e <= 12 && (1 << e) <= maximum; ++e) side = 1 << e;
  return side;
}

// A bitmap that cannot fit even the largest atlas alone is refused before any candidate is tried.
bool EveryBitmapFitsAlone(Bitmap* const* bitmaps, int count, int maximum_width, int maximum_height) {
  int w = LargestSide(maximum_width), h = LargestSide(maximum_height);
  for (int i = 0; i < count; ++i) {
    const Bitmap* b = bitmaps[i];
    if (b->width < 0 || b->height < 0 || b->width + 2 * ATLAS_GAP > w || b->height + 2 * ATLAS_GAP > h) {
      OV_LogLevel(LOG_WARNING, "OVI_PackBitmaps: bitmap #%d (%dx%d) is larger than the largest atlas %dx%d.", i,
                  b->width, b->height, w, h);
      return false;
    }
  }
  return true;
}

}  // namespace

bool OVI_ShelvesFit(Bitmap* const* bitmaps, int count, int width, int height) {
  return WalkShelves(bitmaps, count, width, height, [](int, int, int) {});
}

bool OVI_PackBitmaps(Bitmap* atlas, Bitmap* const* bitmaps, int count, int maximum_width, int maximum_height) {
  maximum_width = std::min(maximum_width, static_cast<int>(ATLAS_MAX_SIDE));
  maximum_height = std::min(maximum_height, static_cast<int>(ATLAS_MAX_SIDE));
  free(atlas->pixels);
  atlas->pixels = nullptr;
  atlas->width = atlas->height = atlas->image_width = atlas->image_height = 0;
  atlas->edge_mode = 3;
  if (!EveryBitmapFitsAlone(bitmaps, count, maximum_width, maximum_height)) return false;

  double used_area = 0, rounded_area = 0;
  for (int i = 0; i < count; ++i) {
    used_area += static_cast<double>(bitmaps[i]->width) * bitmaps[i]->height;
    rounded_area += static_cast<double>(OVI_NextPowerOfTwo(bitmaps[i]->width)) *
                    OVI_NextPowerOfTwo(bitmaps[i]->height);
  }

  long long best_area = 4LL * maximum_width * maximum_height;
  int best_w = 0, best_h = 0;
  for (int e = 10; e <= 12 && best_w == 0; ++e) {
    for (int b = e - 5; b <= e; ++b) {
      for (int a = e - 5; a <= e; ++a) {
        int w = 1 << a, h = 1 << b;
        if (w > maximum_width || h > maximum_height) continue;
        long long area = static_cast<long long>(w) * h;
        if (area > best_area) continue;
        if (area == best_area && best_w && Squareness(w, h) < Squareness(best_w, best_h)) continue;
        if (!OVI_ShelvesFit(bitmaps, count, w, h)) continue;
        OV_Log("Fits into %dx%d (%.2f full)", w, h, used_area / area);
        best_area = area;
        best_w = w;
        best_h = h;
      }
    }
  }
  if (best_w == 0) {
    OV_LogLevel(LOG_WARNING,
                "OVI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm size %dx%d). All "
                "bitmaps need to fit into %dx%d atlas for 100%% cross-platform compatibility.",
                count, count > 0 ? bitmaps[0]->width : 0, count > 0 ? bitmaps[0]->height : 0, maximum_width,
                maximum_height);
    return false;
  }

  OV_Log("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", best_w, best_h,
         rounded_area / (static_cast<double>(best_w) * best_h));
  unsigned char* pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(best_w) * best_h, 4));
  if (!pixels) return false;
  atlas->pixels = pixels;
  atlas->width = atlas->image_width = best_w;
  atlas->height = atlas->image_height = best_h;
  atlas->flags |= BITMAP_FLAG_ALPHA;
  WalkShelves(bitmaps, count, best_w, best_h, [&](int i, int x, int y) {
    Bitmap* bitmap = bitmaps[i];
    if (bitmap->pixels)
      for (int row = 0; row < bitmap->height; ++row)
        memcpy(pixels + (static_cast<size_t>(y + row) * best_w + x) * 4,
               bitmap->pixels + static_cast<size_t>(row) * bitmap->width * 4, static_cast<size_t>(bitmap->width) * 4);
    bitmap->hardware.left = static_cast<float>(x) / best_w;
    bitmap->hardware.top = static_cast<float>(y) / best_h;
    bitmap->hardware.right = static_cast<float>(x + bitmap->width) / best_w;
    bitmap->hardware.bottom = static_cast<float>(y + bitmap->height) / best_h;
  });
  OVI_BleedColourIntoTransparentPixels(pixels, best_w, best_h);
  OV_Log("Successfully packed %d bitmaps into %dx%d atlas.", count, best_w, best_h);
  return true;
}

bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b) {
  if (!a || !b || !a->pixels || !b->pixels) {
    OV_LogLevel(LOG_WARNING, "BitmapPixelsMatch got bad parameters.");
    return false;
  }
  if (a->width != b->width || a->height != b->height) return false;
  size_t bytes = static_cast<size_t>(a->width) * a->height * 4;
  double total = 0;
  for (size_t i = 0; i < bytes; ++i) {
    double difference = abs(a->pixels[i] - b->pixels[i]) * 0.0039138943;
    if (difference > 0.011764706) return false;
    total += difference;
  }
  if (total > 0) OV_Log("Total difference is %d units", static_cast<int>(total * 255));
  return true;
}
