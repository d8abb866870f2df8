/*
 * Keeps the engine's copy of the renderer state in the global drawing record, along with the
 * vertex batch that 2D drawing fills. Setters only record a wanted value and clear state_applied;
 * OVI_ApplyDrawingState then sends just the differences before the next draw. Anything that
 * changes how queued vertices would draw (shader, texture, primitive mode, blend, render states,
 * clears) flushes the batch first. Quads and lines are written into a locked batch buffer;
 * OVI_FlushBatch unlocks it, draws it, moves on to the next of BATCH_BUFFER_COUNT buffers and
 * locks that one. The expected order is OVI_CreateDrawingBuffers once, then OVI_BeginEyeDrawing
 * for each pass, the draws, and OVI_EndFrameDrawing.
 */
#include "render/drawing_state.h"

#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "render/bitmap.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/targets.h"

DrawingState drawing;

namespace {

RendererImplementation* Renderer() { return core.renderer; }

// Set by OVI_SetShaderConstantsHook; while it is null, OVI_SyncShader hands the shader over
// without refreshing its constants.
void (*apply_shader_constants)(Shader* shader) = nullptr;

// Slot order for drawing.single_quads; the format lookup in OVI_DrawFormatQuad must follow it.
const int single_quad_formats[SINGLE_QUAD_FORMATS] = {15, 47, 111};

// Helpers for the three-entry filter and addressing settings; a triple with any zero entry counts
// as incomplete and is never sent to the renderer.
bool SameTriple(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool Complete(const int* triple) { return triple[0] && triple[1] && triple[2]; }

// Does nothing while a buffer is already locked, so calling it twice keeps the vertices written so
// far; a fresh lock starts the count at zero.
void LockBatch() {
  if (drawing.batch_data || !drawing.batch[drawing.batch_index]) return;
  drawing.batch_data = static_cast<OV_Vertex*>(Renderer()->LockVertexBuffer(drawing.batch[drawing.batch_index]));
  drawing.batch_count = 0;
}

// Accepts ids 0 to RENDER_STATE_COUNT - 1, the bounds of the state arrays, and warns otherwise.
bool ValidStateId(int id, const char* operation) {
  if (id >= 0 && id < RENDER_STATE_COUNT) return true;
  OV_Report(LOG_WARNING, "%s: render state id %d is outside 0..%d.", operation, id, RENDER_STATE_COUNT - 1);
  return false;
}

}  // namespace

bool OVI_CreateDrawingBuffers() {
  RendererImplementation* r = Renderer();
  if (!r) return false;
  // Releasing first lets this run again without leaking the buffers from an earlier call.
  OVI_ReleaseDrawingBuffers();
  bool ok = true;
  // Every buffer is attempted and ok only records whether all of them succeeded; a single failure
  // releases the whole set below.
  for (RenderVertexBuffer*& buffer : drawing.batch) ok &= (buffer = r->CreateVertexBuffer(7, BATCH_VERTICES, true)) != nullptr;
  ok &= (drawing.quad_indices = r->CreateIndexBuffer(BATCH_QUAD_INDICES, false)) != nullptr;
  ok &= (drawing.line_indices = r->CreateIndexBuffer(BATCH_VERTICES, false)) != nullptr;
  for (int pair = 0; pair < 2; ++pair) {
    ok &= (drawing.triangle_indices[pair] = r->CreateIndexBuffer(TRIANGLES_MAX_INDICES, true)) != nullptr;
    ok &= (drawing.triangle_vertices[pair] = r->CreateVertexBuffer(7, TRIANGLES_MAX_VERTICES, true)) != nullptr;
  }
  for (int i = 0; i < SINGLE_QUAD_FORMATS; ++i)
    ok &= (drawing.single_quads[i] = r->CreateVertexBuffer(single_quad_formats[i], BATCH_VERTICES, true)) != nullptr;
  if (!ok) {
    OV_LogLevel(LOG_ERROR, "Renderer: unable to create the drawing buffers.");
    OVI_ReleaseDrawingBuffers();
    return false;
  }
  unsigned short quads[BATCH_QUAD_INDICES], lines[BATCH_VERTICES];
  // Quad q uses vertices 4q to 4q+3 as triangles 4q, 4q+1, 4q+2 and 4q+1, 4q+3, 4q+2, so quad 1
  // gives 4, 5, 6, 5, 7, 6. 576 indices cover 96 quads, the 384 vertices a full batch holds.
  for (int q = 0; q < BATCH_QUAD_INDICES / 6; ++q) {
    unsigned short b = static_cast<unsigned short>(4 * q);
    const unsigned short quad[6] = {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                                    static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 3),
                                    static_cast<unsigned short>(b + 2)};
    memcpy(quads + 6 * q, quad, sizeof quad);
  }
  // Line indices are the identity, so vertex pairs 0-1, 2-3 and so on each draw one line.
  for (int i = 0; i < BATCH_VERTICES; ++i) lines[i] = static_cast<unsigned short>(i);
  r->UploadIndexBuffer(drawing.quad_indices, quads);
  r->UploadIndexBuffer(drawing.line_indices, lines);
  drawing.batch_index = 0;
  // The first batch buffer is locked so drawing can start; without a locked buffer every quad and
  // line is dropped.
  LockBatch();
  return true;
}

