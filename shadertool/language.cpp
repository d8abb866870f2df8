/*
 * Maps the language's type codes to their source names, vector widths and matrix sizes through one
 * lookup table, and classifies float and int types. It also builds vector type codes from a width.
 * Messages collects diagnostics as text lines with running counts, and Format is the printf-style
 * helper that builds those lines.
 */
#include "shadertool/language.h"

#include <stdarg.h>
#include <stdio.h>

namespace ShaderTool {

namespace {
struct TypeRow {
  int type;
  const char* name;
  int vector_size;  // components of a scalar or vector, 0 otherwise
  int matrix_size;  // rows of a square matrix, 0 otherwise
};
const TypeRow kTypes[] = {
    {OV_SHADER_BOOL, "bool", 1, 0},         {OV_SHADER_FLOAT, "float", 1, 0},
    {OV_SHADER_FLOAT2, "float2", 2, 0},     {OV_SHADER_FLOAT3, "float3", 3, 0},
    {OV_SHADER_FLOAT4, "float4", 4, 0},     {OV_SHADER_FLOAT2X2, "float2x2", 0, 2},
    {OV_SHADER_FLOAT3X3, "float3x3", 0, 3}, {OV_SHADER_FLOAT4X4, "float4x4", 0, 4},
    {OV_SHADER_INT, "int", 1, 0},           {TYPE_INT2, "int2", 2, 0},
    {TYPE_INT3, "int3", 3, 0},           {TYPE_INT4, "int4", 4, 0},
    {TYPE_VOID, "void", 0, 0},           {OV_SHADER_TEXTURE_2D, "texture", 0, 0},
    {TYPE_INPUT_OBJECT, "_Input", 0, 0}, {TYPE_OUTPUT_OBJECT, "_Output", 0, 0},
    {TYPE_TEXTURE_OBJECT, "_Texture", 0, 0},
};
// Searches kTypes linearly. An unknown code yields nullptr, which the three lookups below turn
// into "?" or 0.
const TypeRow* Row(int type) {
  for (const TypeRow& row : kTypes)
    if (row.type == type) return &row;
  return nullptr;
}
}  // namespace

const char* SourceTypeName(int type) {
  const TypeRow* row = Row(type);
  return row ? row->name : "?";
}
int VectorSize(int type) {
  const TypeRow* row = Row(type);
  return row ? row->vector_size : 0;
}
int MatrixSize(int type) {
  const TypeRow* row = Row(type);
  return row ? row->matrix_size : 0;
}
bool IsFloatType(int type) { return type >= OV_SHADER_FLOAT && type <= OV_SHADER_FLOAT4X4; }
bool IsIntType(int type) { return type == OV_SHADER_INT || (type >= TYPE_INT2 && type <= TYPE_INT4); }
// Width 1 gives the scalar. Widths 2 to 4 count on from the two-component code, so IntVector(3) is
// 10 + 3 - 2 = 11, which is TYPE_INT3.
int FloatVector(int size) { return size == 1 ? OV_SHADER_FLOAT : OV_SHADER_FLOAT2 + size - 2; }
int IntVector(int size) { return size == 1 ? OV_SHADER_INT : TYPE_INT2 + size - 2; }

// Each call appends one newline-terminated line to text and bumps its counter, so the counts
// always match the lines added.
void Messages::Error(int line, int column, const std::string& message) {
  text += Format("Error (%i:%i): %s\n", line, column, message.c_str());
  ++errors;
}
void Messages::Warning(int line, int column, const std::string& message) {
  text += Format("Warning (%i:%i): %s\n", line, column, message.c_str());
  ++warnings;
}
void Messages::Error(const std::string& message) {
  text += "Error: " + message + "\n";
  ++errors;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measures the output first on a copy of the arguments, because one vsnprintf call uses up a
  // va_list. The second call writes length characters plus the terminating null, which
  // std::string's buffer has room for. A negative result from a failed format leaves the string
  // empty.
  int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) vsnprintf(&text[0], length + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace ShaderTool
