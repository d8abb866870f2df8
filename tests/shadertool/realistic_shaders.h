// Realistic 2D shaders of the kind games write (blur with a tap helper, grey, a colour matrix,
// a rotation built in the shader, an outline, a wave, a vignette, a dissolve), over one sprite
// description: translated for every target and checked with glslangValidator
// (translator_realistic_test.cpp).
#pragma once

#include <vector>

#include "shadertool/description.h"
#include "shadertool/language.h"

namespace realistic_shaders {

// Position, colour and coordinate in and out; the transform and the time for the vertex stage;
// a tint, texel size, blur offsets and a colour matrix for the pixel stage; a picture and a mask.
inline ShaderTool::Description SpriteDescription() {
  using namespace ShaderTool;
  // The texts below reach the inputs, constants, outputs and textures by name, so renaming an
  // entry here means editing every text that uses it.
  Description description;
  description.file_name = "sprite";
  // The numbers 1, 2 and 4 are the ones DefaultDescription gives its position, colour and
  // coordinate inputs. The vertex texts read these inputs as input.position, input.color and
  // input.uv.
  description.vertex_inputs = {{"position", 1, OV_SHADER_FLOAT4}, {"color", 2, OV_SHADER_FLOAT4}, {"uv", 4, OV_SHADER_FLOAT2}};
  // time has no semantic. Only the RotatedCoordinates and Wave vertex texts read it: as the
  // rotation angle, and inside the sine's phase.
  description.vertex_constants = {{"world_view_proj", OV_SHADER_FLOAT4X4, 1, CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION},
                                  {"time", OV_SHADER_FLOAT, 1, CONSTANT_SEMANTIC_NONE}};
  // Each vertex text writes all three outputs, and the pixel texts read color and uv back as
  // input.color and input.uv.
  description.vertex_outputs = {{"position", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_POSITION, 0},
                                {"color", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_COLOR, 0},
                                {"uv", OV_SHADER_FLOAT2, OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 0}};
  // offsets and weights hold 5 elements each because Blur's loop calls tap(i) for i from 0 to 4.
  // For i = 2, the tap samples picture at input.uv + offsets[2] * texel and scales the sample by
  // weights[2]. Only Dissolve samples mask; every other pixel text samples picture.
  description.pixel_constants = {{"tint", OV_SHADER_FLOAT4, 1, CONSTANT_SEMANTIC_NONE},
                                 {"texel", OV_SHADER_FLOAT2, 1, CONSTANT_SEMANTIC_NONE},
                                 {"offsets", OV_SHADER_FLOAT2, 5, CONSTANT_SEMANTIC_NONE},
                                 {"weights", OV_SHADER_FLOAT, 5, CONSTANT_SEMANTIC_NONE},
                                 {"color_matrix", OV_SHADER_FLOAT3X3, 1, CONSTANT_SEMANTIC_NONE},
                                 {"progress", OV_SHADER_FLOAT, 1, CONSTANT_SEMANTIC_NONE}};
  description.pixel_textures = {{"picture", OV_SHADER_TEXTURE_2D}, {"mask", OV_SHADER_TEXTURE_2D}};
  description.pixel_outputs = {"color"};
  return description;
}

// A row of Shaders(): a label, plus vertex and pixel sources over SpriteDescription(). The sources
// are string literals, so the rows stay valid after Shaders() returns.
struct RealisticShader {
  const char* name;
  const char* vertex;
  const char* pixel;
};

// Multiplies the position as a row vector by the matrix and passes colour and uv through. Six of
// the eight rows use it; RotatedCoordinates and Wave do not.
inline const char* PlainVertex() {
  return "void main()\n{\n  output.position = input.position * world_view_proj;\n  output.color = input.color;\n"
         "  output.uv = input.uv;\n}\n";
}

// Dissolve discards pixels whose mask red is below progress, and glow = 1 - step(progress + 0.05,
// m) is 1 only for m from progress up to progress + 0.05. With progress 0.4, m = 0.42 adds the
// full tint and m = 0.5 adds none. Outline discards a pixel when all four neighbours one texel
// away have alpha below 0.01. A transparent pixel beside an opaque one (around 1, c.a 0) gets edge
// 1, so it turns fully tint with alpha 1.
inline std::vector<RealisticShader> Shaders() {
  // In ColorMatrix, color_matrix[2] * 0.0 is a zero vector, so the result is saturate(c.rgb *
  // color_matrix) while the text still indexes a matrix row. Vignette's shade is 1 up to distance
  // 0.35 from the centre and 0 from 0.75 on; a corner at about 0.707 keeps a shade near 0.03.
  return {
      {"Blur", PlainVertex(),
       "float4 tap(int i)\n{\n  return sampleTexture(texture.picture, input.uv + offsets[i] * texel) * weights[i];\n}\n"
       "void main()\n{\n  float4 sum = float4(0.0);\n  for (int i = 0; i < 5; i++)\n    sum += tap(i);\n"
       "  output.color = sum * input.color;\n}\n"},
      {"Grey", PlainVertex(),
       "const float3 kLuminance = float3(0.299, 0.587, 0.114);\n"
       "void main()\n{\n  float4 c = sampleTexture(texture.picture, input.uv);\n  float grey = dot(c.rgb, kLuminance);\n"
       "  output.color = float4(lerp(c.rgb, float3(grey), tint.a), c.a) * input.color;\n}\n"},
      {"ColorMatrix", PlainVertex(),
       "void main()\n{\n  float4 c = sampleTexture(texture.picture, input.uv);\n"
       "  float3 mixed = saturate(c.rgb * color_matrix + color_matrix[2] * 0.0);\n"
       "  output.color = float4(mixed, c.a) * tint;\n}\n"},
      {"RotatedCoordinates",
       "float2 turn(float2 uv, float angle)\n{\n  float s = sin(angle);\n  float c = cos(angle);\n"
       "  float2x2 rotation = float2x2(c, s, -s, c);\n  return (uv - 0.5) * rotation + 0.5;\n}\n"
       "void main()\n{\n  output.position = input.position * world_view_proj;\n  output.color = input.color;\n"
       "  output.uv = turn(input.uv, time);\n}\n",
       "void main()\n{\n  output.color = sampleTexture(texture.picture, input.uv) * input.color;\n}\n"},
      {"Outline", PlainVertex(),
       "float alphaAt(float2 offset)\n{\n  return sampleTexture(texture.picture, input.uv + offset * texel).a;\n}\n"
       "void main()\n{\n  float4 c = sampleTexture(texture.picture, input.uv);\n"
       "  float around = max(max(alphaAt(float2(1.0, 0.0)), alphaAt(float2(-1.0, 0.0))),\n"
       "                     max(alphaAt(float2(0.0, 1.0)), alphaAt(float2(0.0, -1.0))));\n"
       "  if (around < 0.01)\n    discard;\n  float edge = around * (1.0 - c.a);\n"
       "  output.color = float4(lerp(c.rgb, tint.rgb, edge), max(c.a, edge));\n}\n"},
      {"Wave",
       "void main()\n{\n  float4 p = input.position;\n  p.y += sin(time * 3.0 + p.x * 0.05) * 4.0;\n"
       "  output.position = p * world_view_proj;\n  output.color = input.color;\n  output.uv = input.uv;\n}\n",
       "void main()\n{\n  output.color = sampleTexture(texture.picture, input.uv) * input.color;\n}\n"},
      {"Vignette", PlainVertex(),
       "void main()\n{\n  float4 c = sampleTexture(texture.picture, input.uv);\n"
       "  float d = distance(input.uv, float2(0.5, 0.5));\n  float shade = 1.0 - smoothstep(0.35, 0.75, d);\n"
       "  output.color = float4(c.rgb * shade, c.a) * input.color;\n}\n"},
      {"Dissolve", PlainVertex(),
       "void main()\n{\n  float4 c = sampleTexture(texture.picture, input.uv);\n"
       "  float m = sampleTexture(texture.mask, input.uv).r;\n  if (m < progress)\n    discard;\n"
       "  float glow = 1.0 - step(progress + 0.05, m);\n  output.color = float4(c.rgb + tint.rgb * glow, c.a);\n}\n"},
  };
}

}  // namespace realistic_shaders
