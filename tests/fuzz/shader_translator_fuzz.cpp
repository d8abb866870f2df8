// Fuzzes the shading-language translator: any bytes go through the preprocessor, the parser
// with its semantic actions and, when they parse, the generator of a target chosen by the first
// byte (vertex or pixel by its top bit).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "render/shader.h"
#include "shadertool/translator.h"

namespace {

ShaderTool::Description MakeDescription() {
  using namespace ShaderTool;
  Description description;
  description.vertex_inputs = {{"position", 1, OV_SHADER_FLOAT4}, {"color", 2, OV_SHADER_FLOAT4}, {"uv", 4, OV_SHADER_FLOAT2},
                               {"bones", 128, 12}};
  description.vertex_constants = {{"world", OV_SHADER_FLOAT4X4, 1, CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION},
                                  {"bones_matrices", OV_SHADER_FLOAT4X4, 4, CONSTANT_SEMANTIC_NONE}};
  description.vertex_outputs = {{"position", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_POSITION, 0},
                                {"color", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_COLOR, 0},
                                {"uv", OV_SHADER_FLOAT2, OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 0}};
  description.pixel_constants = {{"tint", OV_SHADER_FLOAT4, 1, CONSTANT_SEMANTIC_NONE},
                                 {"count", OV_SHADER_INT, 1, CONSTANT_SEMANTIC_NONE},
                                 {"steps", OV_SHADER_FLOAT2, 3, CONSTANT_SEMANTIC_NONE},
                                 {"turn", OV_SHADER_FLOAT3X3, 1, CONSTANT_SEMANTIC_NONE}};
  description.pixel_textures = {{"diffuse", OV_SHADER_TEXTURE_2D}, {"mask", OV_SHADER_TEXTURE_2D}};
  description.pixel_outputs = {"color"};
  return description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  static const ShaderTool::Description description = MakeDescription();
  static const int kTargets[] = {ShaderTool::TARGET_ESSL20, ShaderTool::TARGET_GLSL21, ShaderTool::TARGET_HLSL9,
                                 ShaderTool::TARGET_HLSL11, ShaderTool::TARGET_PSSL};
  int target = kTargets[(data[0] & 0x7f) % 5];
  int type = data[0] & 0x80 ? ShaderTool::SHADER_TYPE_VERTEX : ShaderTool::SHADER_TYPE_PIXEL;
  std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  ShaderTool::Translation translation = ShaderTool::TranslateSource(description, target, type, source.c_str(), 1);
  // Messages end with a line break each; a translation with code has no errors.
  if (!translation.messages.empty() && translation.messages.back() != '\n') __builtin_trap();
  if (translation.ok != (translation.errors == 0)) __builtin_trap();
  return 0;
}
