// Atlas packing on sets of random rectangles: the engine's packer (OVI_PackBitmaps, which
// also fills the atlas and bleeds colour into its empty pixels) beside two references written
// here, each with the same 2-pixel border and gaps, no rotation and the smallest power-of-two page
// that holds the set: shelves whose height is their own tallest rectangle, the rectangles sorted
// by height (next fit, decreasing height), and maximal rectangles (best short side fit, sorted by
// the longer side). Reports, averaged over 20 seeds per set, the packing efficiency (the
// rectangles' area over the page area) and the fill (their area over the lowest page of the same
// width and any height that holds them: what the packer itself reaches, apart from rounding the
// page to a power of two), and the time of seed 0. The goals, for the engine on every set: at
// least the fill of maximal rectangles, a page no larger than its page, under 2 ms a packing.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "benchmarks/ratio_reporter.h"
#include "core/lifecycle.h"
#include "render/bitmap.h"
#include "resources/atlas_packing.h"

namespace {

const int kSeeds = 20;
const int kMaxPage = 4096;

struct Size {
  int w, h;
};

struct RectangleSet {
  const char* name;
  const char* what;
  int count, min_w, max_w, min_h, max_h;
};

// Animation frames of one size, uniform boxes, a font's glyphs, and a wide spread of sizes.
const RectangleSet kSets[] = {
    {"frames_96", "48 animation frames of 96 x 96", 48, 96, 96, 96, 96},
    {"uniform_16_128", "120 boxes, sides 16..128", 120, 16, 128, 16, 128},
    {"glyphs_24px", "190 glyphs, 3..22 wide, 4..28 tall", 190, 3, 22, 4, 28},
    {"mixed_8_256", "60 boxes, sides 8..256", 60, 8, 256, 8, 256},
};

// A small generator of our own, so that the sets are the same on every machine.
unsigned Next(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

std::vector<Size> MakeSet(const RectangleSet& set, unsigned seed) {
  unsigned state = seed * 2654435761u + 12345u;
  std::vector<Size> sizes;
  for (int i = 0; i < set.count; ++i) {
    int w = set.min_w + static_cast<int>(Next(&state) % (set.max_w - set.min_w + 1));
    int h = set.min_h + static_cast<int>(Next(&state) % (set.max_h - set.min_h + 1));
    sizes.push_back(Size{w, h});
  }
  return sizes;
}

double Area(const std::vector<Size>& sizes) {
  double area = 0;
  for (const Size& s : sizes) area += static_cast<double>(s.w) * s.h;
  return area;
}

struct Page {
  double area = 0;      // the power-of-two page's area
  double strip = 0;     // the area of the lowest page of the same width (any height) that holds the set
  int width = 0, height = 0;
};

// ---- the engine's packer ---------------------------------------------------------------------

struct EngineRecords {
  std::vector<Bitmap> records;
  std::vector<Bitmap*> pointers;
  explicit EngineRecords(const std::vector<Size>& sizes) : records(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      records[i].width = records[i].image_width = sizes[i].w;
      records[i].height = records[i].image_height = sizes[i].h;
      pointers.push_back(&records[i]);
    }
  }
};

// The lowest height (any whole number) at which fits(height) holds, by bisection up to 4096.
template <typename Fits>
int LowestHeight(Fits fits) {
  int low = 1, high = kMaxPage;
  if (!fits(high)) return 0;
  while (low < high) {
    int middle = (low + high) / 2;
    if (fits(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

// The atlas the engine packs the set into (an empty page when it does not fit).
Page EnginePage(const std::vector<Size>& sizes, bool strip) {
  EngineRecords set(sizes);
  Bitmap atlas = {};
  Page page;
  int count = static_cast<int>(sizes.size());
  if (OVI_PackBitmaps(&atlas, set.pointers.data(), count, kMaxPage, kMaxPage)) {
    page.area = static_cast<double>(atlas.width) * atlas.height;
    page.width = atlas.width;
    page.height = atlas.height;
    if (strip)
      page.strip = static_cast<double>(atlas.width) *
                   LowestHeight([&](int h) { return OVI_AtlasFits(set.pointers.data(), count, atlas.width, h); });
  }
  free(atlas.pixels);
  return page;
}

// ---- the references ----------------------------------------------------------------------

struct Box {
  int x, y, w, h;
};

bool Contains(const Box& a, const Box& b) {
  return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// A packer places the sorted sizes into a page of width x height (border and gaps included);
// false when one does not fit.
typedef bool (*Packer)(const std::vector<Size>& sorted, int width, int height);

// Next fit, decreasing height: a shelf is as tall as its first (tallest) rectangle.
bool ShelvesByHeightFit(const std::vector<Size>& sorted, int width, int height) {
  int x = ATLAS_GAP, y = ATLAS_GAP, shelf = sorted.empty() ? 0 : sorted[0].h;
  for (const Size& size : sorted) {
    if (x + size.w + ATLAS_GAP > width && x > ATLAS_GAP) {
      x = ATLAS_GAP;
      y += shelf + ATLAS_GAP;
      shelf = size.h;
    }
    if (x + size.w + ATLAS_GAP > width || y + shelf + ATLAS_GAP > height) return false;
    x += size.w + ATLAS_GAP;
  }
  return true;
}

// Maximal rectangles, best short side fit: every size grown by the gap goes into the free box
// that leaves the least on its shorter side.
bool MaxRectsFit(const std::vector<Size>& sorted, int width, int height) {
  std::vector<Box> free_boxes = {Box{ATLAS_GAP, ATLAS_GAP, width - ATLAS_GAP, height - ATLAS_GAP}};
  std::vector<Box> next;
  for (const Size& size : sorted) {
    int w = size.w + ATLAS_GAP, h = size.h + ATLAS_GAP;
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
    Box placed{free_boxes[best].x, free_boxes[best].y, w, h};
    // Every free box the placed one overlaps gives way to the up to four maximal boxes around it.
    next.clear();
    for (const Box& f : free_boxes) {
      if (placed.x >= f.x + f.w || placed.x + placed.w <= f.x || placed.y >= f.y + f.h || placed.y + placed.h <= f.y) {
        next.push_back(f);
        continue;
      }
      if (placed.x > f.x) next.push_back(Box{f.x, f.y, placed.x - f.x, f.h});
      if (placed.x + placed.w < f.x + f.w) next.push_back(Box{placed.x + placed.w, f.y, f.x + f.w - placed.x - placed.w, f.h});
      if (placed.y > f.y) next.push_back(Box{f.x, f.y, f.w, placed.y - f.y});
      if (placed.y + placed.h < f.y + f.h) next.push_back(Box{f.x, placed.y + placed.h, f.w, f.y + f.h - placed.y - placed.h});
    }
    free_boxes.clear();
    for (size_t i = 0; i < next.size(); ++i) {
      bool inside = false;
      for (size_t j = 0; j < next.size() && !inside; ++j)
        inside = j != i && Contains(next[j], next[i]) && (!Contains(next[i], next[j]) || j < i);
      if (!inside) free_boxes.push_back(next[i]);
    }
  }
  return true;
}

// The smallest power-of-two page (the squarer at an equal area) that holds the sorted set; an
// empty page when none up to 4096 x 4096 does.
Page SmallestPage(Packer packer, const std::vector<Size>& sorted, bool strip) {
  std::vector<Size> pages;
  for (int a = 5; a <= 12; ++a)
    for (int b = 5; b <= 12; ++b) pages.push_back(Size{1 << a, 1 << b});
  std::stable_sort(pages.begin(), pages.end(), [](const Size& p, const Size& q) {
    long long pa = static_cast<long long>(p.w) * p.h, qa = static_cast<long long>(q.w) * q.h;
    return pa != qa ? pa < qa : std::min(p.w, p.h) > std::min(q.w, q.h);
  });
  double need = Area(sorted);
  Page page;
  for (const Size& p : pages) {
    if (static_cast<double>(p.w) * p.h < need || !packer(sorted, p.w, p.h)) continue;
    page.area = static_cast<double>(p.w) * p.h;
    if (strip) page.strip = static_cast<double>(p.w) * LowestHeight([&](int h) { return packer(sorted, p.w, h); });
    page.width = p.w;
    page.height = p.h;
    break;
  }
  return page;
}

std::vector<Size> SortedBy(const std::vector<Size>& sizes, bool by_height) {
  std::vector<Size> sorted = sizes;
  std::stable_sort(sorted.begin(), sorted.end(), [by_height](const Size& a, const Size& b) {
    return by_height ? a.h > b.h : std::max(a.w, a.h) > std::max(b.w, b.h);
  });
  return sorted;
}

Page ShelvesByHeightPage(const std::vector<Size>& sizes, bool strip) {
  return SmallestPage(ShelvesByHeightFit, SortedBy(sizes, true), strip);
}
Page MaxRectsPage(const std::vector<Size>& sizes, bool strip) { return SmallestPage(MaxRectsFit, SortedBy(sizes, false), strip); }

// ---- benchmarks and the report ---------------------------------------------------------------

// Packs a set into its page; with strip, also finds the lowest page of that width (for the fill).
typedef Page (*PagePacker)(const std::vector<Size>& sizes, bool strip);

struct Method {
  const char* name;
  PagePacker pack;
};
const Method kMethods[] = {{"engine", EnginePage}, {"by_height", ShelvesByHeightPage}, {"maxrects", MaxRectsPage}};

void Pack(benchmark::State& state, PagePacker pack, const RectangleSet* set) {
  std::vector<Size> sizes = MakeSet(*set, 0);
  for (auto _ : state) benchmark::DoNotOptimize(pack(sizes, false).area);
}

void IgnoreLog(int, const char*) {}

void Report(const RatioReporter& reporter) {
  printf("\nPacking efficiency (area over the power-of-two page) and fill (area over the lowest page of\n"
         "that width, any height), mean over %d seeds; the page and the time of one packing of seed 0\n", kSeeds);
  printf("%-16s %-10s %10s %11s %7s %10s\n", "set", "packer", "page", "efficiency", "fill", "time ms");
  const size_t kEngine = 0, kMaxRects = 2;
  struct Goal {
    double fill[3];
    int larger_pages;  // seeds where the engine's page is larger than maximal rectangles'
    double time;
  };
  std::vector<Goal> goals;
  for (const RectangleSet& set : kSets) {
    Goal goal = {};
    std::vector<double> pages[3];
    for (size_t m = 0; m < 3; ++m) {
      const Method& method = kMethods[m];
      double efficiency = 0, fill = 0;
      int fitted = 0;
      for (unsigned seed = 0; seed < kSeeds; ++seed) {
        std::vector<Size> sizes = MakeSet(set, seed);
        Page page = method.pack(sizes, true);
        pages[m].push_back(page.area);
        if (page.area <= 0) continue;
        efficiency += Area(sizes) / page.area;
        if (page.strip > 0) fill += Area(sizes) / page.strip;
        ++fitted;
      }
      Page first = method.pack(MakeSet(set, 0), false);
      char size[32];
      snprintf(size, sizeof size, "%dx%d", first.width, first.height);
      double time = reporter.Time(std::string(method.name) + "/" + set.name);
      goal.fill[m] = fitted ? 100.0 * fill / fitted : 0.0;
      if (m == kEngine) goal.time = time;
      printf("%-16s %-10s %10s %10.1f%% %6.1f%% %10.3f\n", set.name, method.name, size,
             fitted ? 100.0 * efficiency / fitted : 0.0, goal.fill[m], time);
    }
    for (unsigned seed = 0; seed < kSeeds; ++seed)
      goal.larger_pages += pages[kEngine][seed] <= 0 || (pages[kMaxRects][seed] > 0 && pages[kEngine][seed] > pages[kMaxRects][seed]);
    goals.push_back(goal);
  }
  for (const RectangleSet& set : kSets) printf("  %-16s %s\n", set.name, set.what);
  printf("\nGoals for the engine on every set: at least the fill of maxrects, a page no larger than its page\n"
         "(every seed), under 2 ms a packing\n");
  for (size_t i = 0; i < goals.size(); ++i) {
    const Goal& g = goals[i];
    bool fill = g.fill[kEngine] >= g.fill[kMaxRects], page = g.larger_pages == 0, time = g.time > 0 && g.time < 2.0;
    printf("  %-16s fill %5.1f%% vs %5.1f%%: %-6s  larger pages %2d of %d: %-6s  %6.3f ms: %s\n", kSets[i].name,
           g.fill[kEngine], g.fill[kMaxRects], fill ? "met" : "MISSED", g.larger_pages, kSeeds, page ? "met" : "MISSED",
           g.time, time ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  OVI_SetLogSink(IgnoreLog);
  OVI_StartEngineState();
  for (const RectangleSet& set : kSets)
    for (const Method& method : kMethods)
      benchmark::RegisterBenchmark((std::string(method.name) + "/" + set.name).c_str(), Pack, method.pack, &set)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Report(reporter);
  return 0;
}
