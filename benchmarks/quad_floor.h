// The floor of submitting 2D quads: filling a scratch quad (positions from the item's index,
// like a grid of 64 x 32 sprites over a 1280 x 720 screen) and copying its 96 bytes into a ring
// of the quad batch's buffers with memcpy. The sprite and text benchmarks measure beside it.
#pragma once

#include <string.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "render/drawing_state.h"

// One pass of `quads` quads into the ring.
inline void WriteQuadFloor(std::vector<OV_Vertex>& ring, int quads) {
  OV_Vertex quad[4] = {};
  for (OV_Vertex& v : quad) v = OV_Vertex{0, 0, 0.5f, 0xffffffffu, 0, 0};
  quad[1].u = quad[3].u = 0.5f;
  quad[2].v = quad[3].v = 0.25f;
  int buffer = 0, count = 0;
  for (int i = 0; i < quads; ++i) {
    float x = static_cast<float>(i % 1280), y = static_cast<float>((i / 1280) % 720);
    quad[0].x = quad[2].x = x;
    quad[1].x = quad[3].x = x + 64;
    quad[0].y = quad[1].y = y;
    quad[2].y = quad[3].y = y + 32;
    memcpy(&ring[buffer * BATCH_VERTICES + count], quad, sizeof quad);
    count += 4;
    if (count == BATCH_VERTICES) {
      count = 0;
      buffer = (buffer + 1) % BATCH_BUFFER_COUNT;
    }
  }
  benchmark::DoNotOptimize(ring.data());
  benchmark::ClobberMemory();
}

inline std::vector<OV_Vertex> QuadFloorRing() { return std::vector<OV_Vertex>(BATCH_BUFFER_COUNT * BATCH_VERTICES); }
