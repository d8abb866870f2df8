/*
 * Keeps the render-target stack and the scissor-rectangle stack of the drawing API and turns their
 * pushes and pops into renderer calls. The targets stack holds pushed colour and depth pairs with
 * the screen pair at the bottom, while selected records what the renderer was last told. Select is
 * the one path that changes the selection: it flushes the pending batch, sets the target and a
 * full-size viewport, and re-sends the blend mode. While a bitmap is selected the frame-buffer
 * scale is held at 1, and the screen's value is restored on return. Each scissor push is
 * intersected with the rectangle below it, and each pop re-applies that rectangle or turns
 * scissoring off.
 */
#include "render/targets.h"

#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "render/bitmap.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/transforms.h"

namespace {

struct TargetPair {
  Bitmap* colour;
  Bitmap* depth;
};

// Once seeded, entry 0 is the screen pair. A size under 2 therefore means nothing is pushed, both
// for popping and for OV_GetRenderTarget.
std::vector<TargetPair> targets;
TargetPair selected = {nullptr, nullptr};
float screen_framebuffer_scale = 1.0f;

struct ScissorRectangle {
  int left, top, right, bottom;
};
ScissorRectangle scissors[SCISSOR_STACK_SIZE];
// The value -1 means empty, and entries 0 through scissor_depth are the live ones.
int scissor_depth = -1;

// Null passes, standing for the screen as colour target or for no depth buffer.
bool IsTarget(const Bitmap* bitmap) { return !bitmap || (bitmap->flags & BITMAP_FLAG_RENDER_TARGET); }

void SizeOf(const Bitmap* colour, int* width, int* height) {
  if (colour) {
    *width = colour->hardware.texture_width > 0 ? colour->hardware.texture_width : colour->width;
    *height = colour->hardware.texture_height > 0 ? colour->hardware.texture_height : colour->height;
  } else {
    *width = screen_info.native_width > 0 ? screen_info.native_width : core.current.width;
    *height = screen_info.native_height > 0 ? screen_info.native_height : core.current.height;
  }
  // The size is clamped to at least 1, so the viewport set from it never has a zero side.
  if (*width < 1) *width = 1;
  if (*height < 1) *height = 1;
}

bool Select(Bitmap* colour, Bitmap* depth) {
  if (!IsTarget(colour) || !IsTarget(depth)) return false;
  // Reselecting the current pair returns before any flush or renderer call.
  if (colour == selected.colour && depth == selected.depth) return true;
  RendererImplementation* renderer = core.renderer;
  if (!renderer) return false;
  OVI_FlushBatch();
  renderer->SetRenderTarget(colour, depth);
  int width, height;
  SizeOf(colour, &width, &height);
  renderer->SetViewport(0, 0, width, height, 0.0f, 1.0f);
  // Only switches between the screen and a bitmap touch the scale. Moving from one bitmap to
  // another keeps 1, so the saved screen value survives nested targets.
  if (!selected.colour && colour) {
    screen_framebuffer_scale = core.framebuffer_scale;
    core.framebuffer_scale = 1.0f;
  } else if (selected.colour && !colour) {
    core.framebuffer_scale = screen_framebuffer_scale;
  }
  selected = TargetPair{colour, depth};
  // The engine's blend mode is re-sent and recorded as applied, and the transforms are marked for
  // re-sending on the next draw.
  renderer->SetBlendMode(drawing.blend_mode);
  drawing.applied_blend_mode = drawing.blend_mode;
  drawing.transforms_dirty = true;
  return true;
}

const char* NameOf(const Bitmap* bitmap) { return bitmap && bitmap->name ? bitmap->name : "NULL"; }

}  // namespace

// Both stacks are forgotten without any renderer call. OVI_ResetRenderTargets, by contrast, also
// reselects the screen.
void OVI_ClearDrawingTargets() {
  targets.clear();
  selected = TargetPair{nullptr, nullptr};
  screen_framebuffer_scale = 1.0f;
  scissor_depth = -1;
}

void OVI_ResetRenderTargets() {
  targets.assign(1, TargetPair{nullptr, nullptr});
  if (selected.colour || selected.depth) Select(nullptr, nullptr);
}

int OVI_RenderTargetDepth() { return targets.empty() ? 0 : static_cast<int>(targets.size()) - 1; }
Bitmap* OVI_CurrentRenderTarget() { return selected.colour; }
Bitmap* OVI_CurrentDepthTarget() { return selected.depth; }
void OVI_TargetSize(int* width, int* height) { SizeOf(selected.colour, width, height); }
int OVI_ScissorDepth() { return scissor_depth; }

