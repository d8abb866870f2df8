/*
 * Turns 2D drawing calls into renderer work. Rectangles, bitmaps, sections and rotated bitmaps
 * compute four corner positions and texture coordinates and write them straight into the shared
 * quad batch through AddTexturedQuad. Bitmap lines and program quads build a Quad first and add it
 * with OVI_AddQuad, and plain lines go through the batch in line mode. OV_DrawTriangles and
 * OVI_DrawFormatQuad bypass the batch: they flush it, apply the drawing state, upload the caller's
 * data into their own buffers and draw at once. Depth and colour come from the current 2D state at
 * the time of each call.
 */
#include "render/draw_2d.h"

#include <math.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "render/bitmap.h"
#include "render/colour.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/transforms.h"

namespace {

// The scratch quad: top-left, top-right, bottom-left, bottom-right, at the 2D depth in the
// current colour.
struct Quad {
  OV_Vertex v[4];
};

// Texture coordinates are left at zero; callers that texture the quad set them afterwards, as
// OV_DrawBitmapLine does through TextureRectangle.
Quad Corners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  Quad q;
  const float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
  float z = OVI_2DDepth();
  unsigned colour = OVI_PackedColour();
  for (int i = 0; i < 4; ++i) q.v[i] = OV_Vertex{xs[i], ys[i], z, colour, 0.0f, 0.0f};
  return q;
}

// Maps the bitmap's whole texture rectangle onto the quad in the corner order of Corners: left
// edge on corners 0 and 2, top edge on corners 0 and 1.
void TextureRectangle(Quad& q, const Bitmap* bitmap) {
  const BitmapHardware& h = bitmap->hardware;
  q.v[0].u = q.v[2].u = h.left;
  q.v[1].u = q.v[3].u = h.right;
  q.v[0].v = q.v[1].v = h.top;
  q.v[2].v = q.v[3].v = h.bottom;
}

// Entries that check this skip the whole call when the current alpha is zero or below, so nothing
// reaches the batch.
bool Transparent() { return OVI_Alpha() <= 0.0f; }

// A quad whose texture corners are a rectangle (left, top) to (right, bottom), in the current
// colour at the 2D depth, written straight into the batch: corners top-left, top-right,
// bottom-left, bottom-right. Inlined into each caller, so that the corners go from registers into
// the batch.
inline __attribute__((always_inline)) void AddTexturedQuad(Bitmap* bitmap, const float (&x)[4], const float (&y)[4],
                                                           float left, float top, float right, float bottom) {
  float z = OVI_2DDepth();
  unsigned colour = OVI_PackedColour();
  OV_Vertex* v = OVI_BeginQuad(bitmap);
  // With no batch buffer locked, before the first eye pass or after the frame ends, the quad is
  // dropped and nothing is counted.
  if (!v) return;
  // The corner order matches the batch index pattern, which draws each quad as triangles 0-1-2 and
  // 1-3-2.
  v[0] = OV_Vertex{x[0], y[0], z, colour, left, top};
  v[1] = OV_Vertex{x[1], y[1], z, colour, right, top};
  v[2] = OV_Vertex{x[2], y[2], z, colour, left, bottom};
  v[3] = OV_Vertex{x[3], y[3], z, colour, right, bottom};
  OVI_CommitQuad();
}

// Slot in drawing.single_quads; the order must stay that of single_quad_formats in
// drawing_state.cpp, where each slot's buffer is created with the matching format.
int SingleQuadIndex(int format) {
  switch (format) {
    case 15: return 0;
    case 47: return 1;
    case 111: return 2;
    default: return -1;
  }
}

}  // namespace

void OV_CALL OV_DrawRectangle(const float* x, const float* y, const float* width, const float* height) {
  if (!x || !y || !width || !height || Transparent()) return;
  float x1 = *x + *width, y1 = *y + *height;
  // Every corner gets texture coordinate (0.5, 0.5), so whatever stage 0 holds is sampled at one
  // point rather than stretched over the rectangle.
  AddTexturedQuad(nullptr, {*x, x1, *x, x1}, {*y, *y, y1, y1}, 0.5f, 0.5f, 0.5f, 0.5f);
}

