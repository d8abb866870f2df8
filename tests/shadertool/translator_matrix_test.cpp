// Matrices mean the same on every target (docs/shading-language.md): a constructor's arguments
// fill rows, `m[i]` is row i, `v * m` multiplies the row vector v by m, `a * b` is the matrix
// product, and an uploaded constant's data is the matrix column by column (the engine's
// transforms, kept row by row for column vectors, are the same bytes). Each case folds a pixel
// shader with non-symmetric matrices to the four numbers each target computes
// (constant_folder.h), for matrices built in the shader and for uploaded constants alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constant_folder.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

// One vertex output and pixel constants of the three matrix types; `pad` keeps the HLSL11
// constant buffer from being empty once the matrices are replaced by their uploaded values.
Description MatrixDescription() {
  Description description;
  description.vertex_outputs = {{"position", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_POSITION, 0},
                                {"color", OV_SHADER_FLOAT4, OUTPUT_SEMANTIC_COLOR, 0}};
  description.pixel_constants = {{"pad", OV_SHADER_FLOAT, 1, CONSTANT_SEMANTIC_NONE},
                                 {"m", OV_SHADER_FLOAT2X2, 1, CONSTANT_SEMANTIC_NONE},
                                 {"r3", OV_SHADER_FLOAT3X3, 1, CONSTANT_SEMANTIC_NONE},
                                 {"u", OV_SHADER_FLOAT4X4, 1, CONSTANT_SEMANTIC_NONE}};
  description.pixel_outputs = {"color"};
  return description;
}

// The uploaded data of each matrix constant: 1, 2, 3 ... as the program hands them to the
// engine; `transposed` lists them row by row of the n x n matrix they fill when read in order
// (element (r, c) is number c * n + r + 1).
std::string UploadedValues(int size, bool transposed) {
  std::string text;
  for (int i = 0; i < size * size; ++i) {
    int value = transposed ? (i % size) * size + i / size + 1 : i + 1;
    text += (i ? ", " : "") + std::to_string(value) + ".0";
  }
  return text;
}

void ReplaceLine(std::string* code, const std::string& line, const std::string& replacement) {
  size_t at = code->find(line + "\n");
  ASSERT_NE(std::string::npos, at) << line << " in\n" << *code;
  code->replace(at, line.size() + 1, replacement);
}

// Stands in for the renderer's upload of the matrix constants: each declaration is replaced by a
// constant holding what the target's shader reads after the upload. The Direct3D 9 renderer
// writes the data with SetMatrixTranspose, so HLSL reads the transpose of the data taken row by
// row (HLSL11 the same); a GLSL renderer hands the data over transposed too (glUniformMatrix*fv
// with transpose GL_TRUE, or transposed first under GLSL ES), so GLSL holds the data row by row,
// which its column-filling constructor gets from the transposed order.
void UploadMatrices(std::string* code, int target) {
  struct Matrix {
    const char* name;
    const char* glsl;
    const char* hlsl;
    int size;
  };
  const Matrix matrices[] = {{"m", "mat2", "float2x2", 2}, {"r3", "mat3", "float3x3", 3}, {"u", "mat4", "float4x4", 4}};
  bool hlsl = target == TARGET_HLSL9 || target == TARGET_HLSL11;
  std::string definitions;
  for (const Matrix& matrix : matrices) {
    if (hlsl) {
      ReplaceLine(code, std::string(target == TARGET_HLSL11 ? "\t" : "") + matrix.hlsl + " " + matrix.name + ";", "");
      definitions += std::string("static const ") + matrix.hlsl + " " + matrix.name + " = transpose(" + matrix.hlsl + "(" +
                     UploadedValues(matrix.size, false) + "));\n";
    } else {
      ReplaceLine(code, std::string("uniform ") + matrix.glsl + " " + matrix.name + ";",
                  std::string("const ") + matrix.glsl + " " + matrix.name + " = " + matrix.glsl + "(" +
                      UploadedValues(matrix.size, true) + ");\n");
    }
  }
  if (hlsl) code->insert(code->find("PixelOutput main"), definitions);
}