// With autoscale off, scale 2 and zero offsets, the rectangle 10, 20, 100, 50 becomes 20, 40, 200,
// 100 in frame-buffer pixels. The limits are the bitmap's width and height for a bitmap target, or
// the oriented native size for the screen.
ov_bool OV_CALL OV_SetScissorRectangle(int x, int y, int width, int height) {
  if (width < 1 || height < 1 || !core.renderer) return 0;
  OVI_FlushBatch();
  int limit_width, limit_height;
  if (selected.colour) {
    limit_width = selected.colour->width;
    limit_height = selected.colour->height;
  } else {
    // Program coordinates to frame-buffer pixels: the autoscaling, then the frame-buffer scale.
    float sx = core.autoscale ? core.autoscale_scale_x : 1.0f, sy = core.autoscale ? core.autoscale_scale_y : 1.0f;
    float ox = core.autoscale ? core.autoscale_offset_x : 0.0f, oy = core.autoscale ? core.autoscale_offset_y : 0.0f;
    float scale = core.framebuffer_scale;
    float left = (x * sx + ox) * scale + core.framebuffer_offset_x;
    float top = (y * sy + oy) * scale + core.framebuffer_offset_y;
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    width = static_cast<int>(width * sx * scale);
    height = static_cast<int>(height * sy * scale);
    float w, h;
    OVI_OrientedNativeSize(&w, &h);
    limit_width = static_cast<int>(w);
    limit_height = static_cast<int>(h);
  }
  // Parts left of or above the origin are cut off. For example, x −5 with width 30 becomes x 0
  // with width 25.
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (width > limit_width) width = limit_width;
  if (height > limit_height) height = limit_height;
  if (width < 1 || height < 1) return 0;  // nothing of it is on the target
  return core.renderer->SetScissor(x, y, width, height);
}

void OV_CALL OV_ResetScissorRectangle(void) {
  if (!core.renderer) return;
  OVI_FlushBatch();
  core.renderer->DisableScissor();
}

void OV_CALL OV_PushScissorRectangle(int x, int y, int width, int height) {
  // On a full stack the push is reported and dropped, and the stack and scissor stay as they were.
  if (scissor_depth >= SCISSOR_STACK_SIZE - 1) {
    OV_Report(LOG_ERROR,
              "OV_PushScissorRectangle: scissor rectangle stack overflow (%d): make sure each push operation matches "
              "pop in each frame.",
              SCISSOR_STACK_SIZE);
    return;
  }
  // The rectangle is kept as edges so intersecting it is four comparisons. Pushing 0, 0, 100, 100
  // inside an entry spanning 50, 50 to 150, 150 stores 50, 50 to 100, 100 and applies 50, 50, 50,
  // 50. A rectangle wholly outside gets a side under 1, which OV_SetScissorRectangle rejects,
  // leaving the renderer's scissor unchanged.
  ScissorRectangle entry = {x, y, x + width, y + height};
  if (scissor_depth >= 0) {
    const ScissorRectangle& top = scissors[scissor_depth];
    if (top.left > entry.left) entry.left = top.left;
    if (top.top > entry.top) entry.top = top.top;
    if (top.right < entry.right) entry.right = top.right;
    if (top.bottom < entry.bottom) entry.bottom = top.bottom;
  }
  scissors[++scissor_depth] = entry;
  OV_SetScissorRectangle(entry.left, entry.top, entry.right - entry.left, entry.bottom - entry.top);
}

void OV_CALL OV_PopScissorRectangle(void) {
  if (scissor_depth < 0) {
    OV_Report(LOG_ERROR,
              "OV_PopScissorRectangle: too many pop operations called! Make sure only one pop is called per each push "
              "each frame.");
    return;
  }
  // The entry below is already clipped by the ones under it, so re-applying it restores the exact
  // earlier scissor.
  --scissor_depth;
  if (scissor_depth >= 0) {
    const ScissorRectangle& top = scissors[scissor_depth];
    OV_SetScissorRectangle(top.left, top.top, top.right - top.left, top.bottom - top.top);
  } else {
    OV_ResetScissorRectangle();
  }
}

void OV_CALL OV_PushRenderTargetWithDepth(Bitmap* target, Bitmap* depth) {
  // The screen pair is seeded on first use, so the matching pop has a pair below to return to.
  if (targets.empty()) targets.push_back(TargetPair{nullptr, nullptr});
  if (Select(target, depth)) {
    targets.push_back(TargetPair{target, depth});
  } else {
    // The stack still grows, so that the matching pop stays balanced.
    OV_Report(LOG_WARNING, "OV_PushRenderTarget: bitmap '%s' is not a render target. Drawing stays on the current target.",
              NameOf(IsTarget(target) ? depth : target));
    targets.push_back(selected);
  }
  // A fresh projection and model transform are pushed for every push, rejected ones included.
  // OV_PopRenderTarget pops them even when its own stack is empty.
  OV_PushProjectionTransform(nullptr);
  OV_PushTransform(nullptr);
}

void OV_CALL OV_PushRenderTarget(Bitmap* target) { OV_PushRenderTargetWithDepth(target, nullptr); }

void OV_CALL OV_PopRenderTarget(void) {
  if (targets.size() < 2) {
    OV_Report(LOG_WARNING,
              "PopRenderTarget: Render Target Stack is empty! You're calling PopRenderTarget() too many times. The amount "
              "of PushRenderTarget and PopRenderTarget calls during a render frame needs to be the same.");
  } else {
    OVI_FlushBatch();
    // The pair below is selected before the top is removed. Select does not touch the vector, so
    // the reference stays valid until pop_back.
    const TargetPair& below = targets[targets.size() - 2];
    Select(below.colour, below.depth);
    targets.pop_back();
  }
  OV_PopTransform();
  OV_PopProjectionTransform();
}

// This returns the colour bitmap of the top pair, which after a rejected push is whatever was
// selected then. It is null when nothing is pushed or the screen is on top.
Bitmap* OV_CALL OV_GetRenderTarget(void) { return targets.size() < 2 ? nullptr : targets.back().colour; }
