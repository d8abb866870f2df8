// Small shader descriptions for the translator's tests, built in memory (the translator reads
// only the record, not the file).
#pragma once

#include <string>

#include "shadertool/description.h"
#include "shadertool/language.h"

namespace shader_fixtures {

using ShaderTool::Description;

// The default shader's description: position, colour and one texture coordinate in; the
// world-view-projection matrix; position, colour and coordinate out; one texture, one output.
inline Description DefaultDescription() {
  Description description;
  description.file_name = "default";
  description.vertex_inputs = {{"position", 1, OV_SHADER_FLOAT4}, {"color", 2, OV_SHADER_FLOAT4}, {"texture_coordinate", 4, OV_SHADER_FLOAT2}};
  description.vertex_constants = {{"world_view_proj", OV_SHADER_FLOAT4X4, 1, ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION}};
  description.vertex_outputs = {{"position", OV_SHADER_FLOAT4, ShaderTool::OUTPUT_SEMANTIC_POSITION, 0},
                                {"color", OV_SHADER_FLOAT4, ShaderTool::OUTPUT_SEMANTIC_COLOR, 0},
                                {"texture_coordinate", OV_SHADER_FLOAT2, ShaderTool::OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 0}};
  description.pixel_textures = {{"diffuse", OV_SHADER_TEXTURE_2D}};
  description.pixel_outputs = {"color"};
  return description;
}

// The default shader's sources.
inline const char* DefaultVertexSource() {
  return "void main()\n"
         "{\n"
         "\toutput.position = input.position * world_view_proj;\n"
         "\toutput.color = input.color;\n"
         "\toutput.texture_coordinate = input.texture_coordinate;\n"
         "}\n";
}
inline const char* DefaultPixelSource() {
  return "void main()\n"
         "{\n"
         "\tfloat4 diffuse_sample = sampleTexture(texture.diffuse, input.texture_coordinate);\n"
         "\toutput.color = input.color * diffuse_sample;\n"
         "}\n";
}

// The default description with pixel constants of every kind the feature table uses and a
// second texture.
inline Description FeatureDescription() {
  Description description = DefaultDescription();
  description.vertex_inputs.push_back({"normal", 8, OV_SHADER_FLOAT3});
  description.vertex_inputs.push_back({"bones", 128, ShaderTool::TYPE_INT4});
  description.vertex_inputs.push_back({"weights", 256, OV_SHADER_FLOAT4});
  description.vertex_constants.push_back({"bone_matrices", OV_SHADER_FLOAT4X4, 4, ShaderTool::CONSTANT_SEMANTIC_NONE});
  description.vertex_constants.push_back({"scale", OV_SHADER_FLOAT, 1, ShaderTool::CONSTANT_SEMANTIC_NONE});
  description.vertex_outputs.push_back({"normal", OV_SHADER_FLOAT3, ShaderTool::OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 1});
  description.pixel_constants = {{"tint", OV_SHADER_FLOAT4, 1, ShaderTool::CONSTANT_SEMANTIC_NONE},
                                 {"strength", OV_SHADER_FLOAT, 1, ShaderTool::CONSTANT_SEMANTIC_NONE},
                                 {"offsets", OV_SHADER_FLOAT2, 3, ShaderTool::CONSTANT_SEMANTIC_NONE},
                                 {"count", OV_SHADER_INT, 1, ShaderTool::CONSTANT_SEMANTIC_NONE},
                                 {"flag", OV_SHADER_BOOL, 1, ShaderTool::CONSTANT_SEMANTIC_NONE},
                                 {"rotation", OV_SHADER_FLOAT3X3, 1, ShaderTool::CONSTANT_SEMANTIC_NONE}};
  description.pixel_textures.push_back({"mask", OV_SHADER_TEXTURE_2D});
  return description;
}

}  // namespace shader_fixtures
