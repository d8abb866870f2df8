// The translator's messages with their positions: scanner, preprocessor, grammar, scopes,
// selections, operators and overloads. Sources start at line 10 of their description file.
#include <gtest/gtest.h>

#include "shader_fixtures.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

// One row of the table: its source is translated as an HLSL9 pixel shader whose first line is
// numbered 10, and `expected` is compared with the whole message text, so every message and their
// order are checked.
struct MessageCase {
  // Becomes the parameter part of the test name through the lambda in INSTANTIATE_TEST_SUITE_P, so
  // it has to be unique in kCases and made only of letters, digits and underscores.
  const char* name;
  // Built as a std::string so that rows can join directives, extra functions, InMain's output and
  // byte prefixes with +.
  std::string source;
  const char* expected;  // the whole message text; "" for a clean translation
};

std::string InMain(const std::string& body) { return "void main()\n{\n" + body + "\n  output.color = tint;\n}\n"; }

std::string NestedIfs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "#if 1\n";
  for (int i = 0; i < count; ++i) text += "#endif\n";
  return text + InMain("");
}

const MessageCase kCases[] = {
    // Scanner.
    {"LongIdentifier", InMain("  float " + std::string(65, 'a') + " = 1.0;"),
     "Error (12:9): Too many characters in a token (over 64).\n"},
    {"OctalValue", InMain("  int i = 017;\n  int j = 019;\n  float f = 019.5;"),
     "Error (13:11): Unexpected digit in octal literal.\n"},
    {"FloatExponent", InMain("  float f = 1e;\n  float g = 1.5f;"),
     "Error (12:13): Unexpected character in floating point literal.\n"},
    {"LeadingUnderscore", InMain("  float _x = 1.0;"), "Error (12:9): Identifier name beginning with an underscore.\n"},
    {"SingleAmpersand", InMain("  bool b = flag & flag;"), "Error (12:17): syntax error\n"},
    {"ReservedWord", InMain("  uint u;"), "Error (12:3): syntax error\n"},
    {"HexWithoutDigits", InMain("  int i = 0x;\n  int j = 0x1f;"),
     "Error (12:11): Unexpected character in hexadecimal literal.\n"},
    {"IntegersPastThirtyTwoBits",
     InMain("  int i = 2147483647;\n  int j = 2147483648;\n  int k = 0xFFFFFFFF;\n  int l = 0x100000000;\n"
            "  int m = 037777777777;\n  int n = 040000000000;\n  int o = 99999999999999999999999;"),
     "Error (13:11): Integer constant is too large.\nError (15:11): Integer constant is too large.\n"
     "Error (17:11): Integer constant is too large.\nError (18:11): Integer constant is too large.\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF" + InMain("  float f = 1.0;"), ""},
    // Preprocessor.
    {"SecondElse", "#if 0\n#else\n#else\n#endif\n#if 0\n#else\n#elif 1\n#endif\n" + InMain(""),
     "Error (12:1): Unexpected else directive.\nError (16:1): Unexpected elif directive.\n"},
    {"DirectivesInBlockComments", "/*\n#if 0\n*/\n" + InMain("") + "/* #endif\n#else\n#define A\n*/\n/**/ #if\n", "Error (22:6): syntax error\n"},
    {"SevenNestedIfs", NestedIfs(7), ""},
    {"EightNestedIfs", NestedIfs(8), "Error (17:1): Too many nested if directives.\n"},
    {"UnexpectedElse", "#else\n#elif 1\n#endif\n" + InMain(""),
     "Error (10:1): Unexpected else directive.\nError (11:1): Unexpected elif directive.\n"
     "Error (12:1): Unexpected endif directive.\n"},
    {"MissingEndif", "#if 1\n" + InMain(""), "Error (10:1): Expected endif directive.\n"},
    {"UndefinedInCondition", "#if FOO > 1\n#endif\n" + InMain(""), "Error (10:5): Undefined identifier 'FOO'.\n"},
    {"Redefinition", "#define A 1\n#define A 2\n" + InMain(""), "Error (11:9): Redefinition of 'A'.\n"},
    {"DefineFromUndefined", "#define B C\n" + InMain(""), "Error (10:11): Undefined identifier 'C'.\n"},
    {"Conditions",
     "#define A 2\n#define B A\n#if defined(A) && B * 2 == 4 && !defined C\n" + InMain("") +
         "#elif 1\nnot code\n#else\n#if UNDEFINED_HERE\n#endif\nnot code either\n#endif\n",
     ""},
    {"UnknownDirective", "#pragma optimize\n" + InMain(""), "Error (10:2): syntax error\n"},
    {"DirectiveLinesKeepPositions", "#define A 1\n#if A\n" + InMain("  float f = missing;") + "#endif\n",
     "Error (14:13): Undeclared identifier 'missing'.\n"},
    // Grammar.
    {"UnbalancedParenthesis", InMain("  float f = (1.0;"), "Error (12:17): syntax error\n"},
    {"LocalFunction", InMain("  float helper(float x);"), "Error (12:9): Local function declarations are not allowed.\n"},
    {"EmptyMain", "void main()\n{\n}\n", "Error (11:1): Function 'main' can not have an empty body.\n"},
    {"TooDeep", InMain("  float f = " + std::string(300, '(') + "1.0" + std::string(300, ')') + ";"),
     "Error (12:112): memory exhausted\n"},
    {"GlobalInitializerReadsInput", "float4 start = input.color;\nfloat4 end = tint;\n" + InMain(""),
     "Error (10:16): Global initializers can not use 'input'.\n"},
    {"GlobalInitializerReadsOutput", "float4 start = output.color * 2.0;\n" + InMain(""),
     "Error (10:16): Global initializers can not use 'output'.\n"},
    {"GlobalInitializerSamplesATexture", "float4 start = sampleTexture(texture.mask, float2(0.5, 0.5));\n" + InMain(""),
     "Error (10:30): Global initializers can not use 'texture'.\n"},
    // Scopes and functions.
    {"ShadowedGlobal", "float a;\n" + InMain("  for (int i = 0; i < 2; i++)\n  {\n    float a = 1.0;\n  }"),
     "Error (15:11): Variable 'a' has already been declared in the same or an outer scope.\n"},
    {"LoopVariableAgain", InMain("  for (int i = 0; i < 2; i++)\n  {\n    int i = 1;\n  }"),
     "Error (14:9): Variable 'i' has already been declared in the same or an outer scope.\n"},
    {"Undeclared", InMain("  float f = missing;"), "Error (12:13): Undeclared identifier 'missing'.\n"},
    {"UndeclaredSelected", InMain("  float f = nothing.x;"), "Error (12:13): Undeclared identifier 'nothing' used.\n"},
    {"DefinedTwice", "float f()\n{\n  return 1.0;\n}\nfloat f()\n{\n  return 2.0;\n}\n" + InMain(""),
     "Error (14:7): Function 'f' already has a definition.\n"},
    {"DeclaredTwice", "float f();\nfloat f();\n" + InMain(""), "Error (11:7): Function 'f' already has a declaration.\n"},
    {"BuiltinName", "float dot(float a)\n{\n  return a;\n}\n" + InMain(""),
     "Error (10:7): Name 'dot' is used by a built-in function.\n"},
    {"UndeclaredFunction", InMain("  float f = helper(1.0);"), "Error (12:13): Function 'helper' has not been declared.\n"},
    {"NoOverload", InMain("  float f = dot(tint.xy, tint.xyz);"),
     "Error (12:13): No instance of overloaded function 'dot' matches the argument list.\n"},
    {"NoConstructor", InMain("  float3 v = float3(tint.xy);"),
     "Error (12:14): No instance of overloaded function 'float3' matches the argument list.\n"},
    // Member and component selections.
    {"NoMember", InMain("  float4 v = input.nothing;"), "Error (12:20): 'input' has no member 'nothing'.\n"},
    {"NoTextureInVertexOutput", InMain("  float4 v = texture.glow;"), "Error (12:22): 'texture' has no member 'glow'.\n"},
    {"ConsecutiveSelection", InMain("  float f = tint.xy.x;"),
     "Error (12:21): Consecutive component selections are not allowed.\n"},
    {"MixedSelection", InMain("  float2 v = tint.xg;"), "Error (12:19): Invalid component selection 'xg' used.\n"},
    {"LongSelection", InMain("  float4 v = tint.xyzwx;"), "Error (12:19): Invalid component selection 'xyzwx' used.\n"},
    {"SelectionPastTheEnd", InMain("  float f = tint.xy.x;\n  float g = offsets[0].z;"),
     "Error (12:21): Consecutive component selections are not allowed.\n"
     "Error (13:24): Invalid component selection 'z' used.\n"},
    // Operators.
    {"MatrixTimesVector", InMain("  float3 v = rotation * tint.xyz;"),
     "Error (12:23): No operator '*' matches these operands.\n"},
    {"VectorTimesMatrix", InMain("  float3 v = tint.xyz * rotation;"), ""},
    {"IntFromFloat", InMain("  int i = strength;\n  i = 2.0;"),
     "Error (12:7): Assigning non-integer type to an integer type.\n"
     "Error (13:5): Assigning non-integer type to an integer type.\n"},
    {"NotOnFloat", InMain("  bool b = !strength;"), "Error (12:12): No operator '!' matches these operands.\n"},
    {"AssignDifferentSizes", InMain("  float2 v = tint.xy;\n  v = tint;"),
     "Error (13:5): No operator '=' matches these operands.\n"},
    {"LogicOnFloats", InMain("  bool b = strength && flag;"), "Error (12:21): No operator '&&' matches these operands.\n"},
    {"ConditionNotBool", InMain("  float f = strength ? 1.0 : 0.0;"),
     "Error (12:22): No operator '?' matches these operands.\n"},
    // Programs no target compiles.
    {"AssignInputInPixelShader", InMain("  input.color = tint;"),
     "Error (12:15): Can not assign to 'input' in a pixel shader.\n"},
    {"ConditionsNotBool",
     InMain("  if (strength)\n    discard;\n  while (count)\n    ;\n  for (int i = 0; i; i++)\n    ;\n  do\n    ;\n"
            "  while (strength);\n  if (flag && strength > 0.0)\n    ;"),
     "Error (12:7): Condition must be of type bool.\nError (14:10): Condition must be of type bool.\n"
     "Error (16:19): Condition must be of type bool.\nError (20:10): Condition must be of type bool.\n"},
    {"ReturnTypes",
     "float f()\n{\n  return tint;\n}\nvoid g()\n{\n  return 1.0;\n}\nfloat h()\n{\n  return;\n}\n"
     "float i()\n{\n  return count;\n}\n" + InMain(""),
     "Error (12:3): Function 'f' must return a 'float'.\nError (16:3): Function 'g' can not return a value.\n"
     "Error (20:3): Function 'h' must return a 'float'.\n"},
    {"AssignToConstantsAndExpressions",
     "const float k = 1.0;\n" +
         InMain("  k = 2.0;\n  strength = 1.0;\n  tint.x += 1.0;\n  (strength) = 1.0;\n  abs(strength) = 1.0;\n"
                "  float f = 1.0;\n  (f + 1.0)++;\n  ++strength;\n  f = 2.0;\n  f++;"),
     "Error (13:5): Can not assign to constant 'k'.\nError (14:12): Can not assign to constant 'strength'.\n"
     "Error (15:10): Can not assign to constant 'tint'.\nError (16:14): Can not assign to constant 'strength'.\n"
     "Error (17:17): Can not assign to an expression.\nError (19:12): Can not assign to an expression.\n"
     "Error (20:3): Can not assign to constant 'strength'.\n"},
    {"ConstLocalsNeedConstantInitializers",
     InMain("  const float a = 2.0 * 3.0;\n  const float b = a + 1.0;\n  const float c = strength;\n"
            "  const float4 d = float4(a, b, 0.0, 1.0);\n  const float e = sin(a) + float(2);\n  float x = 1.0;\n"
            "  const float g = x;\n  const float z;"),
     "Error (14:15): Const variable 'c' needs a constant initializer.\n"
     "Error (18:15): Const variable 'g' needs a constant initializer.\n"
     "Error (19:15): Const variable 'z' needs a constant initializer.\n"},
    {"RepeatedComponentsAssigned",
     InMain("  float4 v = tint;\n  v.xx = float2(1.0, 2.0);\n  v.xy = v.xx;\n  v.rgr += float3(1.0);"),
     "Error (13:5): Repeated components in the assigned selection 'xx'.\n"
     "Error (15:5): Repeated components in the assigned selection 'rgr'.\n"},
    {"JumpsOutsideLoops",
     "float f()\n{\n  break;\n  return 1.0;\n}\n" +
         InMain("  continue;\n  for (int i = 0; i < 2; i++)\n  {\n    if (i == 1)\n      break;\n    continue;\n  }\n"
                "  while (flag)\n    break;\n  do\n    continue;\n  while (flag);"),
     "Error (12:3): 'break' is only allowed in a loop.\nError (17:3): 'continue' is only allowed in a loop.\n"},
    {"VoidVariables", "void g;\n" + InMain("  void v;"),
     "Error (10:6): Variable 'g' can not be void.\nError (13:8): Variable 'v' can not be void.\n"},
    {"ArrayToValue", InMain("  float2 v = offsets;\n  float f = offsets;"),
     "Error (12:10): No operator '=' matches these operands.\nError (13:9): No operator '=' matches these operands.\n"},
    {"Recursion",
     "float f(float x);\nfloat g(float x)\n{\n  return f(x);\n}\nfloat f(float x)\n{\n  return g(x) + 1.0;\n}\n"
     "float h()\n{\n  return h();\n}\n" + InMain("  float a = f(1.0) + h();"),
     "Error (13:10): Recursive call of function 'f'.\nError (21:10): Recursive call of function 'h'.\n"},
    {"NoMain", "float f()\n{\n  return 1.0;\n}\n", "Error: Function 'main' is not defined.\n"},
    // The whole-program checks come after the other errors, unless a syntax error ended the parse.
    {"NoMainBesideOtherErrors", "float f()\n{\n  return missing;\n}\n",
     "Error (12:10): Undeclared identifier 'missing'.\nError: Function 'main' is not defined.\n"},
    {"RecursionBesideOtherErrors", "float h()\n{\n  return h() + missing;\n}\n" + InMain("  float a = h();"),
     "Error (12:16): Undeclared identifier 'missing'.\nError (12:10): Recursive call of function 'h'.\n"},
    {"NoWholeProgramChecksAfterASyntaxError", "float f()\n{\n  return 1.0\n}\n", "Error (13:1): syntax error\n"},
    {"MessagesAreCollected", InMain("  float f = missing;\n  float g = tint.xg;\n  int i = strength;"),
     "Error (12:13): Undeclared identifier 'missing'.\nError (13:18): Invalid component selection 'xg' used.\n"
     "Error (14:7): Assigning non-integer type to an integer type.\n"},
};