void OVI_ReleaseDrawingBuffers() {
  RendererImplementation* r = Renderer();
  if (!r) return;
  auto release_vertices = [r](RenderVertexBuffer*& buffer) {
    if (!buffer) return;
    // A buffer that is still locked gets unlocked before it is released.
    if (buffer->locked) r->UnlockVertexBuffer(buffer);
    r->ReleaseVertexBuffer(buffer);
    buffer = nullptr;
  };
  auto release_indices = [r](RenderIndexBuffer*& buffer) {
    if (!buffer) return;
    if (buffer->locked) r->UnlockIndexBuffer(buffer);
    r->ReleaseIndexBuffer(buffer);
    buffer = nullptr;
  };
  for (RenderVertexBuffer*& buffer : drawing.batch) release_vertices(buffer);
  release_indices(drawing.quad_indices);
  release_indices(drawing.line_indices);
  for (int pair = 0; pair < 2; ++pair) {
    release_indices(drawing.triangle_indices[pair]);
    release_vertices(drawing.triangle_vertices[pair]);
  }
  for (RenderVertexBuffer*& buffer : drawing.single_quads) release_vertices(buffer);
  // The batch pointer pointed into a released buffer, so it is cleared and quads are dropped until
  // the buffers are created again.
  drawing.batch_data = nullptr;
  drawing.batch_count = 0;
}

void OVI_ResetDrawingState() {
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    drawing.desired[stage] = StageSettings{{FILTER_POINT, FILTER_POINT, FILTER_POINT}, {ADDRESS_WRAP, ADDRESS_WRAP, ADDRESS_WRAP}};
    // The applied copies are zeroed so they differ from the desired settings, which makes the next
    // OVI_ApplyDrawingState send every stage.
    drawing.applied[stage] = StageSettings{};
    drawing.stage_known[stage] = false;
    drawing.stage_texture[stage] = nullptr;
  }
  drawing.blend_mode = BLEND_ALPHA;
  drawing.applied_blend_mode = 0;
  drawing.state_applied = false;
  drawing.renderer_shader_known = false;
  drawing.primitive_mode = PRIMITIVE_TRIANGLES;
  drawing.transforms_dirty = true;
}

void OVI_BeginEyeDrawing() {
  OVI_ResetRenderTargets();
  // Clearing state_applied makes the next draw compare every setting against the applied copies
  // again.
  drawing.state_applied = false;
  drawing.transforms_dirty = true;
  // The renderer's eye selection dropped its shader: the next draw hands the current one again.
  drawing.renderer_shader_known = false;
  // With state_set cleared, the next OV_SetRenderState call for any id reaches the renderer even
  // when it repeats the stored value.
  memset(drawing.state_set, 0, sizeof drawing.state_set);
  drawing.dynamic_locks = drawing.static_locks = 0;
  if (Renderer()) LockBatch();
}

void OVI_EndFrameDrawing() {
  // Whatever buffer is locked after the flush is unlocked here, so no buffer stays locked past the
  // frame.
  OVI_FlushBatch();
  RenderVertexBuffer* buffer = drawing.batch[drawing.batch_index];
  if (drawing.batch_data && buffer && Renderer()) Renderer()->UnlockVertexBuffer(buffer);
  drawing.batch_data = nullptr;
  drawing.batch_count = 0;
}

