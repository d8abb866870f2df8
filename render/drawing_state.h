// The engine-side drawing state: blend mode, texture filters and addressing per stage, bound
// textures and shader, the render-state store, and the quad batch through which 2D drawing
// reaches the renderer. Main thread only.
#pragma once

#include "orvel/orvel.h"
#include "render/bitmap.h"

struct RenderVertexBuffer;
struct RenderIndexBuffer;

enum {
  BLEND_ALPHA = OV_BLEND_ALPHA,        // add: source alpha, one minus source alpha
  BLEND_ADD = OV_BLEND_ADD,          // add: source alpha, one
  BLEND_OPAQUE = OV_BLEND_OPAQUE,       // blending off
  BLEND_SUBTRACT = OV_BLEND_SUBTRACT,     // reverse subtract: source alpha, one
  BLEND_MULTIPLY = OV_BLEND_MULTIPLY,     // add: destination colour, zero
  BLEND_MULTIPLY_2X = OV_BLEND_MULTIPLY_2X,  // add: destination colour, source colour
  BLEND_LIGHTEN = OV_BLEND_LIGHTEN,      // add: destination colour, one
};
enum { FILTER_POINT = OV_FILTER_POINT, FILTER_LINEAR = OV_FILTER_LINEAR, FILTER_ANISOTROPIC = OV_FILTER_ANISOTROPIC };
enum { ADDRESS_CLAMP = OV_ADDRESS_CLAMP, ADDRESS_WRAP = OV_ADDRESS_WRAP, ADDRESS_MIRROR = OV_ADDRESS_MIRROR };
enum { PRIMITIVE_LINES = 0, PRIMITIVE_TRIANGLES = 1 };
enum {
  RENDER_STATE_DEPTH_TEST = OV_RENDER_STATE_DEPTH_TEST,
  RENDER_STATE_DEPTH_FUNCTION = OV_RENDER_STATE_DEPTH_FUNCTION,
  RENDER_STATE_DEPTH_WRITE = OV_RENDER_STATE_DEPTH_WRITE,
  RENDER_STATE_COLOR_WRITE = OV_RENDER_STATE_COLOR_WRITE,
  RENDER_STATE_CULL_MODE = OV_RENDER_STATE_CULL_MODE,
  RENDER_STATE_COUNT = 32,
};
enum {
  TEXTURE_STAGES = OV_TEXTURE_STAGES,
  BATCH_BUFFER_COUNT = 16,
  BATCH_VERTICES = 384,  // 96 quads per draw call
  BATCH_QUAD_INDICES = 576,
  TRIANGLES_MAX_VERTICES = OV_MAX_TRIANGLE_VERTICES,
  TRIANGLES_MAX_INDICES = OV_MAX_TRIANGLE_INDICES,
  SINGLE_QUAD_FORMATS = 3,  // formats 15, 47 and 111
};

struct StageSettings {
  int filter[3];      // min, mag, mip
  int addressing[3];  // u, v, w
};

struct DrawingState {
  int primitive_mode;
  int blend_mode, applied_blend_mode;
  StageSettings desired[TEXTURE_STAGES], applied[TEXTURE_STAGES];
  bool state_applied;
  bool stage_known[TEXTURE_STAGES];  // false: the renderer's binding is not known
  void* stage_texture[TEXTURE_STAGES];
  Shader* shader;           // the program's current shader, null for the built-in one
  Shader* renderer_shader;  // the last shader handed to the renderer
  bool renderer_shader_known;
  bool transforms_dirty;  // the renderer reads the stacks again before its next draw

  RenderVertexBuffer* batch[BATCH_BUFFER_COUNT];
  int batch_index;
  OV_Vertex* batch_data;  // the locked current batch buffer, null when none is locked
  int batch_count;
  RenderIndexBuffer* quad_indices;
  RenderIndexBuffer* line_indices;
  RenderVertexBuffer* triangle_vertices[2];
  RenderIndexBuffer* triangle_indices[2];
  int triangle_pair;
  RenderVertexBuffer* single_quads[SINGLE_QUAD_FORMATS];

