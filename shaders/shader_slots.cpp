// The shaders sub-table (service-table slot 158). Main thread only, except that getting a shader
// by name takes the "GET_SHADER" mutex for the slot lookup.
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/service_table.h"
#include "base/text.h"
#include "data/data_base.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "shaders/shader_cache.h"

namespace {

ShaderServices shaders;

int OV_CALL MaximumTextureSize(void) { return core.renderer ? core.renderer->GetMaximumTextureSize() : 2048; }

Shader* OV_CALL GetShader(const char* name) { return OVI_GetShader(name); }

int IndexOf(const ShaderConstant* list, int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (list[i].name && strcmp(list[i].name, name) == 0) return i;
  return -1;
}

int OV_CALL GetPixelConstantIndex(Shader* shader, const char* name) {
  return shader ? IndexOf(shader->pixel_constants, shader->pixel_constant_count, name) : -1;
}

int OV_CALL GetVertexConstantIndex(Shader* shader, const char* name) {
  return shader ? IndexOf(shader->vertex_constants, shader->vertex_constant_count, name) : -1;
}

int OV_CALL GetPixelTextureIndex(Shader* shader, const char* name) {
  if (!shader || !name) return -1;
  for (int i = 0; i < shader->texture_count; ++i)
    if (shader->textures[i] && strcmp(shader->textures[i], name) == 0) return i;
  return -1;
}

// Reads the description file again; the text stays the engine's until the next call for the
// same shader.
const char* OV_CALL GetUserValue(Shader* shader, const char* key) {
  if (!shader || !shader->name || !key || shader->name[0] == '!') return nullptr;
  OVD_UnloadDataBase(shader->name);
  DataManager* data = OVD_GetDataBase(&service_table, shader->name);
  const DataArray* user = data ? data->FindArray("user") : nullptr;
  const char* value = user ? user->GetNodeParameter(key, "value") : nullptr;
  free(shader->user_value);
  shader->user_value = value ? OVI_DuplicateText(value) : nullptr;
  return shader->user_value;
}

ov_bool OV_CALL ReloadShader(Shader* shader) { return OVI_ReloadShader(shader); }

void OV_CALL SetShader(Shader* shader) { OVI_SetShader(shader); }

// The constant's whole storage (type size times its declared count) is copied; the count
// argument is not used.
void SetConstant(Shader* shader, ShaderConstant* list, int count, int index, const void* data) {
  if (!shader || !shader->hardware) return;
  OVI_FlushBatch();
  if (index < 0 || index >= count || !data) return;
  ShaderConstant& c = list[index];
  memcpy(c.data, data, static_cast<size_t>(OVI_ShaderTypeSize(c.type)) * c.count);
  c.changed = false;
  shader->constants_applied = false;
}

void OV_CALL SetPixelConstant(Shader* shader, int index, int, const void* data) {
  if (shader) SetConstant(shader, shader->pixel_constants, shader->pixel_constant_count, index, data);
}

void OV_CALL SetVertexConstant(Shader* shader, int index, int, const void* data) {
  if (shader) SetConstant(shader, shader->vertex_constants, shader->vertex_constant_count, index, data);
}

void OV_CALL SetTextureAddressing(int stage, int u, int v, int w) { OVI_SetStageTextureAddressing(stage, u, v, w); }

void OV_CALL SetTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter) {
  OVI_SetStageTextureFilter(stage, min_filter, mag_filter, mip_filter);
}

// Binds a bitmap to a stage; with a shader current it is also that shader's texture of the stage.
void OV_CALL SetTexture(int stage, Bitmap* bitmap) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  OVI_FlushBatch();
  if (drawing.shader && stage < SHADER_MAX_TEXTURES) drawing.shader->texture_bitmaps[stage] = bitmap;
  OVI_BindBitmap(stage, bitmap);
}

}  // namespace

void OVI_FillShaderSlots(EngineServices* table) {
  shaders.MaximumTextureSize = MaximumTextureSize;
  shaders.GetShader = GetShader;
  shaders.GetPixelConstantIndex = GetPixelConstantIndex;
  shaders.GetUserValue = GetUserValue;
  shaders.GetVertexConstantIndex = GetVertexConstantIndex;
  shaders.GetPixelTextureIndex = GetPixelTextureIndex;
  shaders.ReloadShader = ReloadShader;
  shaders.SetShader = SetShader;
  shaders.SetPixelConstant = SetPixelConstant;
  shaders.SetVertexConstant = SetVertexConstant;
  shaders.SetTextureAddressing = SetTextureAddressing;
  shaders.SetTextureFilter = SetTextureFilter;
  shaders.SetTexture = SetTexture;
  table->shaders = &shaders;
  // The drawing state and the renderer reach the cache through these.
  OVI_SetShaderConstantsHook(OVI_ApplySemanticConstants);
  OVI_SetDefaultShaderBuilder(OVI_CreateDefaultShader);
}