void OV_CALL OV_DrawBitmap(Bitmap* bitmap, const float* x, const float* y) {
  if (!OVI_BitmapDrawable(bitmap) || !x || !y || Transparent()) return;
  // The quad is the bitmap's pixel size, unscaled: 32 by 16 at (10, 20) spans (10, 20) to (42,
  // 36).
  float x1 = *x + static_cast<float>(bitmap->width), y1 = *y + static_cast<float>(bitmap->height);
  const BitmapHardware& t = bitmap->hardware;
  AddTexturedQuad(bitmap, {*x, x1, *x, x1}, {*y, *y, y1, y1}, t.left, t.top, t.right, t.bottom);
}

void OV_CALL OV_DrawBitmapTransformed(Bitmap* bitmap, const float* x, const float* y, const float* angle,
                                      const float* scale) {
  if (!OVI_BitmapDrawable(bitmap) || !x || !y || !angle || !scale) return;
  float s = *scale;
  // Half extents after scaling: a 3 by 4 bitmap at scale 2 gives hx 3 and hy 4, and since the
  // width is odd, cx is x minus 1.
  float hx = bitmap->width * s * 0.5f, hy = bitmap->height * s * 0.5f;
  // An odd size has no pixel centre in the middle: the centre moves back half a scaled pixel.
  float cx = *x - ((bitmap->width & 1) ? s * 0.5f : 0.0f);
  float cy = *y - ((bitmap->height & 1) ? s * 0.5f : 0.0f);
  float c = cosf(*angle), n = sinf(*angle);
  // Each corner is its offset from the centre rotated by the angle and then moved to the centre;
  // at angle 0 the corners are the centre plus (±hx, ±hy).
  auto cornerx = [&](float dx, float dy) { return cx + dx * c - dy * n; };
  auto cornery = [&](float dx, float dy) { return cy + dx * n + dy * c; };
  const BitmapHardware& t = bitmap->hardware;
  AddTexturedQuad(bitmap, {cornerx(-hx, -hy), cornerx(hx, -hy), cornerx(-hx, hy), cornerx(hx, hy)},
                  {cornery(-hx, -hy), cornery(hx, -hy), cornery(-hx, hy), cornery(hx, hy)}, t.left, t.top, t.right,
                  t.bottom);
}

void OV_CALL OV_DrawBitmapLine(Bitmap* bitmap, const OV_Point* p0, const OV_Point* p1, float width0, float width1,
                               const OV_Color* color0, const OV_Color* color1) {
  if (!OVI_BitmapDrawable(bitmap) || !p0 || !p1) return;
  float dx = p0->x - p1->x, dy = p0->y - p1->y;
  float length = sqrtf(dx * dx + dy * dy);
  // Coincident end points give no direction for the normal, so they draw nothing instead of
  // dividing by zero.
  if (length < 1e-6f) return;
  // The unit vector from p1 to p0, turned by a right angle.
  float nx = -dy / length, ny = dx / length;
  // Each end is widened by half its own width on both sides, so the quad tapers when the widths
  // differ; p0 gives corners 0 and 1, p1 corners 2 and 3.
  float a0 = width0 * 0.5f, a1 = width1 * 0.5f;
  Quad q = Corners(p0->x - nx * a0, p0->y - ny * a0, p0->x + nx * a0, p0->y + ny * a0, p1->x - nx * a1,
                   p1->y - ny * a1, p1->x + nx * a1, p1->y + ny * a1);
  OV_Color current;
  OV_GetColor(&current);
  // A null colour falls back to the current colour, so passing only colour0 fades from it at p0 to
  // the current colour at p1.
  unsigned c0 = OVI_PackColour(color0 ? *color0 : current), c1 = OVI_PackColour(color1 ? *color1 : current);
  q.v[0].color = q.v[1].color = c0;
  q.v[2].color = q.v[3].color = c1;
  TextureRectangle(q, bitmap);
  OVI_AddQuad(q.v, bitmap);
}