  bool state_set[RENDER_STATE_COUNT];
  bool state_bool[RENDER_STATE_COUNT];
  int state_int[RENDER_STATE_COUNT];
  float state_float[RENDER_STATE_COUNT];

  int dynamic_locks, static_locks;  // buffer locks of the buffers sub-table this frame
};

extern DrawingState drawing;

// Renderer initialisation and shutdown: the batch, triangle and single-quad buffers.
bool OVI_CreateDrawingBuffers();
void OVI_ReleaseDrawingBuffers();
// Both copies of every stage setting forgotten, filters point, addressing wrap, blend mode 1.
void OVI_ResetDrawingState();

// Each eye pass: the screen target, render states that reach the renderer again, a locked
// batch buffer. The end of the frame flushes and unlocks.
void OVI_BeginEyeDrawing();
void OVI_EndFrameDrawing();

void OVI_FlushBatch();
void OVI_ApplyDrawingState();
void OVI_SetPrimitiveMode(int mode);
// Hands the current shader to the renderer when it changed, then refreshes its constants that
// follow the transform stacks. Called before every draw.
void OVI_SyncShader();
// Makes a shader current (null: the renderer's own drawing): the batch drawn so far is flushed
// with the old one and the new one handed to the renderer at once.
void OVI_SelectShader(Shader* shader);
// The shader system's step before a draw with a shader (it lives above this folder).
void OVI_SetShaderConstantsHook(void (*apply)(Shader* shader));
// Texture filter (0 leaves one alone) and addressing of one stage, applied before the next draw.
void OVI_SetStageTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter);
void OVI_SetStageTextureAddressing(int stage, int u, int v, int w);
// Binds a bitmap's texture to a stage. A null bitmap on stage 0 binds the current shader's first
// texture once that shader is the renderer's, so untextured quads keep what the shader samples.
void OVI_BindBitmap(int stage, Bitmap* bitmap);
// A texture that is about to be freed is no longer bound to any stage.
void OVI_UnbindTexture(void* texture);
void OVI_AddQuad(const OV_Vertex* quad, Bitmap* bitmap);
// Adding a quad in two steps, the vertices written straight into the batch buffer:
// OVI_BeginQuad does what adding a quad does before the copy (the drawing state applied, triangle
// mode, the bitmap bound) and returns where the 4 vertices go, or null when no batch buffer is
// locked; the caller writes all 4 (the buffer may be write-only memory: never read it) and then
// calls OVI_CommitQuad, which counts them and flushes a full batch. Nothing else may draw between
// the two. The bitmap is a drawable one or null. When the state is already applied and the
// bitmap bound (the usual case: sprites and glyphs of one texture in a row), the first step is a
// few comparisons.
OV_Vertex* OVI_PrepareQuad(Bitmap* bitmap);  // the full first step
inline OV_Vertex* OVI_BeginQuad(Bitmap* bitmap) {
  if (bitmap && drawing.batch_data && drawing.state_applied && drawing.primitive_mode == PRIMITIVE_TRIANGLES &&
      drawing.stage_known[0] && drawing.stage_texture[0] == bitmap->hardware.texture)
    return drawing.batch_data + drawing.batch_count;
  return OVI_PrepareQuad(bitmap);
}
inline void OVI_CommitQuad() {
  drawing.batch_count += 4;
  if (drawing.batch_count >= BATCH_VERTICES) OVI_FlushBatch();
}
void OVI_AddLine(const OV_Vertex* two);

void OV_CALL OV_SetBlendMode(int mode);
int OV_CALL OV_GetBlendMode(void);
void OV_CALL OV_SetTextureFilter(int filter);
int OV_CALL OV_GetTextureFilter(void);
void OV_CALL OV_Clear(float red, float green, float blue);
void OV_CALL OV_ClearDepth(float depth);
void OV_CALL OV_SetRenderStateb(int id, ov_bool value);
ov_bool OV_CALL OV_GetRenderStateb(int id);
void OV_CALL OV_SetRenderStatef(int id, float value);
float OV_CALL OV_GetRenderStatef(int id);
void OV_CALL OV_SetRenderStatei(int id, int value);
int OV_CALL OV_GetRenderStatei(int id);
