/*
 * Wraps the renderer's vertex and index buffers in program-facing records and hands them, with
 * indexed and quad drawing, to the program through the buffer_services table. Creation asks
 * core.renderer for the inner buffer first, then allocates the zeroed outer record, and copies any
 * initial data through a lock and unlock pair; freeing unlocks before releasing. The lock flag and
 * data pointer live on the outer record, so a buffer must be unlocked before it can be locked
 * again. Indexed drawing flushes the 2D batch and syncs drawing state, primitive mode and shader
 * before passing triangles to the renderer.
 */
#include "render/buffers.h"

#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "render/draw_2d.h"
#include "render/drawing_state.h"
#include "render/renderer.h"

namespace {

// The outer record keeps the renderer's buffer as an untyped pointer; these two casts recover its
// type.
RenderVertexBuffer* RendererVertices(VertexBuffer* buffer) {
  return static_cast<RenderVertexBuffer*>(buffer->renderer_buffer);
}
RenderIndexBuffer* RendererIndices(IndexBuffer* buffer) { return static_cast<RenderIndexBuffer*>(buffer->renderer_buffer); }

// Tallies lock requests in the shared drawing state, dynamic buffers under dynamic_locks and the
// rest under static_locks; it runs after every request that reached the renderer, whether or not
// data came back.
void CountLock(bool dynamic) { ++(dynamic ? drawing.dynamic_locks : drawing.static_locks); }

// A buffer that is already locked is refused with 0, so callers must unlock first; locked ends up
// true only when the renderer returned a data pointer.
ov_bool OV_CALL LockVertexBuffer(VertexBuffer* buffer) {
  if (!buffer || !core.renderer || buffer->locked) return 0;
  buffer->data = core.renderer->LockVertexBuffer(RendererVertices(buffer));
  buffer->locked = buffer->data != nullptr;
  CountLock(buffer->dynamic);
  return buffer->locked;
}

// Does nothing when the buffer is not locked, so a free after an explicit unlock does not unlock
// twice; data is cleared so no stale pointer stays on the record.
void OV_CALL UnlockVertexBuffer(VertexBuffer* buffer) {
  if (!buffer || !core.renderer || !buffer->locked) return;
  core.renderer->UnlockVertexBuffer(RendererVertices(buffer));
  buffer->locked = 0;
  buffer->data = nullptr;
}

ov_bool OV_CALL LockIndexBuffer(IndexBuffer* buffer) {
  if (!buffer || !core.renderer || buffer->locked) return 0;
  buffer->data = static_cast<unsigned short*>(core.renderer->LockIndexBuffer(RendererIndices(buffer)));
  buffer->locked = buffer->data != nullptr;
  CountLock(buffer->dynamic);
  return buffer->locked;
}

void OV_CALL UnlockIndexBuffer(IndexBuffer* buffer) {
  if (!buffer || !core.renderer || !buffer->locked) return;
  core.renderer->UnlockIndexBuffer(RendererIndices(buffer));
  buffer->locked = 0;
  buffer->data = nullptr;
}

// Returns null without a renderer, for a count of zero or less, or when either allocation fails; a
// failed outer allocation releases the inner buffer first.
VertexBuffer* OV_CALL CreateVertexBuffer(int format, const void* data, int count, ov_bool dynamic) {
  if (!core.renderer || count <= 0) return nullptr;
  RenderVertexBuffer* inner = core.renderer->CreateVertexBuffer(format, count, dynamic != 0);
  if (!inner) return nullptr;
  VertexBuffer* buffer = static_cast<VertexBuffer*>(calloc(1, sizeof(VertexBuffer)));
  if (!buffer) {
    core.renderer->ReleaseVertexBuffer(inner);
    return nullptr;
  }
  buffer->count = count;
  buffer->format = format;
  buffer->dynamic = dynamic != 0;
  buffer->renderer_buffer = inner;
  if (data && LockVertexBuffer(buffer)) {
    // The copy is count times the format's stride: 4 vertices of a 24-byte format copy 96 bytes.
    // If the lock fails the buffer is still returned, its contents unwritten.
    memcpy(buffer->data, data, static_cast<size_t>(count) * OVI_VertexStride(format));
    UnlockVertexBuffer(buffer);
  }
  return buffer;
}

void OV_CALL FreeVertexBuffer(VertexBuffer* buffer) {
  if (!buffer) return;
  UnlockVertexBuffer(buffer);
  if (core.renderer) core.renderer->ReleaseVertexBuffer(RendererVertices(buffer));
  free(buffer);
}

// Same steps as CreateVertexBuffer, for 16-bit indices: 6 indices copy 12 bytes.
IndexBuffer* OV_CALL CreateIndexBuffer(const unsigned short* data, int count, ov_bool dynamic) {
  if (!core.renderer || count <= 0) return nullptr;
  RenderIndexBuffer* inner = core.renderer->CreateIndexBuffer(count, dynamic != 0);
  if (!inner) return nullptr;
  IndexBuffer* buffer = static_cast<IndexBuffer*>(calloc(1, sizeof(IndexBuffer)));
  if (!buffer) {
    core.renderer->ReleaseIndexBuffer(inner);
    return nullptr;
  }
  buffer->count = count;
  buffer->dynamic = dynamic != 0;
  buffer->renderer_buffer = inner;
  if (data && LockIndexBuffer(buffer)) {
    memcpy(buffer->data, data, static_cast<size_t>(count) * sizeof(unsigned short));
    UnlockIndexBuffer(buffer);
  }
  return buffer;
}

void OV_CALL FreeIndexBuffer(IndexBuffer* buffer) {
  if (!buffer) return;
  UnlockIndexBuffer(buffer);
  if (core.renderer) core.renderer->ReleaseIndexBuffer(RendererIndices(buffer));
  free(buffer);
}

// index_count must lie in 0..indices->count, or the call warns and draws nothing. Batched 2D quads
// are flushed first so they land before this draw.
void OV_CALL DrawIndexedCount(VertexBuffer* vertices, IndexBuffer* indices, int index_count) {
  if (!vertices || !indices || !core.renderer) return;
  if (index_count < 0 || index_count > indices->count) {
    OV_Report(LOG_WARNING, "DrawIndexed: index count %d is outside the buffer's %d indices. Not drawing.", index_count,
              indices->count);
    return;
  }
  OVI_FlushBatch();
  OVI_ApplyDrawingState();
  OVI_SetPrimitiveMode(PRIMITIVE_TRIANGLES);
  OVI_SyncShader();
  // Triangles are index_count / 3, truncated: 7 indices draw 2 triangles, and 0 to 2 draw none.
  core.renderer->DrawIndexedTriangles(RendererVertices(vertices), vertices->count, RendererIndices(indices),
                                      index_count / 3);
  // Cleared after the draw, so the next draw does not treat the transforms as changed.
  drawing.transforms_dirty = false;
}

// Draws every index the buffer holds; a null index buffer draws nothing.
void OV_CALL DrawIndexed(VertexBuffer* vertices, IndexBuffer* indices) {
  if (indices) DrawIndexedCount(vertices, indices, indices->count);
}

void OV_CALL DrawQuad(int format, const void* vertices) { OVI_DrawFormatQuad(format, vertices); }

}  // namespace

// Filled by position, so the entries must stay in the field order of BufferServices.
const BufferServices buffer_services = {
    DrawQuad,         CreateVertexBuffer, FreeVertexBuffer, LockVertexBuffer, UnlockVertexBuffer, CreateIndexBuffer,
    FreeIndexBuffer,  LockIndexBuffer,    UnlockIndexBuffer, DrawIndexed,     DrawIndexedCount,
};