// Parameterized over MessageCase; each row of kCases becomes one instance of ReportsWithPositions.
class TranslatorMessages : public testing::TestWithParam<MessageCase> {};

// Sources read names they never declare (tint, strength, flag, count, rotation, offsets, input,
// texture); these have to come from FeatureDescription, because rows that use them translate
// without messages.
TEST_P(TranslatorMessages, ReportsWithPositions) {
  const MessageCase& row = GetParam();
  // The final 10 numbers the source's first line, so each reported line is 10 plus the zero-based
  // line within the source.
  Translation translation = TranslateSource(shader_fixtures::FeatureDescription(), TARGET_HLSL9, SHADER_TYPE_PIXEL,
                                            row.source.c_str(), 10);
  // Whole-text equality: an extra, missing or reordered message fails the row.
  EXPECT_EQ(row.expected, translation.messages);
  // A row expects success exactly when its expected text is empty. A row whose only output was a
  // warning would therefore fail this check.
  EXPECT_EQ(row.expected[0] == '\0', translation.ok);
  // Code is produced on every success and only on success.
  EXPECT_EQ(translation.ok, !translation.code.empty());
}

// Test names come out as Cases/TranslatorMessages.ReportsWithPositions/<name>.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorMessages, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// discard passes in pixel rows such as ConditionsNotBool; in a vertex shader it is reported at
// 12:3, the keyword's column after the two-space indent.
TEST(TranslatorMessages, DiscardOnlyInPixelShaders) {
  Translation translation = TranslateSource(shader_fixtures::FeatureDescription(), TARGET_HLSL9, SHADER_TYPE_VERTEX,
                                            "void main()\n{\n  discard;\n}\n", 10);
  EXPECT_EQ("Error (12:3): 'discard' is only allowed in a pixel shader.\n", translation.messages);
}

