// The realistic shaders (realistic_shaders.h), vertex and pixel, translated for ESSL20, GLSL21,
// HLSL9 and HLSL11; glslangValidator checks each text.
#include <gtest/gtest.h>

#include "realistic_shaders.h"
#include "shadertool/translator.h"
#include "validator.h"

namespace {

using namespace ShaderTool;
using realistic_shaders::RealisticShader;

class RealisticShaders : public testing::TestWithParam<RealisticShader> {};

// Each shader is translated as vertex and pixel code for four targets. A failed translation stops
// the test; glslangValidator checks the text only where the tool is found.
TEST_P(RealisticShaders, TranslateAndValidateForEveryTarget) {
  const RealisticShader& shader = GetParam();
  Description description = realistic_shaders::SpriteDescription();
  for (int target : {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9, TARGET_HLSL11}) {
    for (int type : {SHADER_TYPE_VERTEX, SHADER_TYPE_PIXEL}) {
      SCOPED_TRACE(std::string(TargetName(target)) + (type == SHADER_TYPE_VERTEX ? " vertex" : " pixel"));
      Translation translation =
          TranslateSource(description, target, type, type == SHADER_TYPE_VERTEX ? shader.vertex : shader.pixel, 1);
      ASSERT_TRUE(translation.ok) << translation.messages;
      if (shader_validator::ValidatorPresent()) {
        EXPECT_EQ("", shader_validator::Validate(translation.code, target, type, testing::TempDir()));
      }
    }
  }
  // The skip comes after the loops, so even without the validator every translation is checked for
  // success before the test is marked skipped.
  if (!shader_validator::ValidatorPresent()) GTEST_SKIP() << "glslangValidator is not installed";
}

INSTANTIATE_TEST_SUITE_P(Shaders, RealisticShaders, testing::ValuesIn(realistic_shaders::Shaders()),
                         [](const testing::TestParamInfo<RealisticShader>& info) { return std::string(info.param.name); });

}  // namespace
