/*
 * Plans, fills and records the power-of-two textures that hold bitmaps. OVI_PlanTexture settles
 * the edge mode and a one-pixel border from the image size. OVI_PackTexturePixels then lays the
 * pixels into a buffer of the planned size and fills the border. OVI_SetPlannedTexture copies the
 * planned size and the image rectangle into the bitmap's hardware block. Render-target textures
 * skip planning: they are as large as the bitmap and cover the whole texture.
 */
#include "render/texture_packing.h"

#include <string.h>

#include "render/bitmap.h"

namespace {

bool PowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// A dimension keeps no border when it is a large power of two already, or when the border would
// push it past the next power of two.
int Border(int dimension, int border) {
  if (border == 0) return 0;
  if (dimension >= 1024 && PowerOfTwo(dimension)) return 0;
  // A border would push this size just past a power of two. For example, 1023 plus two border
  // pixels is 1025, which rounds up to 2048; without the border it stays at 1024.
  if (dimension >= 1023 && dimension == OVI_NextPowerOfTwo(dimension) - border) return 0;
  return border;
}

}  // namespace

int OVI_NextPowerOfTwo(int value) {
  int power = 1;
  while (power < value && power < (1 << 30)) power <<= 1;
  return power;
}

TexturePlan OVI_PlanTexture(Bitmap* bitmap) {
  // The texture holds the image's own pixels; the logical size (which a manifest may set) only
  // decides how large the bitmap is drawn.
  const int width = bitmap->image_width, height = bitmap->image_height;
  TexturePlan plan = {};
  if (bitmap->name && strstr(bitmap->name, "textures/")) bitmap->edge_mode = EDGE_NONE;
  if (PowerOfTwo(width) && PowerOfTwo(height)) bitmap->edge_mode = EDGE_NONE;
  // Without an alpha channel there is nothing to make transparent, so the border replicates the
  // edge pixels instead.
  if (!(bitmap->flags & BITMAP_FLAG_ALPHA) && bitmap->edge_mode == EDGE_TRANSPARENT) bitmap->edge_mode = EDGE_REPLICATE;
  // Every mode up to EDGE_TRANSPARENT gets one border pixel per side; EDGE_NONE gets none.
  int border = bitmap->edge_mode <= EDGE_TRANSPARENT ? 1 : 0;
  plan.border_x = Border(width, border);
  plan.border_y = Border(height, border);
  if (plan.border_x == 0 && plan.border_y == 0) bitmap->edge_mode = EDGE_NONE;
  plan.edge_mode = bitmap->edge_mode;
  plan.texture_width = OVI_NextPowerOfTwo(width + 2 * plan.border_x);
  plan.texture_height = OVI_NextPowerOfTwo(height + 2 * plan.border_y);
  float tw = static_cast<float>(plan.texture_width), th = static_cast<float>(plan.texture_height);
  // For example, width 100 with border 1 gives a 128-wide texture, left 1/128 and right 101/128.
  plan.left = plan.border_x / tw;
  plan.top = plan.border_y / th;
  plan.right = (width + plan.border_x) / tw;
  plan.bottom = (height + plan.border_y) / th;
  return plan;
}

void OVI_PackTexturePixels(const Bitmap& bitmap, const TexturePlan& plan, unsigned char* texture, size_t pitch) {
  const int width = bitmap.image_width, height = bitmap.image_height;
  const size_t row = static_cast<size_t>(width) * 4;
  const int bx = plan.border_x, by = plan.border_y;
  // When there is no border and the rows are tightly packed, the whole image is one contiguous
  // block.
  if (bx == 0 && by == 0 && pitch == row) {
    memcpy(texture, bitmap.pixels, row * height);
  } else {
    for (int y = 0; y < height; ++y)
      memcpy(texture + (y + by) * pitch + bx * 4, bitmap.pixels + y * row, row);
  }
  if (plan.edge_mode != EDGE_REPLICATE && plan.edge_mode != EDGE_TRANSPARENT) return;
  auto at = [&](int x, int y) { return texture + y * pitch + x * 4; };
  // Columns first (inside the image rows), then whole rows, so the corners are replicated too.
  for (int y = by; y < by + height; ++y) {
    if (bx) {
      // This copies only one column per side, so it assumes the one-pixel border that Border
      // produces.
      memcpy(at(0, y), at(bx, y), 4);
      memcpy(at(bx + width, y), at(bx + width - 1, y), 4);
    }
  }
  const size_t full = static_cast<size_t>(width + 2 * bx) * 4;
  if (by) {
    // Whole rows are copied, including the border columns filled above, so the corners take the
    // corner pixels.
    memcpy(at(0, 0), at(0, by), full);
    memcpy(at(0, by + height), at(0, by + height - 1), full);
  }
  if (plan.edge_mode != EDGE_TRANSPARENT) return;
  const int w = width + 2 * bx, h = height + 2 * by;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool border_pixel = x < bx || x >= bx + width || y < by || y >= by + height;
      // Border pixels keep the replicated colour but get alpha zero.
      if (border_pixel) at(x, y)[3] = 0;
    }
}

void OVI_SetPlannedTexture(Bitmap* bitmap, void* texture, const TexturePlan& plan) {
  BitmapHardware& h = bitmap->hardware;
  h.texture = texture;
  h.texture_width = plan.texture_width;
  h.texture_height = plan.texture_height;
  h.left = plan.left;
  h.top = plan.top;
  h.right = plan.right;
  h.bottom = plan.bottom;
  h.has_texture = 1;
  // Clearing this flag matters because OVI_SetRenderTargetTexture sets it.
  bitmap->flags &= static_cast<unsigned char>(~BITMAP_FLAG_RENDER_TARGET);
}

void OVI_SetRenderTargetTexture(Bitmap* bitmap, void* texture) {
  BitmapHardware& h = bitmap->hardware;
  h.texture = texture;
  // This uses the logical size, not the image size.
  h.texture_width = bitmap->width;
  h.texture_height = bitmap->height;
  h.left = h.top = 0.0f;
  h.right = h.bottom = 1.0f;
  h.has_texture = 1;
  bitmap->flags |= BITMAP_FLAG_RENDER_TARGET;
}
