#include "resources/atlas_packing.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "render/bitmap.h"
#include "render/texture_packing.h"
#include "resources/image_loader.h"

namespace {

struct Place {
  int x, y;
};

struct Box {
  int x, y, w, h;
};

bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Contains(const Box& outer, const Box& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

int TallestHeight(Bitmap* const* bitmaps, int count) {
  int tallest = 0;
  for (int i = 0; i < count; ++i) tallest = std::max(tallest, bitmaps[i]->height);
  return tallest;
}

// Walks the shelves: calls place(i, x, y) for every bitmap; false as soon as one does not fit.
template <typename PlaceBitmap>
bool WalkShelves(Bitmap* const* bitmaps, int count, int width, int height, PlaceBitmap place) {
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

// The set to pack, with what every page size tries reuses: the orders the packers take the
// bitmaps in (equal ones in input order) and the area they need with their gaps.
struct PackSet {
  Bitmap* const* bitmaps;
  int count;
  std::vector<int> order;      // the longer side first (maximal rectangles)
  std::vector<int> by_height;  // the taller first (shelves closed at their own height)
  double area_with_gaps;
  // Working lists of the maximal-rectangles packer, kept between page sizes.
  std::vector<Box> free_boxes, next;
  std::vector<unsigned char> split;
};

void PrepareSet(PackSet* set, Bitmap* const* bitmaps, int count) {
  set->bitmaps = bitmaps;
  set->count = count;
  set->order.resize(static_cast<size_t>(count));
  set->area_with_gaps = 0;
  for (int i = 0; i < count; ++i) {
    set->order[static_cast<size_t>(i)] = i;
    set->area_with_gaps += static_cast<double>(bitmaps[i]->width + ATLAS_GAP) * (bitmaps[i]->height + ATLAS_GAP);
  }
  set->by_height = set->order;
  std::stable_sort(set->order.begin(), set->order.end(), [bitmaps](int a, int b) {
    return std::max(bitmaps[a]->width, bitmaps[a]->height) > std::max(bitmaps[b]->width, bitmaps[b]->height);
  });
  std::stable_sort(set->by_height.begin(), set->by_height.end(),
                   [bitmaps](int a, int b) { return bitmaps[a]->height > bitmaps[b]->height; });
}

// Shelves closed at their own height: the bitmaps, the taller first, left to right; a shelf is as
// tall as its first bitmap and the next starts below it when a bitmap would pass the page's width.
bool ShelvesByHeight(const PackSet& set, int width, int height, std::vector<Place>* places) {
  long long x = ATLAS_GAP, y = ATLAS_GAP;
  int shelf = set.count > 0 ? set.bitmaps[set.by_height[0]]->height : 0;
  for (int index : set.by_height) {
    const Bitmap* bitmap = set.bitmaps[index];
    if (x + bitmap->width + ATLAS_GAP > width && x > ATLAS_GAP) {
      x = ATLAS_GAP;
      y += shelf + ATLAS_GAP;
      shelf = bitmap->height;
    }
    if (x + bitmap->width + ATLAS_GAP > width || y + shelf + ATLAS_GAP > height) return false;
    if (places) (*places)[static_cast<size_t>(index)] = Place{static_cast<int>(x), static_cast<int>(y)};
    x += bitmap->width + ATLAS_GAP;
  }
  return true;
}

// Maximal rectangles: the free space of the page is kept as the list of every largest free box
// (boxes may overlap each other). Each bitmap, grown by the gap on its right and bottom, goes to the
// top left of the free box it leaves the least room in along its shorter side (then its longer
// side; the first such box in the list); the boxes it overlaps give way to the up to four boxes
// around it, and a new box inside another box leaves the list (of two equal ones, the later).
bool MaxRects(PackSet* set, int width, int height, std::vector<Place>* places) {
  std::vector<Box>& free_boxes = set->free_boxes;
  std::vector<Box>& next = set->next;
  std::vector<unsigned char>& split = set->split;
  free_boxes.assign(1, Box{ATLAS_GAP, ATLAS_GAP, width - ATLAS_GAP, height - ATLAS_GAP});
  for (int index : set->order) {
    const Bitmap* bitmap = set->bitmaps[index];
    int w = bitmap->width + ATLAS_GAP, h = bitmap->height + ATLAS_GAP;
    int best = -1, best_short = 0, best_long = 0;
    for (size_t i = 0; i < free_boxes.size(); ++i) {
      const Box& f = free_boxes[i];
      if (w > f.w || h > f.h) continue;
      int short_side = std::min(f.w - w, f.h - h), long_side = std::max(f.w - w, f.h - h);
      if (best < 0 || short_side < best_short || (short_side == best_short && long_side < best_long)) {
        best = static_cast<int>(i);
        best_short = short_side;
        best_long = long_side;
      }
    }
    if (best < 0) return false;
    Box placed{free_boxes[static_cast<size_t>(best)].x, free_boxes[static_cast<size_t>(best)].y, w, h};
    if (places) (*places)[static_cast<size_t>(index)] = Place{placed.x, placed.y};
    // The list keeps its order: a box that gives way is replaced where it stood by its pieces.
    next.clear();
    split.clear();
    for (const Box& f : free_boxes) {
      if (!Overlap(placed, f)) {
        next.push_back(f);
        split.push_back(0);
        continue;
      }
      Box pieces[4];
      int n = 0;
      if (placed.x > f.x) pieces[n++] = Box{f.x, f.y, placed.x - f.x, f.h};
      if (placed.x + placed.w < f.x + f.w) pieces[n++] = Box{placed.x + placed.w, f.y, f.x + f.w - placed.x - placed.w, f.h};
      if (placed.y > f.y) pieces[n++] = Box{f.x, f.y, f.w, placed.y - f.y};
      if (placed.y + placed.h < f.y + f.h) pieces[n++] = Box{f.x, placed.y + placed.h, f.w, f.y + f.h - placed.y - placed.h};
      for (int k = 0; k < n; ++k) {
        next.push_back(pieces[k]);
        split.push_back(1);
      }
    }
    // Only the pieces can lie inside another box: an untouched box was inside none before, and a
    // piece lies within the box it came from, so no untouched box lies inside a piece either.
    free_boxes.clear();
    for (size_t i = 0; i < next.size(); ++i) {
      bool inside = false;
      if (split[i])
        for (size_t j = 0; j < next.size() && !inside; ++j)
          inside = j != i && Contains(next[j], next[i]) && (j < i || !Contains(next[i], next[j]));
      if (!inside) free_boxes.push_back(next[i]);
    }
  }
  return true;
}

// Places every bitmap in a page of width x height (places by input index, may be null). The set
// fits when any of three packers holds it; the quick ones go first: shelves closed at their own
// height, then shelves all as tall as the tallest bitmap in input order (the packer's earlier
// rule, so that every set that fitted a size that way still fits it), then maximal rectangles,
// which hold the most.
bool Arrange(PackSet* set, int width, int height, std::vector<Place>* places) {
  // Every bitmap with its gaps lies in the page less its top and left border.
  if (set->area_with_gaps > static_cast<double>(width - ATLAS_GAP) * (height - ATLAS_GAP)) return false;
  if (places) places->resize(static_cast<size_t>(set->count));
  if (ShelvesByHeight(*set, width, height, places)) return true;
  if (WalkShelves(set->bitmaps, set->count, width, height, [places](int i, int x, int y) {
        if (places) (*places)[static_cast<size_t>(i)] = Place{x, y};
      }))
    return true;
  return MaxRects(set, width, height, places);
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

bool OVI_AtlasFits(Bitmap* const* bitmaps, int count, int width, int height) {
  PackSet set;
  PrepareSet(&set, bitmaps, count);
  return Arrange(&set, width, height, nullptr);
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

  PackSet set;
  PrepareSet(&set, bitmaps, count);
  std::vector<Place> places, best_places;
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
        if (!Arrange(&set, w, h, &places)) continue;
        places.swap(best_places);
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
  for (int i = 0; i < count; ++i) {
    Bitmap* bitmap = bitmaps[i];
    int x = best_places[static_cast<size_t>(i)].x, y = best_places[static_cast<size_t>(i)].y;
    if (bitmap->pixels)
      for (int row = 0; row < bitmap->height; ++row)
        memcpy(pixels + (static_cast<size_t>(y + row) * best_w + x) * 4,
               bitmap->pixels + static_cast<size_t>(row) * bitmap->width * 4, static_cast<size_t>(bitmap->width) * 4);
    bitmap->hardware.left = static_cast<float>(x) / best_w;
    bitmap->hardware.top = static_cast<float>(y) / best_h;
    bitmap->hardware.right = static_cast<float>(x + bitmap->width) / best_w;
    bitmap->hardware.bottom = static_cast<float>(y + bitmap->height) / best_h;
  }
  // The rest of the page is transparent black, so only the images and the pixels next to them can
  // take colour: bleeding each image grown by one pixel is bleeding the whole page.
  for (int i = 0; i < count; ++i) {
    const Bitmap* bitmap = bitmaps[i];
    if (!bitmap->pixels) continue;
    int x = best_places[static_cast<size_t>(i)].x, y = best_places[static_cast<size_t>(i)].y;
    OVI_BleedColourIntoTransparentPixelsIn(pixels, best_w, best_h, x - 1, y - 1, x + bitmap->width + 1,
                                           y + bitmap->height + 1);
  }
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
