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
