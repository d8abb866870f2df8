// Long operator chains: the translator runs on a thread with a stack of its own and must answer
// with a positioned "memory exhausted" instead of running out of stack in the parser or the code
// writers. The engine translates on its 2 MB main thread under Windows; a sanitizer build's
// frames are several times larger, so the test thread gets 4 MB (a 20000-term chain needed far
// more than that before its height was bounded).
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "shader_fixtures.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

const size_t kStackBytes = 4 << 20;

struct LimitJob {
  const std::string* source;
  int target;
  Translation result;
};

// Translates the pixel source for the target on a thread whose stack is kStackBytes.
Translation TranslateOnSmallStack(const std::string& source, int target) {
  LimitJob job{&source, target, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    LimitJob* job = static_cast<LimitJob*>(argument);
    job->result = TranslateSource(shader_fixtures::FeatureDescription(), job->target, SHADER_TYPE_PIXEL,
                                  job->source->c_str(), 1);
    return nullptr;
  };
  EXPECT_EQ(0, pthread_create(&thread, &attributes, run, &job));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return job.result;
}

std::string Repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string InMain(const std::string& statement) {
  return "void main()\n{\n  float4 v = tint;\n  float f = strength;\n  " + statement + "\n  output.color = v * f;\n}\n";
}

struct ChainCase {
  const char* name;
  std::string source;
};

// Each chain is thousands of operators long on line 5 (the 3000-term sum is 45 KB).
const ChainCase kChains[] = {
    {"Sum", InMain("f = f" + Repeated(" + f", 20000) + ";")},
    {"Products", InMain("f = f" + Repeated(" * f", 20000) + ";")},
    {"Comparisons", InMain("bool b = f < f" + Repeated(" && f < f", 10000) + ";")},
    {"Ors", InMain("bool b = flag" + Repeated(" || flag", 20000) + ";")},
    {"PostIncrements", InMain("f" + Repeated("++", 20000) + ";")},
    {"Subscripts", InMain("f = v" + Repeated("[0]", 20000) + ";")},
    {"ParenthesisedChains", InMain("f = " + Repeated("(f" + Repeated(" + f", 150) + ") + ", 150) + "f;")},
    {"Calls", InMain("f = " + Repeated("abs(f) + ", 20000) + "f;")},
};

class TranslatorLimits : public testing::TestWithParam<ChainCase> {};

TEST_P(TranslatorLimits, LongChainsReportMemoryExhausted) {
  for (int target : {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9, TARGET_HLSL11}) {
    SCOPED_TRACE(TargetName(target));
    Translation translation = TranslateOnSmallStack(GetParam().source, target);
    EXPECT_FALSE(translation.ok);
    EXPECT_EQ(0u, translation.messages.find("Error (5:")) << translation.messages.substr(0, 200);
    EXPECT_NE(std::string::npos, translation.messages.find("): memory exhausted\n")) << translation.messages.substr(0, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, TranslatorLimits, testing::ValuesIn(kChains),
                         [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// A chain as tall as the bound allows translates and its text is written in full.
TEST(TranslatorLimits, ChainBelowTheBoundTranslates) {
  for (int target : {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9, TARGET_HLSL11}) {
    SCOPED_TRACE(TargetName(target));
    Translation translation = TranslateOnSmallStack(InMain("f = f" + Repeated(" + f", 190) + ";"), target);
    ASSERT_TRUE(translation.ok) << translation.messages;
    EXPECT_NE(std::string::npos, translation.code.find("_u_f = _u_f" + Repeated(" + _u_f", 190) + ";"));
  }
}

// The exact position: the operator after the tree grew past the bound.
TEST(TranslatorLimits, PositionOfTheChainError) {
  Translation translation = TranslateOnSmallStack(InMain("f = f" + Repeated(" + f", 300) + ";"), TARGET_HLSL9);
  // "  f = f" then " + f" per term: the 200th "+" makes the tree 201 levels tall; the error is
  // at the next "+": column 9 (the first "+") + 4 * 200.
  EXPECT_EQ("Error (5:809): memory exhausted\n", translation.messages);
}

}  // namespace