void OVI_SelectShader(Shader* shader) {
  // Selecting the current shader again costs nothing and keeps the batch.
  if (shader == drawing.shader) return;
  // Queued vertices are drawn with the old shader before the switch.
  OVI_FlushBatch();
  drawing.shader = shader;
  // Before the renderer is ready the choice is only recorded; OVI_SyncShader hands it over at the
  // next draw, because renderer_shader no longer matches.
  if (!Renderer() || !core.renderer_ready) return;
  Renderer()->SetShader(shader);
  drawing.renderer_shader = shader;
  drawing.renderer_shader_known = true;
}

void OVI_SetShaderConstantsHook(void (*apply)(Shader* shader)) { apply_shader_constants = apply; }

void OVI_SyncShader() {
  // Precondition: a renderer exists, which the callers check before calling this.
  if (!drawing.renderer_shader_known || drawing.renderer_shader != drawing.shader) {
    Renderer()->SetShader(drawing.shader);
    drawing.renderer_shader = drawing.shader;
    drawing.renderer_shader_known = true;
  }
  // Constants are refreshed before every draw, even when the shader is unchanged, but only for a
  // program shader and only once a hook is set.
  if (drawing.shader && apply_shader_constants) apply_shader_constants(drawing.shader);
}

void OVI_SetStageTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  int* triple = drawing.desired[stage].filter;
  const int wanted[3] = {min_filter, mag_filter, mip_filter};
  for (int i = 0; i < 3; ++i)
    if (wanted[i] >= FILTER_POINT && wanted[i] <= FILTER_ANISOTROPIC && triple[i] != wanted[i]) {
      triple[i] = wanted[i];
      drawing.state_applied = false;
    }
}

void OVI_SetStageTextureAddressing(int stage, int u, int v, int w) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  int* triple = drawing.desired[stage].addressing;
  const int wanted[3] = {u, v, w};
  for (int i = 0; i < 3; ++i)
    if (wanted[i] >= ADDRESS_CLAMP && wanted[i] <= ADDRESS_MIRROR && triple[i] != wanted[i]) {
      triple[i] = wanted[i];
      drawing.state_applied = false;
    }
}

void OVI_FlushBatch() {
  RendererImplementation* r = Renderer();
  // An empty batch stays locked and nothing is drawn.
  if (drawing.batch_count == 0 || !r) return;
  RenderVertexBuffer* buffer = drawing.batch[drawing.batch_index];
  r->UnlockVertexBuffer(buffer);
  OVI_SyncShader();
  // Each quad is 4 vertices and 2 triangles, so a full batch of 384 vertices draws 192 triangles;
  // in line mode every 2 vertices make a line.
  if (drawing.primitive_mode == PRIMITIVE_TRIANGLES)
    r->DrawIndexedTriangles(buffer, drawing.batch_count, drawing.quad_indices, drawing.batch_count / 2);
  else
    r->DrawIndexedLines(buffer, drawing.line_indices, drawing.batch_count / 2);
  drawing.transforms_dirty = false;
  // Moving on to the next buffer means new vertices never go into the buffer whose draw was just
  // issued; index 15 wraps to 0.
  drawing.batch_index = (drawing.batch_index + 1) % BATCH_BUFFER_COUNT;
  drawing.batch_data = nullptr;
  LockBatch();
}

void OVI_ApplyDrawingState() {
  RendererImplementation* r = Renderer();
  if (drawing.state_applied || !r) return;
  drawing.state_applied = true;
  // Queued vertices are drawn with the old blend and texture settings before anything changes.
  OVI_FlushBatch();
  if (drawing.blend_mode != drawing.applied_blend_mode) {
    r->SetBlendMode(drawing.blend_mode);
    drawing.applied_blend_mode = drawing.blend_mode;
  }
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    const StageSettings& want = drawing.desired[stage];
    StageSettings& have = drawing.applied[stage];
    // A triple is sent only when it differs and has no zero entry; an incomplete one leaves both
    // the renderer's setting and the applied copy as they were.
    if (!SameTriple(want.filter, have.filter) && Complete(want.filter)) {
      r->SetTextureFilter(stage, want.filter[0], want.filter[1], want.filter[2]);
      memcpy(have.filter, want.filter, sizeof have.filter);
    }
    if (!SameTriple(want.addressing, have.addressing) && Complete(want.addressing)) {
      r->SetTextureAddressing(stage, want.addressing[0], want.addressing[1], want.addressing[2]);
      memcpy(have.addressing, want.addressing, sizeof have.addressing);
    }
  }
}

