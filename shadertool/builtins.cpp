/*
 * Builds the two tables the analyzer resolves against, each once on first use. The first is a flat
 * list of operator rows, each holding an operator and its result, left and right types, which
 * LookupOperator scans in order. The second maps a name to its overloads: the built-in functions
 * and, under each type's source name, its constructors. A type of 0 means no match, the same value
 * the analyzer treats as an error already reported. Within one name the overloads keep the order
 * they were added in, which decides the winner when several match.
 */
#include "shadertool/builtins.h"

#include <map>

#include "shadertool/language.h"

namespace ShaderTool {

namespace {

// The scalar float and the float vectors, the shapes each element-wise function is given for.
const int kGen[] = {OV_SHADER_FLOAT, OV_SHADER_FLOAT2, OV_SHADER_FLOAT3, OV_SHADER_FLOAT4};
// These three arrays are parallel: index i holds the type of size i+2 of each kind, which the
// subscript, multiply and matrix loops rely on.
const int kFloatVectors[] = {OV_SHADER_FLOAT2, OV_SHADER_FLOAT3, OV_SHADER_FLOAT4};
const int kIntVectors[] = {TYPE_INT2, TYPE_INT3, TYPE_INT4};
const int kMatrices[] = {OV_SHADER_FLOAT2X2, OV_SHADER_FLOAT3X3, OV_SHADER_FLOAT4X4};
const int kFloatTypes[] = {OV_SHADER_FLOAT,    OV_SHADER_FLOAT2,   OV_SHADER_FLOAT3,   OV_SHADER_FLOAT4,
                           OV_SHADER_FLOAT2X2, OV_SHADER_FLOAT3X3, OV_SHADER_FLOAT4X4};
// Every type that has arithmetic: int, the float types and the int vectors.
const int kArithmetic[] = {OV_SHADER_INT,      OV_SHADER_FLOAT,    OV_SHADER_FLOAT2,   OV_SHADER_FLOAT3, OV_SHADER_FLOAT4,
                           OV_SHADER_FLOAT2X2, OV_SHADER_FLOAT3X3, OV_SHADER_FLOAT4X4, TYPE_INT2,     TYPE_INT3,
                           TYPE_INT4};

// Rows for "-", "/" and their assignments: T op T (float .. float3x3 and float4x4), T op float
// (float2 .. float4x4), int op int, intN op int, intN op intN.
void AddSubtractLike(std::vector<OperatorEntry>* table, int op) {
  // Every row here has the left operand's type as its result, which is why "*=" takes these rows
  // too. There is no row with a float on the left, so 1.0 - v with v a float3 matches nothing.
  for (int type : kFloatTypes) table->push_back({op, type, type, type});
  for (int type : kFloatTypes)
    if (type != OV_SHADER_FLOAT) table->push_back({op, type, type, OV_SHADER_FLOAT});
  table->push_back({op, OV_SHADER_INT, OV_SHADER_INT, OV_SHADER_INT});
  for (int type : kIntVectors) {
    table->push_back({op, type, type, OV_SHADER_INT});
    table->push_back({op, type, type, type});
  }
}

// Rows for "*" (multiply = true) and "+": the scalar combinations, then vector and matrix forms.
void AddMultiplyLike(std::vector<OperatorEntry>* table, int op, bool multiply) {
  // On its first pass the float-type loop gives float op float. The guard keeps the reverse row
  // from adding it twice.
  table->push_back({op, OV_SHADER_INT, OV_SHADER_INT, OV_SHADER_INT});
  for (int type : kFloatTypes) {
    table->push_back({op, type, OV_SHADER_FLOAT, type});
    if (type != OV_SHADER_FLOAT) table->push_back({op, type, type, OV_SHADER_FLOAT});
  }
  if (multiply) {
    // Only multiply has same-size vector products, vector times matrix giving the vector, and
    // matrix products. A matrix times a vector finds no row.
    for (int i = 0; i < 3; ++i) {
      table->push_back({op, kFloatVectors[i], kFloatVectors[i], kFloatVectors[i]});
      table->push_back({op, kFloatVectors[i], kFloatVectors[i], kMatrices[i]});
      table->push_back({op, kMatrices[i], kMatrices[i], kMatrices[i]});
    }
  } else {
    for (int type : kFloatTypes)
      if (type != OV_SHADER_FLOAT) table->push_back({op, type, type, type});
  }
  for (int type : kIntVectors) {
    table->push_back({op, type, OV_SHADER_INT, type});
    table->push_back({op, type, type, OV_SHADER_INT});
    table->push_back({op, type, type, type});
  }
}

std::vector<OperatorEntry> BuildOperatorTable() {
  std::vector<OperatorEntry> table;
  for (int i = 0; i < 3; ++i) {
    // Indexing a float vector gives a float, a matrix gives its row vector of the same size, and
    // an int vector gives an int. The index is always an int.
    table.push_back({OP_SUBSCRIPT, OV_SHADER_FLOAT, kFloatVectors[i], OV_SHADER_INT});
    table.push_back({OP_SUBSCRIPT, kFloatVectors[i], kMatrices[i], OV_SHADER_INT});
    table.push_back({OP_SUBSCRIPT, OV_SHADER_INT, kIntVectors[i], OV_SHADER_INT});
  }
  for (int op : {OP_POST_DECREMENT, OP_POST_INCREMENT, OP_PRE_DECREMENT, OP_PRE_INCREMENT, OP_NEGATE, OP_PLUS})
    for (int type : kArithmetic) table.push_back({op, type, type, 0});
  table.push_back({OP_NOT, OV_SHADER_BOOL, OV_SHADER_BOOL, 0});

  AddMultiplyLike(&table, OP_MULTIPLY, true);
  AddMultiplyLike(&table, OP_ADD, false);
  for (int op : {OP_DIVIDE, OP_SUBTRACT, OP_DIVIDE_ASSIGN, OP_SUBTRACT_ASSIGN, OP_MULTIPLY_ASSIGN})
    AddSubtractLike(&table, op);
  // "+=" follows "+" where the result is the left operand's type.
  std::vector<OperatorEntry> add_assign;
  // The rows are gathered apart and appended after the loop, because pushing into table while
  // iterating it could invalidate the iterators. float3 + float yields float3 += float. float +
  // float3 is left out, because its result isn't the left type.
  for (const OperatorEntry& entry : table)
    if (entry.op == OP_ADD && entry.result == entry.left) add_assign.push_back({OP_ADD_ASSIGN, entry.result, entry.left, entry.right});
  table.insert(table.end(), add_assign.begin(), add_assign.end());

  // Comparisons. Scalar ints compare as well as floats (loop counters need it).
  for (int op : {OP_LESS, OP_GREATER, OP_LESS_EQUAL, OP_GREATER_EQUAL}) {
    // Ordering compares scalars only. Equality pairs equal types of any arithmetic kind or bool
    // and gives one bool.
    table.push_back({op, OV_SHADER_BOOL, OV_SHADER_FLOAT, OV_SHADER_FLOAT});
    table.push_back({op, OV_SHADER_BOOL, OV_SHADER_INT, OV_SHADER_INT});
  }
  for (int op : {OP_EQUAL, OP_NOT_EQUAL}) {
    table.push_back({op, OV_SHADER_BOOL, OV_SHADER_BOOL, OV_SHADER_BOOL});
    for (int type : kArithmetic) table.push_back({op, OV_SHADER_BOOL, type, type});
  }
  table.push_back({OP_AND, OV_SHADER_BOOL, OV_SHADER_BOOL, OV_SHADER_BOOL});
  table.push_back({OP_OR, OV_SHADER_BOOL, OV_SHADER_BOOL, OV_SHADER_BOOL});

  table.push_back({OP_SELECTION, OV_SHADER_BOOL, OV_SHADER_BOOL, OV_SHADER_BOOL});
  for (int type : kArithmetic) {
    table.push_back({OP_SELECTION, type, type, type});
    table.push_back({OP_ASSIGN, type, type, type});
  }
  table.push_back({OP_ASSIGN, OV_SHADER_BOOL, OV_SHADER_BOOL, OV_SHADER_BOOL});
  return table;
}

using OverloadMap = std::map<std::string, std::vector<BuiltinFunction>>;

// The two flags come in Add's order, cast_form then constructor, and are placed in the overload in
// the other order.
void Add(OverloadMap* map, const std::string& name, int result, std::vector<int> arguments, bool cast_form = false,
         bool constructor = false) {
  (*map)[name].push_back({name, result, std::move(arguments), constructor, cast_form});
}

// Constructors of a vector type of `size` components over the scalar `scalar`: the shapes of
// float2, float3 and float4 (vector(T) builds the vector type of the matching size).
void AddVectorConstructors(OverloadMap* map, int size, bool is_int) {
  // V(1) is the scalar of the kind. Each size gets a one-scalar constructor marked as a cast form,
  // and taking a larger vector is also a cast form: float2(float4) is one, float2(float2) is not.
  // The size-4 list covers each split of four components, so float4(float3, float) matches {V(3),
  // s}.
  auto V = [is_int](int n) { return is_int ? IntVector(n) : FloatVector(n); };
  int type = V(size);
  std::string name = SourceTypeName(type);
  int s = V(1);
  auto add = [&](std::vector<int> arguments, bool cast_form) { Add(map, name, type, arguments, cast_form, true); };
  add({s}, true);
  switch (size) {
    case 2:
      add({s, s}, false);
      add({V(2)}, false);
      add({V(3)}, true);
      add({V(4)}, true);
      break;
    case 3:
      add({s, s, s}, false);
      add({s, V(2)}, false);
      add({V(2), s}, false);
      add({V(3)}, false);
      add({V(4)}, true);
      break;
    case 4:
      add({s, s, s, s}, false);
      add({s, s, V(2)}, false);
      add({s, V(2), s}, false);
      add({s, V(3)}, false);
      add({V(2), s, s}, false);
      add({V(2), V(2)}, false);
      add({V(3), s}, false);
      add({V(4)}, false);
      break;
  }
}

OverloadMap BuildBuiltins() {
  OverloadMap map;
  for (const char* name : {"abs", "acos", "asin", "atan", "ceil", "cos", "degrees", "exp", "exp2", "floor", "frac",
                           "log", "log2", "normalize", "radians", "rsqrt", "saturate", "sign", "sin", "sqrt", "tan"})
    for (int type : kGen) Add(&map, name, type, {type});
  for (const char* name : {"atan2", "max", "min", "pow", "reflect", "step"})
    for (int type : kGen) Add(&map, name, type, {type, type});
  for (const char* name : {"clamp", "smoothstep"})
    for (int type : kGen) Add(&map, name, type, {type, type, type});
  for (int type : kGen) Add(&map, "lerp", type, {type, type, type});
  for (int type : kFloatVectors) Add(&map, "lerp", type, {type, type, OV_SHADER_FLOAT});
  for (int type : kGen) {
    Add(&map, "dot", OV_SHADER_FLOAT, {type, type});
    Add(&map, "distance", OV_SHADER_FLOAT, {type, type});
    Add(&map, "length", OV_SHADER_FLOAT, {type});
  }
  Add(&map, "cross", OV_SHADER_FLOAT3, {OV_SHADER_FLOAT3, OV_SHADER_FLOAT3});
  for (const char* name : {"all", "any"}) {
    for (int type : kFloatVectors) Add(&map, name, OV_SHADER_BOOL, {type});
    for (int type : kIntVectors) Add(&map, name, OV_SHADER_BOOL, {type});
  }
  for (int type : kMatrices) Add(&map, "transpose", type, {type});
  // The texture functions take a 2D texture first, the type the analyzer gives the texture
  // object's members.
  Add(&map, "sampleTexture", OV_SHADER_FLOAT4, {OV_SHADER_TEXTURE_2D, OV_SHADER_FLOAT2});
  Add(&map, "sampleTextureGrad", OV_SHADER_FLOAT4, {OV_SHADER_TEXTURE_2D, OV_SHADER_FLOAT2, OV_SHADER_FLOAT2, OV_SHADER_FLOAT2});
  Add(&map, "sampleTextureLod", OV_SHADER_FLOAT4, {OV_SHADER_TEXTURE_2D, OV_SHADER_FLOAT2, OV_SHADER_FLOAT});
  Add(&map, "sampleTextureLodOffset", OV_SHADER_FLOAT4, {OV_SHADER_TEXTURE_2D, OV_SHADER_FLOAT2, OV_SHADER_FLOAT, TYPE_INT2});

  // Constructors.
  for (int scalar : {OV_SHADER_BOOL, OV_SHADER_FLOAT, OV_SHADER_INT}) {
    std::string name = SourceTypeName(scalar);
    for (int argument : {OV_SHADER_BOOL, OV_SHADER_FLOAT}) Add(&map, name, scalar, {argument}, false, true);
  }
  for (int size = 2; size <= 4; ++size) {
    AddVectorConstructors(&map, size, false);
    AddVectorConstructors(&map, size, true);
  }
  // A matrix is built from rows*rows floats, from rows row vectors, or from any matrix at least as
  // large. Taking a larger matrix is a cast form: float3x3(float4x4) is one.
  for (int rows = 2; rows <= 4; ++rows) {
    int type = kMatrices[rows - 2];
    std::string name = SourceTypeName(type);
    Add(&map, name, type, std::vector<int>(rows * rows, OV_SHADER_FLOAT), false, true);
    Add(&map, name, type, std::vector<int>(rows, FloatVector(rows)), false, true);
    for (int from = rows; from <= 4; ++from) Add(&map, name, type, {kMatrices[from - 2]}, from != rows, true);
  }
  return map;
}

}  // namespace

const std::vector<OperatorEntry>& OperatorTable() {
  static const std::vector<OperatorEntry> table = BuildOperatorTable();
  return table;
}

int LookupOperator(int op, int left, int right) {
  for (const OperatorEntry& entry : OperatorTable())
    if (entry.op == op && entry.left == left && entry.right == right) return entry.result;
  return 0;
}

// Returns null for a name with no overloads. The analyzer also uses this to reserve names.
const std::vector<BuiltinFunction>* BuiltinOverloads(const std::string& name) {
  static const OverloadMap builtins = BuildBuiltins();
  auto found = builtins.find(name);
  return found == builtins.end() ? nullptr : &found->second;
}

}  // namespace ShaderTool
