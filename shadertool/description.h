// Shader descriptions: what a shader description file declares (vertex inputs, constants,
// outputs, textures, sources in the engine's shading language), in one record that the shader
// cache, the translator and orvel-shaderc share (shaders/shader_description.h reads it from a file).
#pragma once

#include <string>
#include <vector>

#include "orvel/orvel.h"

namespace ShaderTool {

// Targets, as bits; the names are used in paths and source lists.
enum : int {
  TARGET_ESSL20 = OV_SHADER_TARGET_ESSL20,
  TARGET_GLSL21 = OV_SHADER_TARGET_GLSL21,
  TARGET_HLSL9 = OV_SHADER_TARGET_HLSL9,
  TARGET_HLSL11 = OV_SHADER_TARGET_HLSL11,
  TARGET_PSSL = OV_SHADER_TARGET_PSSL,
  TARGET_CG = OV_SHADER_TARGET_CG,
  TARGET_ALL = OV_SHADER_TARGET_ALL,
};

// Source types.
enum : int { SHADER_TYPE_PIXEL = 1, SHADER_TYPE_VERTEX = 2 };

// Constant semantics.
enum : int {
  CONSTANT_SEMANTIC_NONE = 1,
  CONSTANT_SEMANTIC_WORLD = 2,
  CONSTANT_SEMANTIC_WORLD_VIEW = 3,
  CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION = 4,
  CONSTANT_SEMANTIC_VIEW = 5,
  CONSTANT_SEMANTIC_VIEW_PROJECTION = 6,
};

// Vertex output semantics.
enum : int { OUTPUT_SEMANTIC_COLOR = 1, OUTPUT_SEMANTIC_POSITION = 2, OUTPUT_SEMANTIC_TEXTURE_COORDINATE = 3 };

struct VertexInput {
  std::string name;
  int bit;   // the vertex component (POSITION 1, COLOR 2, ...)
  int type;  // value type (OV_SHADER_FLOAT4, ...; 12 for the bone indices' 4-integer vector)
};

struct Constant {
  std::string name;
  int type;
  int count;
  int semantic;
};

struct VertexOutput {
  std::string name;
  int type;
  int semantic;
  int index;  // outputs declared before it with the same semantic
};

struct PixelTexture {
  std::string name;
  int type;  // OV_SHADER_TEXTURE_2D
};

struct Source {
  std::string text;
  int targets;      // bit set of targets
  int type;         // SHADER_TYPE_PIXEL or SHADER_TYPE_VERTEX
  int line;         // line of the description file where the source's CDATA starts (1 without)
  int line_offset;  // leading blank lines dropped from the text
  // The description-file line of the text's first line.
  int FirstLine() const { return line + line_offset; }
};

struct Description {
  std::string error;      // why reading failed
  std::string file_name;  // as given
  std::string directory;  // up to the last '/', with the '/'; empty for a bare name
  std::vector<VertexInput> vertex_inputs;
  std::vector<Constant> vertex_constants;
  std::vector<Constant> pixel_constants;
  std::vector<VertexOutput> vertex_outputs;
  std::vector<PixelTexture> pixel_textures;
  std::vector<std::string> pixel_outputs;
  std::vector<Source> sources;
};

// "ESSL20", "GLSL21", "HLSL9", "HLSL11", "PSSL", "CG"; null for anything else.
const char* TargetName(int target);
// The target bit of a name, 0 when unknown.
int TargetFromName(const char* name);

// The source of `type` for `target`: the first with a specific target set containing the target,
// else the first for all targets; null when there is none.
const Source* ChooseSource(const Description& description, int type, int target);

}  // namespace ShaderTool
