// The shading language's shared vocabulary: value types beyond the description's ones, token
// codes of both grammars, operator codes and the message list every stage writes to.
#pragma once

#include <string>

#include "orvel/ov_constants.h"

namespace ShaderTool {

// Value types of the language. 1..9 and 14 are the description's codes (OV_SHADER_* of
// orvel/ov_constants.h).
enum : int {
  TYPE_NONE = 0,
  TYPE_INT2 = 10,
  TYPE_INT3 = 11,
  TYPE_INT4 = 12,
  TYPE_VOID = 13,
  // The implicit objects' structure types (never written out).
  TYPE_INPUT_OBJECT = 100,
  TYPE_OUTPUT_OBJECT = 101,
  TYPE_TEXTURE_OBJECT = 102,
};

// The source name of a type ("float2", "_Input", ...), "?" for an unknown code.
const char* SourceTypeName(int type);
// Vectors: the number of components (1 for scalars, 0 for matrices and the rest).
int VectorSize(int type);
// Matrices: the number of rows (0 for anything else).
int MatrixSize(int type);
bool IsFloatType(int type);  // float .. float4x4
bool IsIntType(int type);    // int, int2 .. int4
// The float or int vector type with `size` components (size 1: the scalar).
int FloatVector(int size);
int IntVector(int size);

// Tokens of the shading language (the scanner's codes; 0 ends the input).
enum Token : int {
  T_END = 0,
  T_BOOL, T_FLOAT, T_FLOAT2, T_FLOAT2X2, T_FLOAT3, T_FLOAT3X3, T_FLOAT4, T_FLOAT4X4,
  T_INT, T_INT2, T_INT3, T_INT4, T_VOID,
  T_BREAK, T_CONST, T_CONTINUE, T_DISCARD, T_DO, T_ELSE, T_FOR, T_IF, T_RETURN, T_WHILE,
  T_BOOL_CONSTANT, T_FLOAT_CONSTANT, T_IDENTIFIER, T_INT_CONSTANT,
  T_DECREMENT_OP, T_INCREMENT_OP, T_GREATER_OR_EQUAL_OP, T_LESS_OR_EQUAL_OP, T_EQUALS_OP,
  T_NOT_EQUAL_OP, T_LOGICAL_AND_OP, T_LOGICAL_OR_OP, T_ADD_ASSIGN, T_DIVIDE_ASSIGN,
  T_MULTIPLY_ASSIGN, T_SUBTRACT_ASSIGN,
  T_ASTERISK, T_COLON, T_COMMA, T_DASH, T_EQUALS, T_EXCLAMATION, T_PERIOD, T_PLUS, T_QUESTION,
  T_SEMICOLON, T_SLASH, T_LEFT_BRACE, T_LEFT_BRACKET, T_LEFT_CHEVRON, T_LEFT_PARENTHESIS,
  T_RIGHT_BRACE, T_RIGHT_BRACKET, T_RIGHT_CHEVRON, T_RIGHT_PARENTHESIS, T_RESERVED,
  T_HASH,       // '#' (the preprocessor's PP_HASH; a syntax error in code)
  T_UNDEFINED,  // a single '&' or '|', or a character of no token
  // Preprocessor keywords (only the preprocessor's table yields these).
  T_PP_DEFINE, T_PP_ELIF, T_PP_ELSE, T_PP_ENDIF, T_PP_IF, T_PP_DEFINED_OP,
};

// Operators: internal codes and the names the operator table is keyed by.
enum Operator : int {
  OP_NONE = 0,
  OP_ADD = 1, OP_ASSIGN = 2, OP_ADD_ASSIGN = 3, OP_DIVIDE_ASSIGN = 4, OP_MULTIPLY_ASSIGN = 5,
  OP_SUBTRACT_ASSIGN = 6, OP_DIVIDE = 7, OP_EQUAL = 8, OP_GREATER = 10, OP_GREATER_EQUAL = 11,
  OP_LESS = 13, OP_LESS_EQUAL = 14, OP_AND = 15, OP_NOT = 16, OP_OR = 17, OP_MULTIPLY = 18,
  OP_NOT_EQUAL = 19, OP_POST_DECREMENT = 20, OP_POST_INCREMENT = 21, OP_PRE_DECREMENT = 22,
  OP_PRE_INCREMENT = 23, OP_SUBSCRIPT = 24, OP_SUBTRACT = 25, OP_CONDITION = 26,
  OP_SELECTION = 27, OP_NEGATE = 28, OP_PLUS = 29,
};

// Errors and warnings of one translation, as text.
struct Messages {
  std::string text;
  int errors = 0;
  int warnings = 0;
  void Error(int line, int column, const std::string& message);
  void Warning(int line, int column, const std::string& message);
  void Error(const std::string& message);  // without a position
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ShaderTool
