// Base behaviours of the renderer interface: memory vertex and index buffers, bitmap regions, and
// no picture of the frame.
#include "render/renderer.h"

#include <stdlib.h>
#include <string.h>

#include "base/log.h"
#include "render/bitmap.h"

// Any format value not listed, including 0 or a negative one, falls to 24 bytes. The buffer code
// below multiplies by this for both allocation and upload.
int OVI_VertexStride(int format) {
  switch (format) {
    case 15: return 36;
    case 47: return 48;
    case 111: return 60;
    case 399: return 56;
    case 495: return 80;
    default: return 24;
  }
}

namespace {
// This stays null until the shader system calls OVI_SetDefaultShaderBuilder. Until then,
// CreateDefaultShader hands back null.
DefaultShaderBuilder default_shader_builder = nullptr;
}  // namespace

void OVI_SetDefaultShaderBuilder(DefaultShaderBuilder build) { default_shader_builder = build; }

RendererImplementation::~RendererImplementation() = default;

Shader* RendererImplementation::CreateDefaultShader() {
  return default_shader_builder ? default_shader_builder(this) : nullptr;
}

// The dynamic flag is ignored, and every buffer is zeroed heap memory. The data block holds count
// + 1 vertices, so a count of 0 still allocates one stride. For example, format 15 with count 10
// gives 11 × 36 = 396 bytes.
RenderVertexBuffer* RendererImplementation::CreateVertexBuffer(int format, int count, bool) {
  if (count < 0) return nullptr;
  RenderVertexBuffer* buffer = static_cast<RenderVertexBuffer*>(calloc(1, sizeof(RenderVertexBuffer)));
  if (!buffer) return nullptr;
  buffer->format = format;
  buffer->count = count;
  buffer->one = 1;
  buffer->data = calloc(static_cast<size_t>(count) + 1, static_cast<size_t>(OVI_VertexStride(format)));
  if (!buffer->data) {
    free(buffer);
    return nullptr;
  }
  return buffer;
}

void RendererImplementation::ReleaseVertexBuffer(RenderVertexBuffer* buffer) {
  if (!buffer) return;
  free(buffer->data);
  free(buffer);
}

// Locking only sets the flag and returns the buffer's own storage, so writes through the pointer
// go straight into the data later uploads and draws see.
void* RendererImplementation::LockVertexBuffer(RenderVertexBuffer* buffer) {
  buffer->locked = true;
  return buffer->data;
}

void RendererImplementation::UnlockVertexBuffer(RenderVertexBuffer* buffer) { buffer->locked = false; }

// The copy goes through the virtual lock and unlock, so a renderer that overrides them gets its
// own storage filled. A null source or a null lock result leaves the contents unchanged, and
// exactly count × stride bytes are copied.
void RendererImplementation::UploadVertexBuffer(RenderVertexBuffer* buffer, const void* data) {
  void* target = LockVertexBuffer(buffer);
  if (target && data) memcpy(target, data, static_cast<size_t>(buffer->count) * OVI_VertexStride(buffer->format));
  UnlockVertexBuffer(buffer);
}

RenderIndexBuffer* RendererImplementation::CreateIndexBuffer(int count, bool) {
  if (count < 0) return nullptr;
  RenderIndexBuffer* buffer = static_cast<RenderIndexBuffer*>(calloc(1, sizeof(RenderIndexBuffer)));
  if (!buffer) return nullptr;
  buffer->count = count;
  // As with vertices, one extra 16-bit index is allocated, so a zero count still gets storage.
  buffer->data = static_cast<unsigned short*>(calloc(static_cast<size_t>(count) + 1, sizeof(unsigned short)));
  if (!buffer->data) {
    free(buffer);
    return nullptr;
  }
  return buffer;
}

void RendererImplementation::ReleaseIndexBuffer(RenderIndexBuffer* buffer) {
  if (!buffer) return;
  free(buffer->data);
  free(buffer);
}

void* RendererImplementation::LockIndexBuffer(RenderIndexBuffer* buffer) {
  buffer->locked = true;
  return buffer->data;
}

void RendererImplementation::UnlockIndexBuffer(RenderIndexBuffer* buffer) { buffer->locked = false; }

void RendererImplementation::UploadIndexBuffer(RenderIndexBuffer* buffer, const void* data) {
  void* target = LockIndexBuffer(buffer);
  if (target && data) memcpy(target, data, static_cast<size_t>(buffer->count) * sizeof(unsigned short));
  UnlockIndexBuffer(buffer);
}

// Converts a pixel rectangle into texture coordinates from 0 to 1 of the texture's size. For a 256
// × 128 texture, x 64, y 32, width 64, height 32 gives left 0.25, top 0.25, right 0.5 and bottom
// 0.5. A bitmap without a texture size yet keeps its old region.
void RendererImplementation::SetBitmapRegion(Bitmap* bitmap, int x, int y, int width, int height) {
  BitmapHardware& h = bitmap->hardware;
  if (h.texture_width <= 0 || h.texture_height <= 0) return;
  float tw = static_cast<float>(h.texture_width), th = static_cast<float>(h.texture_height);
  h.left = x / tw;
  h.top = y / th;
  h.right = (x + width) / tw;
  h.bottom = (y + height) / th;
}

// The outputs are cleared before the failure is logged, so a caller that ignores the false result
// still sees a null pointer and zero sizes.
bool RendererImplementation::ReadFrame(unsigned char** pixels, int* width, int* height) {
  *pixels = nullptr;
  *width = *height = 0;
  OV_LogLevel(LOG_ERROR, "ReadFrame: the '%s' renderer keeps no picture of its frames.", GetName());
  return false;
}
