// The operator table and the built-in functions' overload sets, filled once for the process.
#pragma once

#include <string>
#include <vector>

namespace ShaderTool {

// One row of the operator table: `op` applied to `left` (and `right`; 0 for unary operators)
// gives `result`.
struct OperatorEntry {
  int op;
  int result;
  int left;
  int right;
};

const std::vector<OperatorEntry>& OperatorTable();
// The result type of `op` on these operand types, 0 when the table has no row.
int LookupOperator(int op, int left, int right);

// One overload of a built-in function or constructor.
struct BuiltinFunction {
  std::string name;  // function name, or the type's source name for constructors
  int result;
  std::vector<int> arguments;
  bool constructor;
  bool cast_form;  // single-scalar or narrowing constructor: written as a cast in HLSL
};

// The overloads of a built-in name (constructors under their type's name); null for others.
const std::vector<BuiltinFunction>* BuiltinOverloads(const std::string& name);

}  // namespace ShaderTool