void OV_CALL OV_DrawBitmapSection(Bitmap* bitmap, const float* x, const float* y, const float* left, const float* top,
                                  const float* right, const float* bottom) {
  if (!OVI_BitmapDrawable(bitmap) || !x || !y || !left || !top || !right || !bottom) return;
  if (bitmap->width <= 0 || bitmap->height <= 0) return;
  float w = *right - *left, h = *bottom - *top;
  float x1 = *x + w, y1 = *y + h;
  const BitmapHardware& t = bitmap->hardware;
  // Texture units per source pixel: a 64 pixel wide bitmap whose texture spans 0 to 0.5 gives su
  // 1/128, so a section from 16 to 32 maps to u 0.125 to 0.25.
  float su = (t.right - t.left) / bitmap->width, sv = (t.bottom - t.top) / bitmap->height;
  AddTexturedQuad(bitmap, {*x, x1, *x, x1}, {*y, *y, y1, y1}, t.left + *left * su, t.top + *top * sv,
                  t.left + *right * su, t.top + *bottom * sv);
}

void OV_CALL OV_DrawLine(const float* x0, const float* y0, const float* x1, const float* y1) {
  if (!x0 || !y0 || !x1 || !y1) return;
  float z = OVI_2DDepth();
  unsigned colour = OVI_PackedColour();
  // Lines carry no texture coordinates of their own.
  const OV_Vertex two[2] = {{*x0, *y0, z, colour, 0.0f, 0.0f}, {*x1, *y1, z, colour, 0.0f, 0.0f}};
  OVI_AddLine(two);
}

void OV_CALL OV_DrawVertexLine(const OV_Vertex* two_vertices) {
  // The two vertices go into the batch as given, without the colour reordering that OV_DrawQuad
  // applies.
  if (two_vertices) OVI_AddLine(two_vertices);
}

void OV_CALL OV_DrawQuad(Bitmap* bitmap, const OV_Vertex* four_vertices) {
  if (!four_vertices) return;
  Quad q;
  memcpy(q.v, four_vertices, sizeof q.v);
  // When the renderer's vertex colour order is 0, bytes 0 and 2 of each colour are swapped and
  // bytes 1 and 3 kept, so 0x11223344 becomes 0x11443322.
  if (core.renderer && core.renderer->GetVertexColorOrder() == 0) {
    for (OV_Vertex& v : q.v) {
      unsigned c = v.color;
      v.color = (c & 0xff00ff00u) | (c & 0xffu) << 16 | (c >> 16 & 0xffu);
    }
  }
  // A null or undrawable bitmap keeps the caller's texture coordinates unchanged and adds the quad
  // without a bitmap.
  if (!OVI_BitmapDrawable(bitmap)) {
    OVI_AddQuad(q.v, nullptr);
    return;
  }
  const BitmapHardware& t = bitmap->hardware;
  // The caller's coordinates run 0 to 1 over the whole bitmap and are mapped into its part of the
  // texture: with left 0.25 and right 0.75, u 1 becomes 0.75.
  for (OV_Vertex& v : q.v) {
    v.u = t.left + v.u * (t.right - t.left);
    v.v = t.top + v.v * (t.bottom - t.top);
  }
  OVI_AddQuad(q.v, bitmap);
}