void OVI_SetPrimitiveMode(int mode) {
  // The batch holds one kind of primitive at a time, so a change draws what is queued first.
  if (drawing.primitive_mode == mode) return;
  OVI_FlushBatch();
  drawing.primitive_mode = mode;
}

void OVI_BindBitmap(int stage, Bitmap* bitmap) {
  if (stage < 0 || stage >= TEXTURE_STAGES || !Renderer()) return;
  if (!bitmap && stage == 0 && drawing.shader && drawing.renderer_shader_known && drawing.renderer_shader == drawing.shader)
    bitmap = drawing.shader->texture_bitmaps[0];
  // A bitmap without a texture binds nothing.
  void* texture = OVI_BitmapDrawable(bitmap) ? bitmap->hardware.texture : nullptr;
  // Binding the texture a stage is already known to hold costs nothing and keeps the batch.
  if (drawing.stage_known[stage] && drawing.stage_texture[stage] == texture) return;
  OVI_FlushBatch();
  Renderer()->SetTexture(stage, texture);
  drawing.stage_known[stage] = true;
  drawing.stage_texture[stage] = texture;
}

void OVI_UnbindTexture(void* texture) {
  if (!texture) return;
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    // stage_known stays true, so a later bind of no texture is skipped, while a bind of any other
    // texture goes through.
    if (drawing.stage_texture[stage] != texture) continue;
    OVI_FlushBatch();
    if (Renderer()) Renderer()->SetTexture(stage, nullptr);
    drawing.stage_texture[stage] = nullptr;
  }
}

OV_Vertex* OVI_PrepareQuad(Bitmap* bitmap) {
  if (!drawing.batch_data) return nullptr;
  OVI_ApplyDrawingState();
  OVI_SetPrimitiveMode(PRIMITIVE_TRIANGLES);
  OVI_BindBitmap(0, bitmap);
  // The steps above may flush, which locks the next buffer and resets batch_count, so the write
  // position is taken only now.
  return drawing.batch_data ? drawing.batch_data + drawing.batch_count : nullptr;
}

void OVI_AddQuad(const OV_Vertex* quad, Bitmap* bitmap) {
  OV_Vertex* to = OVI_PrepareQuad(bitmap);
  if (!to) return;
  memcpy(to, quad, 4 * sizeof(OV_Vertex));
  OVI_CommitQuad();
}

void OVI_AddLine(const OV_Vertex* two) {
  if (!drawing.batch_data) return;
  OVI_ApplyDrawingState();
  OVI_SetPrimitiveMode(PRIMITIVE_LINES);
  OVI_BindBitmap(0, nullptr);
  // Checked again because the steps above may have flushed and failed to lock the next buffer.
  if (!drawing.batch_data) return;
  memcpy(drawing.batch_data + drawing.batch_count, two, 2 * sizeof(OV_Vertex));
  drawing.batch_count += 2;
  // Lines use 2 vertices each, so a batch flushes after 192 lines.
  if (drawing.batch_count >= BATCH_VERTICES) OVI_FlushBatch();
}

void OV_CALL OV_SetBlendMode(int mode) {
  // The renderer sees an accepted mode only at the next OVI_ApplyDrawingState.
  if (mode < BLEND_ALPHA || mode > BLEND_LIGHTEN) {
    OV_Report(LOG_WARNING, "OV_SetBlendMode: unknown blend mode %d; the blend mode stays %d.", mode, drawing.blend_mode);
    return;
  }
  if (mode == drawing.blend_mode) return;
  drawing.blend_mode = mode;
  drawing.state_applied = false;
}

int OV_CALL OV_GetBlendMode(void) { return drawing.blend_mode; }

void OV_CALL OV_SetTextureFilter(int filter) {
  // Sets min, mag and mip of stage 0 to one value; a filter of 0 is accepted here but, being
  // incomplete, is never sent by OVI_ApplyDrawingState.
  if (filter < 0 || filter > FILTER_ANISOTROPIC) {
    OV_Report(LOG_WARNING, "OV_SetTextureFilter: unknown texture filter %d.", filter);
    return;
  }
  int* triple = drawing.desired[0].filter;
  if (triple[0] == filter && triple[1] == filter && triple[2] == filter) return;
  triple[0] = triple[1] = triple[2] = filter;
  drawing.state_applied = false;
}