// GLSL attributes are read-only: a vertex shader that changes `input` translates for HLSL only.
TEST(TranslatorMessages, VertexInputIsReadOnlyInGLSL) {
  const char* source =
      "void main()\n{\n  input.position.x += 1.0;\n  input.color++;\n  input.color = input.position;\n"
      "  output.position = input.position;\n}\n";
  // Both GLSL targets must give the same three messages, which differ only in the target name that
  // Format inserts.
  for (int target : {TARGET_ESSL20, TARGET_GLSL21}) {
    Translation translation = TranslateSource(shader_fixtures::FeatureDescription(), target, SHADER_TYPE_VERTEX, source, 10);
    EXPECT_EQ(Format("Error (12:20): Target '%s' can not assign to 'input'.\n"
                     "Error (13:14): Target '%s' can not assign to 'input'.\n"
                     "Error (14:15): Target '%s' can not assign to 'input'.\n",
                     TargetName(target), TargetName(target), TargetName(target)),
              translation.messages);
  }
  // HLSL9 accepts the same source, so the restriction depends on the target and not on the
  // language.
  EXPECT_TRUE(TranslateSource(shader_fixtures::FeatureDescription(), TARGET_HLSL9, SHADER_TYPE_VERTEX, source, 10).ok);
}

// Translate, unlike TranslateSource, picks its text from description.sources by target and shader
// type.
TEST(TranslatorMessages, NoSourceForTheTarget) {
  Description description = shader_fixtures::DefaultDescription();
  // This vertex source is registered for HLSL9 only, so an HLSL11 vertex request finds no source.
  description.sources.push_back({shader_fixtures::DefaultVertexSource(), TARGET_HLSL9, SHADER_TYPE_VERTEX, 4, 1});
  Translation missing = Translate(description, TARGET_HLSL11, SHADER_TYPE_VERTEX);
  // The error has no position because no source text was translated.
  EXPECT_EQ("Error: No vertex shader was found for target HLSL11.\n", missing.messages);
  EXPECT_FALSE(missing.ok);
  // This pixel source is registered for TARGET_ALL, so the HLSL9 pixel request uses it. Its error
  // at column 18 (right after "  output.color = ") gets its line from this entry's numbers rather
  // than from a fixed start.
  description.sources.push_back({"void main()\n{\n  output.color = missing;\n}\n", TARGET_ALL, SHADER_TYPE_PIXEL, 20, 2});
  EXPECT_EQ("Error (24:18): Undeclared identifier 'missing'.\n", Translate(description, TARGET_HLSL9, SHADER_TYPE_PIXEL).messages);
  // The broken pixel source does not affect HLSL9 vertex translation, which still uses the first
  // entry.
  EXPECT_TRUE(Translate(description, TARGET_HLSL9, SHADER_TYPE_VERTEX).ok);
}

}  // namespace