void OV_CALL OV_DrawTriangles(Bitmap* bitmap, const OV_Vertex* vertices, int vertex_count,
                              const unsigned short* indices, int index_count) {
  RendererImplementation* r = core.renderer;
  // The first triangle buffer exists only once OVI_CreateDrawingBuffers has succeeded.
  if (!r || !drawing.triangle_vertices[0]) return;
  // The batch is drawn first so these triangles land after every quad and line already queued.
  // These steps run before the checks below, so a rejected call still flushes the batch and binds
  // the bitmap.
  OVI_FlushBatch();
  OVI_ApplyDrawingState();
  OVI_SetPrimitiveMode(PRIMITIVE_TRIANGLES);
  OVI_BindBitmap(0, bitmap);
  if (vertex_count > TRIANGLES_MAX_VERTICES) {
    OV_Report(LOG_WARNING,
              "Too many vertices (%d) for DrawTriangles call. Draw using vertex and index buffers instead. Maximum is "
              "%d. Not drawing anything for this call.",
              vertex_count, TRIANGLES_MAX_VERTICES);
    return;
  }
  if (index_count > TRIANGLES_MAX_INDICES) {
    OV_Report(LOG_WARNING,
              "Too many indices (%d) for DrawTriangles call. Draw using vertex and index buffers instead. Maximum is "
              "%d. Not drawing anything for this call.",
              index_count, TRIANGLES_MAX_INDICES);
    return;
  }
  // Fewer than 3 indices make no whole triangle.
  if (!vertices || !indices || vertex_count <= 0 || index_count < 3) return;
  // An index past the vertices would make the renderer read memory it was not given.
  for (int i = 0; i < index_count; ++i) {
    if (indices[i] >= vertex_count) {
      OV_Report(LOG_WARNING, "DrawTriangles: index %d (%d) is past the %d vertices. Not drawing anything for this call.",
                i, indices[i], vertex_count);
      return;
    }
  }
  // Two buffer pairs alternate: each call fills one pair and flips triangle_pair, so two calls in
  // a row never lock the buffers the previous draw used.
  int pair = drawing.triangle_pair;
  RenderVertexBuffer* vb = drawing.triangle_vertices[pair];
  RenderIndexBuffer* ib = drawing.triangle_indices[pair];
  void* index_data = r->LockIndexBuffer(ib);
  if (index_data) memcpy(index_data, indices, static_cast<size_t>(index_count) * sizeof(unsigned short));
  // Each buffer is unlocked even when its lock failed, and the draw is skipped if either copy did
  // not happen.
  r->UnlockIndexBuffer(ib);
  void* vertex_data = r->LockVertexBuffer(vb);
  if (vertex_data) memcpy(vertex_data, vertices, static_cast<size_t>(vertex_count) * sizeof(OV_Vertex));
  r->UnlockVertexBuffer(vb);
  if (!index_data || !vertex_data) return;
  OVI_SyncShader();
  // Only whole triangles are drawn: 7 indices give 2 triangles and the seventh index goes unused.
  r->DrawIndexedTriangles(vb, vertex_count, ib, index_count / 3);
  drawing.transforms_dirty = false;
  drawing.triangle_pair = pair ^ 1;
  OVI_FlushBatch();
}

void OV_CALL OV_SetBitmapRegion(Bitmap* bitmap, int x, int y, int width, int height) {
  if (!bitmap || !core.renderer) return;
  // Quads already batched are drawn before the renderer changes the bitmap's region.
  OVI_FlushBatch();
  core.renderer->SetBitmapRegion(bitmap, x, y, width, height);
}

void OVI_DrawFormatQuad(int format, const void* vertices) {
  RendererImplementation* r = core.renderer;
  if (!vertices || !r) return;
  // Format 7 is the format the batch buffers are created with, so these vertices join the batch
  // without a bitmap like any other quad.
  if (format == 7) {
    OVI_AddQuad(static_cast<const OV_Vertex*>(vertices), nullptr);
    return;
  }
  int index = SingleQuadIndex(format);
  if (index < 0) {
    OV_Report(LOG_WARNING, "DrawQuad: vertex format %d has no quad buffer (formats 7, 15, 47 and 111 do).", format);
    return;
  }
  RenderVertexBuffer* buffer = drawing.single_quads[index];
  if (!buffer) return;
  OVI_FlushBatch();
  OVI_ApplyDrawingState();
  OVI_SetPrimitiveMode(PRIMITIVE_TRIANGLES);
  void* data = r->LockVertexBuffer(buffer);
  // Only 4 vertices of that format's stride are copied into a buffer sized for BATCH_VERTICES.
  if (data) memcpy(data, vertices, static_cast<size_t>(4 * OVI_VertexStride(format)));
  r->UnlockVertexBuffer(buffer);
  if (!data) return;
  OVI_SyncShader();
  // The first 6 entries of the shared quad index buffer, 0-1-2 and 1-3-2, draw the 4 vertices as 2
  // triangles.
  r->DrawIndexedTriangles(buffer, 4, drawing.quad_indices, 2);
  drawing.transforms_dirty = false;
}