// Reports the mag entry, which OVI_SetStageTextureFilter can set apart from the other two.
int OV_CALL OV_GetTextureFilter(void) { return drawing.desired[0].filter[1]; }

void OV_CALL OV_Clear(float red, float green, float blue) {
  if (!core.renderer || !core.renderer_ready) return;
  // Queued vertices are drawn before the clear.
  OVI_FlushBatch();
  core.renderer->Clear(red, green, blue);
}

void OV_CALL OV_ClearDepth(float depth) {
  // The clear runs only while depth write is stored as on; otherwise nothing happens, and
  // developer mode warns.
  if (drawing.state_bool[RENDER_STATE_DEPTH_WRITE]) {
    if (!core.renderer) return;
    OVI_FlushBatch();
    core.renderer->ClearDepth(depth);
  } else if (core.developer_mode) {
    OV_Report(LOG_WARNING,
              "OV_ClearDepth: Depth writes not enabled - calling ClearDepth has no effect. Set depth write enabled "
              "before calling.");
  }
}

void OV_CALL OV_SetRenderStateb(int id, ov_bool value) {
  if (!ValidStateId(id, "SetRenderStateb")) return;
  bool on = value != 0;
  // state_set makes the first call for an id always reach the renderer; later calls with the
  // stored value do nothing.
  if (drawing.state_set[id] && drawing.state_bool[id] == on) return;
  OVI_FlushBatch();
  drawing.state_set[id] = true;
  drawing.state_bool[id] = on;
  RendererImplementation* r = Renderer();
  switch (id) {
    case RENDER_STATE_DEPTH_TEST: if (r) r->SetDepthTest(on); break;
    case RENDER_STATE_DEPTH_WRITE: if (r) r->SetDepthWrite(on); break;
    case RENDER_STATE_COLOR_WRITE: if (r) r->SetColorWrite(on); break;
    // Unsupported ids are still stored, so OV_GetRenderStateb reports them, but the renderer gets
    // no call.
    default:
      OV_Report(LOG_WARNING, "SetRenderStateb (%d, %s) state not supported with this method.", id, on ? "true" : "false");
  }
}

// Ids out of range read as false instead of indexing past the arrays.
ov_bool OV_CALL OV_GetRenderStateb(int id) { return id >= 0 && id < RENDER_STATE_COUNT && drawing.state_bool[id]; }

void OV_CALL OV_SetRenderStatef(int id, float value) {
  if (!ValidStateId(id, "SetRenderStatef")) return;
  // Float states are stored and warned about, with no renderer call and no flush.
  if (drawing.state_set[id] && drawing.state_float[id] == value) return;
  drawing.state_set[id] = true;
  drawing.state_float[id] = value;
  OV_Report(LOG_WARNING, "SetRenderStatef (%d, %g) state not supported with this method.", id, value);
}

float OV_CALL OV_GetRenderStatef(int id) { return id >= 0 && id < RENDER_STATE_COUNT ? drawing.state_float[id] : 0.0f; }

void OV_CALL OV_SetRenderStatei(int id, int value) {
  if (!ValidStateId(id, "SetRenderStatei")) return;
  if (drawing.state_set[id] && drawing.state_int[id] == value) return;
  // The flush draws queued vertices under the old depth function or cull mode.
  OVI_FlushBatch();
  drawing.state_set[id] = true;
  drawing.state_int[id] = value;
  RendererImplementation* r = Renderer();
  switch (id) {
    case RENDER_STATE_DEPTH_FUNCTION: if (r) r->SetDepthFunction(value); break;
    case RENDER_STATE_CULL_MODE: if (r) r->SetCullMode(value); break;
    default: OV_Report(LOG_WARNING, "SetRenderStatei (%d, %d) state not supported with this method.", id, value);
  }
}

// Ids out of range read as 0.
int OV_CALL OV_GetRenderStatei(int id) { return id >= 0 && id < RENDER_STATE_COUNT ? drawing.state_int[id] : 0; }
