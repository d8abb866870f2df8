// Under Wine: the default shader's vertex and pixel texts and the HLSL9 texts of the feature table
// compiled by D3DXCompileShader ("vs_3_0" or "ps_3_0", entry "main"), as the Direct3D 9 renderer
// compiles them. Wine's HLSL compiler covers
// only part of the language, so the cases it cannot take are marked in the feature table
// (wine_compiles = false) and skipped here:
// - IntMeetsFloat: calls of the shader's own functions ("Function ... is not defined").
// - Transpose: transpose.
// - Comparisons, Builtins, Atan2: intrinsics Wine does not define (all, any, atan2, most others)
//   and "?:".
// - ControlFlow: forward declarations, break, continue and discard.
// - Textures, TextureLevels: tex2D, tex2Dlod and tex2Dgrad.
// - VertexTransforms: indexing a constant array with a value read from the vertex.
// Those texts are checked with glslang's HLSL front end in the native build instead.
#include <windows.h>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "shader_feature_table.h"
#include "shader_fixtures.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

// An empty text when the compile succeeds, else the compiler's messages and the code.
std::string Compile(const std::string& code, int type) {
  ID3DXBuffer* shader = nullptr;
  ID3DXBuffer* errors = nullptr;
  HRESULT result = D3DXCompileShader(code.c_str(), static_cast<UINT>(code.size()), nullptr, nullptr, "main",
                                     type == SHADER_TYPE_VERTEX ? "vs_3_0" : "ps_3_0", 0, &shader, &errors, nullptr);
  std::string text;
  if (FAILED(result)) {
    text = "compile failed";
    if (errors) text += std::string(": ") + static_cast<const char*>(errors->GetBufferPointer());
    text += "\n--- code ---\n" + code;
  }
  if (shader) shader->Release();
  if (errors) errors->Release();
  return text;
}

// Wine's ntdll names its version; Windows' does not.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(D3DXCompile, DefaultShader) {
  Description description = shader_fixtures::DefaultDescription();
  Translation vertex = TranslateSource(description, TARGET_HLSL9, SHADER_TYPE_VERTEX, shader_fixtures::DefaultVertexSource(), 1);
  ASSERT_TRUE(vertex.ok) << vertex.messages;
  EXPECT_EQ("", Compile(vertex.code, SHADER_TYPE_VERTEX));
  Translation pixel = TranslateSource(description, TARGET_HLSL9, SHADER_TYPE_PIXEL, shader_fixtures::DefaultPixelSource(), 1);
  ASSERT_TRUE(pixel.ok) << pixel.messages;
  std::string messages = Compile(pixel.code, SHADER_TYPE_PIXEL);
  // Wine's compiler does not define tex2D, which the pixel text samples with; everything else in
  // the text must compile there too, and on Windows all of it.
  if (UnderWine() && messages.find("tex2D") != std::string::npos && messages.find("is not defined") != std::string::npos) {
    size_t line = messages.find("error");
    EXPECT_EQ(messages.find("error", line + 1), std::string::npos) << "errors besides tex2D:\n" << messages;
    return;
  }
  EXPECT_EQ("", messages);
}

TEST(D3DXCompile, FeatureTableInWinesSubset) {
  Description description = shader_fixtures::FeatureDescription();
  for (const shader_features::FeatureCase& feature : shader_features::Cases()) {
    if (!feature.wine_compiles) continue;
    SCOPED_TRACE(feature.name);
    Translation translation = TranslateSource(description, TARGET_HLSL9, feature.type, feature.source, 1);
    ASSERT_TRUE(translation.ok) << translation.messages;
    EXPECT_EQ("", Compile(translation.code, feature.type));
  }
}

}  // namespace