struct MatrixCase {
  const char* name;
  const char* body;  // the body of main
  std::vector<double> expected;
  int skipped_targets;  // targets without a function the case uses
};

const MatrixCase kCases[] = {
    {"RowVectorTimesConstructed",
     "  output.color = float4(float2(1.0, 0.0) * float2x2(1.0, 2.0, 3.0, 4.0), float2(0.0, 1.0) * float2x2(1.0, 2.0, 3.0, 4.0));",
     {1, 2, 3, 4}, 0},
    {"ProductRows",
     "  float2x2 a = float2x2(1.0, 2.0, 3.0, 4.0);\n  float2x2 b = float2x2(5.0, 6.0, 7.0, 8.0);\n  float2x2 p = a * b;\n"
     "  output.color = float4(p[0], p[1]);",
     {19, 22, 43, 50}, 0},
    {"VectorRowsAndAssignments",
     "  float2x2 a = float2x2(float2(1.0, 2.0), float2(3.0, 4.0));\n  float2 v = float2(1.0, 1.0) * a;\n"
     "  float2x2 b = a;\n  b *= float2x2(0.0, 1.0, 1.0, 0.0);\n  output.color = float4(v, b[0]);",
     {4, 6, 2, 1}, 0},
    {"ThreeByThree",
     "  float3x3 r = float3x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0);\n"
     "  output.color = float4(float3(1.0, 2.0, 3.0) * r, r[2].z);",
     {30, 36, 45, 10}, 0},
    {"Transpose",
     "  float2x2 t = transpose(float2x2(1.0, 2.0, 3.0, 4.0));\n  output.color = float4(t[0], float2(0.0, 1.0) * t);",
     {1, 3, 2, 4}, TARGET_ESSL20},
    // m holds 1, 2, 3, 4 column by column: its rows are (1, 3) and (2, 4).
    {"Uploaded2x2", "  output.color = float4(float2(1.0, 0.0) * m, m[1]);", {1, 3, 2, 4}, 0},
    {"UploadedRowsAgreeWithProducts",
     "  float2 w = float2(2.0, 1.0);\n  float2 sum = w.x * m[0] + w.y * m[1];\n"
     "  output.color = float4(w * m - sum, (m * float2x2(0.0, 1.0, 1.0, 0.0))[0]);",
     {0, 0, 3, 1}, 0},
    {"Uploaded3x3", "  output.color = float4(float3(0.0, 0.0, 1.0) * r3, r3[0].y);", {3, 6, 9, 4}, 0},
    {"Uploaded4x4", "  output.color = float4(0.0, 1.0, 0.0, 0.0) * u + u[2];", {5, 13, 21, 29}, 0},
};

class TranslatorMatrices : public testing::TestWithParam<MatrixCase> {};

TEST_P(TranslatorMatrices, EveryTargetComputesTheSameNumbers) {
  if (!shader_folder::FolderPresent()) GTEST_SKIP() << "glslangValidator, spirv-opt or spirv-dis is not installed";
  const MatrixCase& row = GetParam();
  std::string source = std::string("void main()\n{\n") + row.body + "\n}\n";
  for (int target : {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9, TARGET_HLSL11}) {
    if (row.skipped_targets & target) continue;
    SCOPED_TRACE(TargetName(target));
    Translation translation = TranslateSource(MatrixDescription(), target, SHADER_TYPE_PIXEL, source.c_str(), 1);
    ASSERT_TRUE(translation.ok) << translation.messages;
    std::string code = translation.code;
    UploadMatrices(&code, target);
    std::string error;
    std::vector<double> folded = shader_folder::FoldPixelOutput(code, target, testing::TempDir(), &error);
    EXPECT_EQ(row.expected, folded) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorMatrices, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

}  // namespace
