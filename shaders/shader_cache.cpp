#include "shaders/shader_cache.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/text.h"
#include "base/threads.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/transforms.h"
#include "shaders/default_shader.h"
#include "shaders/shader_description.h"
#include "shadertool/description.h"
#include "shadertool/translator.h"

namespace {

Shader table[SHADER_SLOTS];
int slots_used = 0;
Shader* default_shader = nullptr;

bool Placeholder(const char* name) { return name && name[0] == '!'; }
bool RendererReady() { return core.renderer && core.renderer_ready; }

struct Component {
  int bit;
  int elements;
  int element_type;
  int bytes;
};
const Component kComponents[] = {
    {1, 3, SHADER_ELEMENT_FLOAT, 12},   {2, 4, SHADER_ELEMENT_UNSIGNED_BYTE, 4},
    {4, 2, SHADER_ELEMENT_FLOAT, 8},    {8, 3, SHADER_ELEMENT_FLOAT, 12},
    {16, 2, SHADER_ELEMENT_FLOAT, 8},   {32, 3, SHADER_ELEMENT_FLOAT, 12},
    {64, 3, SHADER_ELEMENT_FLOAT, 12},  {128, 4, SHADER_ELEMENT_UNSIGNED_BYTE, 4},
    {256, 4, SHADER_ELEMENT_FLOAT, 16},
};
// The vertex formats the renderer has a stride for.
const int kFormats[] = {7, 15, 47, 111, 399, 495};

void FreeConstantList(ShaderConstant*& list, int& count) {
  for (int i = 0; i < count; ++i) free(list[i].name);
  free(list);
  list = nullptr;
  count = 0;
}

void ReleaseRendererData(Shader* s) {
  if (s->hardware && core.renderer) core.renderer->ReleaseShader(s);
  s->hardware = nullptr;
}

// Back to a named slot without renderer data, constants, inputs or textures.
void ClearContent(Shader* s) {
  ReleaseRendererData(s);
  FreeConstantList(s->vertex_constants, s->vertex_constant_count);
  FreeConstantList(s->pixel_constants, s->pixel_constant_count);
  free(s->constant_data);
  s->constant_data = nullptr;
  s->constant_data_size = 0;
  for (char*& texture : s->textures) {
    free(texture);
    texture = nullptr;
  }
  s->texture_count = 0;
  s->input_count = 0;
  s->vertex_format = 0;
  s->constants_applied = false;
}

// Under the shader mutex: the slot of a name, or a new one (`created`); null when none is free.
Shader* FindOrCreate(const char* name, bool* created) {
  *created = false;
  const char* wanted = name ? name : "!NONE";
  MutexGuard guard(MUTEX_GET_SHADER);
  int i = 0;
  for (; i < SHADER_SLOTS && table[i].name; ++i)
    if (strcmp(table[i].name, wanted) == 0) return &table[i];
  OV_Log("Caching shader '%s'...", wanted);
  if (i == SHADER_SLOTS) {
    OV_Report(LOG_WARNING, "Failed to load shader '%s': Orvel is out of free shaders.", wanted);
    return nullptr;
  }
  if (i == slots_used) ++slots_used;
  memset(&table[i], 0, sizeof table[i]);
  table[i].name = OVI_DuplicateText(wanted);
  *created = true;
  return &table[i];
}

ShaderConstant* BuildConstants(const std::vector<ShaderTool::Constant>& from, unsigned char* block, int* offset) {
  if (from.empty()) return nullptr;
  ShaderConstant* list = static_cast<ShaderConstant*>(calloc(from.size(), sizeof(ShaderConstant)));
  for (size_t i = 0; i < from.size(); ++i) {
    const ShaderTool::Constant& c = from[i];
    list[i] = ShaderConstant{OVI_DuplicateText(c.name.c_str()), c.type, c.count, block + *offset, c.semantic, true};
    *offset += OVI_ShaderTypeSize(c.type) * c.count;
  }
  return list;
}

int ListSize(const std::vector<ShaderTool::Constant>& list) {
  int size = 0;
  for (const ShaderTool::Constant& c : list) size += OVI_ShaderTypeSize(c.type) * c.count;
  return size;
}

// The layout, constants and textures of a description; false (reported) when the shader cannot
// be made from it.
bool Build(Shader* s, const ShaderTool::Description& d) {
  if (d.vertex_inputs.size() > SHADER_MAX_INPUTS) {
    OV_LogLevel(LOG_ERROR, "Failed to load shader '%s': Too many vertex inputs.", s->name);
    return false;
  }
  int offset = 0;
  for (const ShaderTool::VertexInput& input : d.vertex_inputs) {
    const Component* component = nullptr;
    for (const Component& c : kComponents)
      if (c.bit == input.bit) component = &c;
    if (!component) continue;
    s->inputs[s->input_count++] = ShaderInput{input.bit, component->elements, component->element_type, offset};
    offset += component->bytes;
    s->vertex_format |= input.bit;
  }
  bool known_format = false;
  for (int format : kFormats) known_format |= format == s->vertex_format;
  if (!known_format) OV_LogLevel(LOG_ERROR, "Failed to load shader '%s': The vertex input format is invalid.", s->name);

  s->constant_data_size = ListSize(d.vertex_constants) + ListSize(d.pixel_constants);
  unsigned char* block = static_cast<unsigned char*>(calloc(1, static_cast<size_t>(s->constant_data_size) + 1));
  s->constant_data = block;
  int at = 0;
  s->vertex_constants = BuildConstants(d.vertex_constants, block, &at);
  s->vertex_constant_count = static_cast<int>(d.vertex_constants.size());
  s->pixel_constants = BuildConstants(d.pixel_constants, block, &at);
  s->pixel_constant_count = static_cast<int>(d.pixel_constants.size());

  if (d.pixel_textures.size() > SHADER_MAX_TEXTURES) {
    OV_LogLevel(LOG_ERROR, "Failed to load shader '%s': Too many pixel textures.", s->name);
    return false;
  }
  for (const ShaderTool::PixelTexture& texture : d.pixel_textures)
    s->textures[s->texture_count++] = OVI_DuplicateText(texture.name.c_str());
  return true;
}

// "_DEFAULT", "_LOW", "_XBOX" or nothing.
const char* VariantSuffix(int variant) {
  switch (variant) {
    case 1: return "_DEFAULT";
    case 2: return "_LOW";
    case 4: return "_XBOX";
    default: return "";
  }
}

// The description's file name without folder and extension.
std::string BaseName(const std::string& file_name) {
  size_t slash = file_name.rfind('/');
  std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// A code file: false when it does not open (or opens but cannot be read, which is reported).
bool ReadCodeFile(const std::string& path, std::string* text) {
  FileHandle* file = service_table.OV_OpenFile(path.c_str(), "rb");
  if (!file) return false;
  text->assign(static_cast<size_t>(file->size > 0 ? file->size : 0), '\0');
  int got = text->empty() ? 0 : service_table.OV_ReadFile(&(*text)[0], file->size, file);
  service_table.OV_CloseFile(file);
  if (got == static_cast<int>(text->size())) return true;
  OV_LogLevel(LOG_ERROR, "Failed to load shader: Failed to read shader code file '%s'.", path.c_str());
  text->clear();
  return false;
}

// The code for the renderer's target: both code files when there are, else the translated
// sources. A renderer without a shader target gets none (and decides itself what that means).
bool ObtainCode(Shader* s, const ShaderTool::Description& d, std::string* vertex, std::string* pixel) {
  RendererImplementation* r = core.renderer;
  int target = r->GetShaderTarget();
  const char* target_name = ShaderTool::TargetName(target);
  if (!target_name) return true;
  bool precompiled = r->RequiresPrecompiledShaders();
  std::string path = std::string("shaders/") + target_name + "/" + (precompiled ? "bin/" : "") + BaseName(d.file_name) +
                     VariantSuffix(r->GetShaderTargetVariant()) + ".";
  if (ReadCodeFile(path + "vertex", vertex) && ReadCodeFile(path + "pixel", pixel)) return true;
  vertex->clear();
  pixel->clear();
  if (precompiled && target != ShaderTool::TARGET_HLSL11) {
    OV_LogLevel(LOG_ERROR, "Failed to get code for shader '%s'.", s->name);
    return false;
  }
  for (int type : {ShaderTool::SHADER_TYPE_VERTEX, ShaderTool::SHADER_TYPE_PIXEL}) {
    const char* word = type == ShaderTool::SHADER_TYPE_VERTEX ? "vertex" : "pixel";
    ShaderTool::Translation translation = ShaderTool::Translate(d, target, type);
    if (!translation.ok) {
      std::string text = std::string("Failed to translate ") + word + " shader code for target " + target_name;
      OV_LogLevel(LOG_ERROR, "%s:\n%s", text.c_str(), translation.messages.c_str());
      OV_LogLevel(LOG_ERROR, "Failed to load shader: %s.", text.c_str());
      return false;
    }
    if (translation.warnings > 0)
      OV_LogLevel(LOG_WARNING, "%s:\n%s",
                  (std::string("Successfully translated ") + word + " shader code for target " + target_name +
                   " with warnings").c_str(),
                  translation.messages.c_str());
    (type == ShaderTool::SHADER_TYPE_VERTEX ? vertex : pixel)->swap(translation.code);
  }
  return true;
}

// Builds the shader from its description and creates it in the renderer with the given code or,
// without, the code obtained for the renderer's target. Any failure leaves a named slot.
bool Create(RendererImplementation* renderer, Shader* s, const ShaderTool::Description& d,
            const BuiltInShaderCode* built_in) {
  std::string vertex, pixel;
  bool ok = Build(s, d) && (built_in || ObtainCode(s, d, &vertex, &pixel));
  if (ok) {
    s->vertex_code = built_in ? built_in->vertex : vertex.empty() ? nullptr : vertex.c_str();
    s->pixel_code = built_in ? built_in->pixel : pixel.empty() ? nullptr : pixel.c_str();
    ok = renderer->CreateShader(s);
    s->vertex_code = s->pixel_code = nullptr;
    if (!ok) OV_LogLevel(LOG_ERROR, "Failed to load shader '%s' in renderer.", s->name);
  }
  if (!ok) ClearContent(s);
  return ok;
}

// watched: the slot whose files these are (a hot reload loads into a trial record first).
bool Load(Shader* s, bool reload, Shader* watched = nullptr) {
  AssetLoadScope watch(ASSET_SHADER, watched ? watched : s, s->name);
  ShaderTool::Description d;
  if (!OVI_ReadShaderDescription(&service_table, s->name, reload, &d)) {
    OV_LogLevel(LOG_ERROR, "Failed to read Shader XML file '%s':\n%s.", s->name, d.error.c_str());
    return false;
  }
  return Create(core.renderer, s, d, nullptr);
}

Shader* LoadedDefault() { return default_shader && default_shader->hardware ? default_shader : nullptr; }

}  // namespace

int OVI_ShaderTypeSize(int type) {
  switch (type) {
    case OV_SHADER_BOOL:
    case OV_SHADER_FLOAT:
    case OV_SHADER_INT: return 4;
    case OV_SHADER_FLOAT2:
    case OV_SHADER_INT2: return 8;
    case OV_SHADER_FLOAT3:
    case OV_SHADER_INT3: return 12;
    case OV_SHADER_FLOAT4:
    case OV_SHADER_FLOAT2X2:
    case OV_SHADER_INT4: return 16;
    case OV_SHADER_FLOAT3X3: return 36;
    case OV_SHADER_FLOAT4X4: return 64;
    default: return 0;
  }
}

Shader* OVI_GetShader(const char* name) {
  bool created;
  Shader* s = FindOrCreate(name, &created);
  if (s && created && !Placeholder(s->name) && RendererReady()) Load(s, false);
  return s;
}

bool OVI_ReloadShader(Shader* s) {
  if (!s || !s->name || Placeholder(s->name)) return false;
  OVI_FlushBatch();
  bool current = drawing.shader == s;
  ClearContent(s);
  bool loaded = RendererReady() && Load(s, true);
  if (current) {
    OVI_SetShader(nullptr);
    if (loaded) OVI_SetShader(s);
  }
  return loaded;
}

namespace {

// The values the program gave the old constants go to the new constants of the same name, type
// and count.
void KeepConstantValues(const Shader& old_shader, Shader* fresh) {
  auto keep = [](const ShaderConstant* from, int from_count, ShaderConstant* to, int to_count) {
    for (int i = 0; i < to_count; ++i)
      for (int j = 0; j < from_count; ++j)
        if (from[j].name && to[i].name && strcmp(from[j].name, to[i].name) == 0 && from[j].type == to[i].type &&
            from[j].count == to[i].count && from[j].data && to[i].data) {
          memcpy(to[i].data, from[j].data, static_cast<size_t>(OVI_ShaderTypeSize(to[i].type)) * to[i].count);
          to[i].changed = true;
        }
  };
  keep(old_shader.vertex_constants, old_shader.vertex_constant_count, fresh->vertex_constants,
       fresh->vertex_constant_count);
  keep(old_shader.pixel_constants, old_shader.pixel_constant_count, fresh->pixel_constants,
       fresh->pixel_constant_count);
}

}  // namespace

HotReloadResult OVI_HotReloadShader(Shader* s, const char* name) {
  // A shader that did not load or compile before is tried too: the edit may be its mending.
  if (!s->name || strcmp(s->name, name) != 0 || Placeholder(s->name) || s == default_shader || !RendererReady())
    return HOT_RELOAD_SKIPPED;
  // Made in a record of its own: a description or code that does not load or compile leaves the
  // shader as it is.
  Shader fresh = {};
  fresh.name = s->name;
  if (!Load(&fresh, true, s)) {
    fresh.name = nullptr;
    return HOT_RELOAD_FAILED;
  }
  OVI_FlushBatch();
  bool current = drawing.shader == s;
  KeepConstantValues(*s, &fresh);
  ClearContent(s);
  // The slot keeps its name, its bound bitmaps and its user value; the rest is the new shader's.
  memcpy(s->inputs, fresh.inputs, sizeof s->inputs);
  s->input_count = fresh.input_count;
  s->vertex_format = fresh.vertex_format;
  s->vertex_constants = fresh.vertex_constants;
  s->vertex_constant_count = fresh.vertex_constant_count;
  s->pixel_constants = fresh.pixel_constants;
  s->pixel_constant_count = fresh.pixel_constant_count;
  s->constant_data = fresh.constant_data;
  s->constant_data_size = fresh.constant_data_size;
  memcpy(s->textures, fresh.textures, sizeof s->textures);
  s->texture_count = fresh.texture_count;
  s->hardware = fresh.hardware;
  s->constants_applied = false;
  if (current) {
    OVI_SetShader(nullptr);
    OVI_SetShader(s);
  }
  return HOT_RELOAD_DONE;
}

void OVI_SetShader(Shader* s) { OVI_SelectShader(s && s->hardware ? s : LoadedDefault()); }

Shader* OVI_DefaultShader() { return default_shader; }

int OVI_ShaderSlotsUsed() { return slots_used; }

namespace {

// The tops of the transform stacks the products were made from, and the products.
struct TransformProducts {
  bool valid = false;
  OV_Matrix world, view, projection;
  OV_Matrix view_world, world_view_projection, view_projection;
  int computed = 0;
};
TransformProducts products;

void Multiply(const OV_Matrix* a, const OV_Matrix* b, OV_Matrix* out) {
  OVI_Multiply(a, b, out);
  ++products.computed;
}

// Brings the products up to the stacks' tops; unchanged tops keep them.
void UpdateTransformProducts() {
  OV_Matrix world, view, projection;
  OV_GetTransform(&world);
  OV_GetViewTransform(&view);
  OV_GetProjectionTransform(&projection);
  if (products.valid && memcmp(&world, &products.world, sizeof world) == 0 &&
      memcmp(&view, &products.view, sizeof view) == 0 && memcmp(&projection, &products.projection, sizeof projection) == 0)
    return;
  products.world = world;
  products.view = view;
  products.projection = projection;
  Multiply(&view, &world, &products.view_world);
  Multiply(&projection, &products.view_world, &products.world_view_projection);
  Multiply(&projection, &view, &products.view_projection);
  products.valid = true;
}

}  // namespace

int OVI_TransformProductsComputed() { return products.computed; }

void OVI_ApplySemanticConstants(Shader* s) {
  if (!s) return;
  UpdateTransformProducts();
  OV_Matrix matrix;
  for (int list = 0; list < 2; ++list) {
    ShaderConstant* constants = list == 0 ? s->vertex_constants : s->pixel_constants;
    int count = list == 0 ? s->vertex_constant_count : s->pixel_constant_count;
    for (int i = 0; i < count; ++i) {
      ShaderConstant& c = constants[i];
      switch (c.semantic) {
        case ShaderTool::CONSTANT_SEMANTIC_WORLD: matrix = products.world; break;
        case ShaderTool::CONSTANT_SEMANTIC_VIEW: matrix = products.view; break;
        case ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW: matrix = products.view_world; break;
        case ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION: matrix = products.world_view_projection; break;
        case ShaderTool::CONSTANT_SEMANTIC_VIEW_PROJECTION: matrix = products.view_projection; break;
        default: continue;
      }
      // Only a constant with room for a whole matrix takes one.
      if (OVI_ShaderTypeSize(c.type) * c.count < static_cast<int>(sizeof matrix)) continue;
      if (memcmp(c.data, &matrix, sizeof matrix) == 0) continue;
      memcpy(c.data, &matrix, sizeof matrix);
      c.changed = true;
      s->constants_applied = false;
    }
  }
}

void OVI_ReleaseShaderHardware() {
  for (int i = 0; i < slots_used; ++i) ReleaseRendererData(&table[i]);
}

void OVI_RestoreShaders() {
  if (!core.renderer) return;
  default_shader = core.renderer->CreateDefaultShader();
  for (int i = 0; i < slots_used; ++i) {
    Shader* s = &table[i];
    if (s == default_shader || !s->name || !OVI_EndsWith(s->name, ".xml")) continue;
    ClearContent(s);
    Load(s, false);
  }
  // Drawing with a shader that did not come back uses the built-in one.
  if (!drawing.shader || !drawing.shader->hardware) drawing.shader = LoadedDefault();
}

Shader* OVI_CreateDefaultShader(RendererImplementation* renderer) {
  const BuiltInShaderCode* code = OVI_BuiltInShaderCode(renderer->GetShaderTarget(), renderer->GetShaderTargetVariant());
  if (!code) return nullptr;
  bool created;
  Shader* s = FindOrCreate("default", &created);
  // A slot kept from before a renderer shutdown lost its renderer data and is made again.
  if (!s || s->hardware) return s;
  ShaderTool::Description d;
  if (!OVI_ReadShaderDescriptionText(&service_table, "default", kDefaultShaderDescription, &d)) {
    OV_LogLevel(LOG_ERROR, "Failed to read Shader XML file '%s':\n%s", "default", d.error.c_str());
    return s;
  }
  ClearContent(s);
  Create(renderer, s, d, code);
  return s;
}

// Runs at the engine state's reset, before the engine mutexes exist.
void OVI_ResetShaders() {
  for (int i = 0; i < slots_used; ++i) {
    Shader* s = &table[i];
    s->hardware = nullptr;  // the renderer's records go with the renderer
    ClearContent(s);
    free(s->name);
    free(s->user_value);
    memset(s, 0, sizeof *s);
  }
  slots_used = 0;
  default_shader = nullptr;
  products = TransformProducts();
}
