// A table of small shaders, one per language feature, translated for ESSL20, GLSL21, HLSL9 and
// HLSL11; glslangValidator checks each text (GLSL ES 1.00, GLSL 1.20, or glslang's HLSL front
// end). The same table is compiled with D3DXCompileShader under Wine (d3dx_compile_test.cpp).
#include <gtest/gtest.h>

#include "shader_fixtures.h"
#include "shader_feature_table.h"
#include "shadertool/translator.h"
#include "validator.h"

namespace {

using namespace ShaderTool;
using shader_features::FeatureCase;

const int kTargets[] = {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9, TARGET_HLSL11};

class TranslatorFeature : public testing::TestWithParam<FeatureCase> {};

TEST_P(TranslatorFeature, TranslatesAndValidatesForEveryTarget) {
  const FeatureCase& feature = GetParam();
  Description description = shader_fixtures::FeatureDescription();
  for (int target : kTargets) {
    SCOPED_TRACE(TargetName(target));
    Translation translation = TranslateSource(description, target, feature.type, feature.source, 1);
    if (feature.failing_targets & target) {
      EXPECT_FALSE(translation.ok) << translation.code;
      continue;
    }
    ASSERT_TRUE(translation.ok) << translation.messages;
    if (!shader_validator::ValidatorPresent() || (feature.unchecked_targets & target)) continue;
    EXPECT_EQ("", shader_validator::Validate(translation.code, target, feature.type, testing::TempDir()));
  }
  if (!shader_validator::ValidatorPresent()) GTEST_SKIP() << "glslangValidator is not installed";
}

INSTANTIATE_TEST_SUITE_P(Features, TranslatorFeature, testing::ValuesIn(shader_features::Cases()),
                         [](const testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Names the language allows but a target reserves: locals, parameters and helpers named after
// GLSL built-ins (mix, fract, mod) or types (half), HLSL words (mul, sampler, vector, matrix),
// and vertex outputs named texture and sampler, which HLSL cannot take as structure members.
TEST(TranslatorFeature, NamesReservedByATargetCompileEverywhere) {
  if (!shader_validator::ValidatorPresent()) GTEST_SKIP() << "glslangValidator is not installed";
  Description description = shader_fixtures::DefaultDescription();
  description.vertex_outputs.push_back({"texture", OV_SHADER_FLOAT2, OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 1});
  description.vertex_outputs.push_back({"sampler", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_TEXTURE_COORDINATE, 2});
  const char* vertex =
      "float mod(float half, float sampler)\n{\n  return half - sampler;\n}\n"
      "void main()\n{\n  float mix = 0.5;\n  float fract = mod(mix, 0.25);\n  float mul = fract * 2.0;\n"
      "  float4 vector = input.position;\n  float4x4 matrix = world_view_proj;\n"
      "  output.position = vector * matrix;\n  output.color = input.color * mul;\n"
      "  output.texture_coordinate = input.texture_coordinate;\n  output.texture = input.texture_coordinate;\n"
      "  output.sampler = float4(mix);\n}\n";
  const char* pixel =
      "float4 filter(float4 sample)\n{\n  return sample * 0.5;\n}\n"
      "void main()\n{\n  float half = 0.5;\n  float4 smooth = sampleTexture(texture.diffuse, input.texture * half);\n"
      "  output.color = filter(smooth) + input.sampler;\n}\n";
  for (int target : kTargets) {
    SCOPED_TRACE(TargetName(target));
    for (int type : {SHADER_TYPE_VERTEX, SHADER_TYPE_PIXEL}) {
      Translation translation =
          TranslateSource(description, target, type, type == SHADER_TYPE_VERTEX ? vertex : pixel, 1);
      ASSERT_TRUE(translation.ok) << translation.messages;
      EXPECT_EQ("", shader_validator::Validate(translation.code, target, type, testing::TempDir()));
    }
  }
}

}  // namespace
