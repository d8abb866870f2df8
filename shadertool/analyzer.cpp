/*
 * Checks a parsed shader unit against its description and the built-in tables while the parser
 * reduces it. Each action makes a node in the arena, looks names up in a stack of scopes whose
 * first map holds the description's constants and the implicit input, output and texture objects,
 * and types the node from the operator table or the overload lists. Errors go to the shared
 * Messages, and the int-to-float conversions a match needed are kept as bits in the node's
 * promoted field. Calls between user functions are gathered as bodies are read, and Finish, run
 * once after the whole unit, checks main and walks those calls for recursion.
 */
#include "shadertool/analyzer.h"

#include <string.h>

#include "shadertool/builtins.h"

namespace ShaderTool {

// Scope 0 is the global scope, which CloseScope never pops. Description constants enter it as
// const, and as arrays when their count is above one, but never as constant values. A pixel shader
// reads the vertex outputs as its input members, and all of its outputs are float4. Only a pixel
// shader gets a texture object, whose members are 2D textures.
Analyzer::Analyzer(const Description& description, int shader_type, NodeArena* arena, Messages* messages)
    : arena_(arena), messages_(messages), shader_type_(shader_type) {
  scopes_.emplace_back();
  std::map<std::string, Variable>& globals = scopes_.front();
  const std::vector<ShaderTool::Constant>& constants =
      shader_type == SHADER_TYPE_VERTEX ? description.vertex_constants : description.pixel_constants;
  for (const ShaderTool::Constant& constant : constants)
    globals[constant.name] = {constant.type, constant.count > 1, constant.count, true, Interface::None, false, true};
  if (shader_type == SHADER_TYPE_VERTEX) {
    for (const VertexInput& input : description.vertex_inputs) inputs_.push_back({input.name, input.type});
    for (const VertexOutput& output : description.vertex_outputs) outputs_.push_back({output.name, output.type});
  } else {
    for (const VertexOutput& output : description.vertex_outputs) inputs_.push_back({output.name, output.type});
    for (const std::string& output : description.pixel_outputs) outputs_.push_back({output, OV_SHADER_FLOAT4});
    for (const PixelTexture& texture : description.pixel_textures) textures_.push_back({texture.name, OV_SHADER_TEXTURE_2D});
  }
  // These are assigned after the constants, so a description constant named input, output or
  // texture is replaced here.
  globals["input"] = {TYPE_INPUT_OBJECT, false, 1, false, Interface::Input};
  globals["output"] = {TYPE_OUTPUT_OBJECT, false, 1, false, Interface::Output};
  if (shader_type == SHADER_TYPE_PIXEL) globals["texture"] = {TYPE_TEXTURE_OBJECT, false, 1, false, Interface::Texture};
}

const std::vector<InterfaceMember>& Analyzer::Members(Interface object) const {
  static const std::vector<InterfaceMember> none;
  switch (object) {
    case Interface::Input: return inputs_;
    case Interface::Output: return outputs_;
    case Interface::Texture: return textures_;
    default: return none;
  }
}

const Analyzer::Variable* Analyzer::Find(const std::string& name) const {
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    auto found = scope->find(name);
    if (found != scope->end()) return &found->second;
  }
  return nullptr;
}

// A name is taken by a variable in any open scope, by a user function or by any built-in name,
// constructor names such as float2 included. So a local can't shadow an outer variable or be
// called max.
bool Analyzer::NameTaken(const std::string& name) const {
  return Find(name) || functions_.count(name) || BuiltinOverloads(name);
}

// A taken name doesn't stop the remaining checks, so a duplicate still gets its void and
// initializer errors. Only a free name is stored, and constant_value is set only for a const whose
// initializer node is a constant value.
void Analyzer::DeclareVariable(Node* declarator, const ScannedToken& name, bool parameter) {
  bool constant_value = !declarator->kids.empty() && declarator->kids[0]->constant_value;
  if (NameTaken(name.text)) {
    messages_->Error(name.line, name.column,
                     Format("Variable '%s' has already been declared in the same or an outer scope.", name.text.c_str()));
  } else {
    scopes_.back()[name.text] = {declarator->type, false, 1, declarator->is_const, Interface::None,
                                 declarator->is_const && constant_value};
  }
  if (declarator->type == TYPE_VOID) {
    messages_->Error(name.line, name.column, Format("Variable '%s' can not be void.", name.text.c_str()));
    return;
  }
  // Every target folds a const when compiling: its value must be known then.
  if (declarator->is_const && !parameter && !constant_value &&
      (declarator->kids.empty() || declarator->kids[0]->type)) {
    // Parameters are skipped here, and so is an initializer whose type is 0, which was already
    // reported. Only a const with no initializer, or with a well-typed initializer that isn't
    // constant, lands here.
    messages_->Error(name.line, name.column, Format("Const variable '%s' needs a constant initializer.", name.text.c_str()));
    return;
  }
  if (declarator->kids.empty()) return;
  Node* value = declarator->kids[0];
  // Only a non-array int stored into a float is converted, marked by bit 1 on the declarator.
  // float x = 2 passes, int i = 2.0 gets the integer message, and an array initializer is always
  // refused.
  int target = declarator->type, source = value->type;
  if (target && source && value->array) {
    messages_->Error(name.line, name.column, "No operator '=' matches these operands.");
    return;
  }
  if (!target || !source || target == source) return;
  if (target == OV_SHADER_FLOAT && source == OV_SHADER_INT && !value->array) {
    declarator->promoted |= 1;
  } else if (IsIntType(target) && !IsIntType(source)) {
    messages_->Error(name.line, name.column, "Assigning non-integer type to an integer type.");
  } else {
    messages_->Error(name.line, name.column, "No operator '=' matches these operands.");
  }
}

// A second prototype for a known name is an error, and so is a second definition; a definition
// after a prototype is not. Either way the entry's result and parameter types are replaced by this
// one's, and defined never goes back to false.
void Analyzer::BeginFunction(Node* function, const ScannedToken& name, bool definition) {
  if (BuiltinOverloads(name.text)) {
    messages_->Error(name.line, name.column, Format("Name '%s' is used by a built-in function.", name.text.c_str()));
  } else {
    auto known = functions_.find(name.text);
    if (known != functions_.end()) {
      if (!definition)
        messages_->Error(name.line, name.column, Format("Function '%s' already has a declaration.", name.text.c_str()));
      else if (known->second.defined)
        messages_->Error(name.line, name.column, Format("Function '%s' already has a definition.", name.text.c_str()));
    }
    UserFunction& entry = functions_[name.text];
    entry.result = function->type;
    entry.parameters.clear();
    for (const Node* parameter : function->kids) entry.parameters.push_back(parameter->type);
    entry.defined = entry.defined || definition;
  }
  // The scope opens even when the name was refused, so the caller's EndFunction still closes
  // exactly this scope.
  if (!definition) return;
  OpenScope();
  current_function_ = function;
  for (Node* parameter : function->kids) {
    if (parameter->text.empty()) continue;
    ScannedToken parameter_name;
    parameter_name.line = parameter->line;
    parameter_name.column = parameter->column;
    parameter_name.text = parameter->text;
    DeclareVariable(parameter, parameter_name, true);
  }
}

void Analyzer::EndFunction() {
  CloseScope();
  current_function_ = nullptr;
}

// An undeclared name still yields a node, with type 0, so every action that gets it as an operand
// stays silent. user_name is set only for variables the shader declared, not for description
// constants or the implicit objects.
Node* Analyzer::Identifier(const ScannedToken& token, bool selected) {
  Node* node = Make(NodeKind::Identifier, token);
  node->text = token.text;
  const Variable* variable = Find(token.text);
  if (!variable) {
    messages_->Error(token.line, token.column,
                     Format(selected ? "Undeclared identifier '%s' used." : "Undeclared identifier '%s'.",
                            token.text.c_str()));
    return node;
  }
  node->type = variable->type;
  node->array = variable->array;
  node->count = variable->count;
  node->is_const = variable->is_const;
  node->constant_value = variable->constant_value;
  node->object = variable->object;
  node->user_name = !variable->description_constant && variable->object == Interface::None;
  return node;
}

Node* Analyzer::Constant(const ScannedToken& token) {
  NodeKind kind = token.code == T_INT_CONSTANT     ? NodeKind::IntConstant
                  : token.code == T_FLOAT_CONSTANT ? NodeKind::FloatConstant
                                                   : NodeKind::BoolConstant;
  Node* node = Make(kind, token);
  node->text = token.text;
  node->type = kind == NodeKind::IntConstant ? OV_SHADER_INT : kind == NodeKind::FloatConstant ? OV_SHADER_FLOAT : OV_SHADER_BOOL;
  node->constant_value = true;
  return node;
}

Node* Analyzer::Select(Node* base, const ScannedToken& member) {
  // Only the bare identifier input, output or texture takes this path. A Member node keeps the
  // object but isn't an Identifier, so in input.pos.xy the .xy is a component selection of the
  // member.
  if (base->object != Interface::None && base->kind == NodeKind::Identifier) {
    // Globals are initialised before main has its input or output.
    if (!current_function_)
      messages_->Error(base->line, base->column, Format("Global initializers can not use '%s'.", base->text.c_str()));
    // The global-initializer error doesn't stop the lookup. member_index is the member's position
    // in the list the constructor built from the description, and an unknown member leaves type 0.
    Node* node = Make(NodeKind::Member, member);
    node->kids.push_back(base);
    node->text = member.text;
    node->object = base->object;
    const std::vector<InterfaceMember>& members = Members(base->object);
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].name == member.text) {
        node->type = members[i].type;
        node->member_index = static_cast<int>(i);
        return node;
      }
    }
    messages_->Error(member.line, member.column,
                     Format("'%s' has no member '%s'.", base->text.c_str(), member.text.c_str()));
    return node;
  }
  Node* node = Make(NodeKind::Swizzle, member);
  node->kids.push_back(base);
  node->text = member.text;
  if (!base->type) return node;
  // A selection taken straight from a selection is refused, but one taken from a parenthesized
  // selection reaches the checks below.
  if (base->kind == NodeKind::Swizzle) {
    messages_->Error(member.line, member.column, "Consecutive component selections are not allowed.");
    return node;
  }
  // One set of letters, at most four of them, each naming a component the value has.
  static const char* const kSets[] = {"xyzw", "rgba"};
  // An array gets size 0 and fails. Each letter must come from one set and name an index under the
  // size. On a float3, xz and rb pass, xa mixes the sets, and w is past the end.
  int size = base->array ? 0 : VectorSize(base->type);
  bool valid = member.text.size() >= 1 && member.text.size() <= 4 && size >= 2;
  if (valid) {
    bool in_set[2] = {true, true};
    for (char letter : member.text) {
      for (int set = 0; set < 2; ++set) {
        const char* found = strchr(kSets[set], letter);
        if (!found || found - kSets[set] >= size) in_set[set] = false;
      }
    }
    valid = in_set[0] || in_set[1];
  }
  if (!valid) {
    messages_->Error(member.line, member.column, Format("Invalid component selection '%s' used.", member.text.c_str()));
    return node;
  }
  // The result has as many components as letters, int or float like the base. With one letter it
  // is the same type the constructor tables use as the scalar.
  int count = static_cast<int>(member.text.size());
  node->type = IsIntType(base->type) ? IntVector(count) : FloatVector(count);
  return node;
}

Node* Analyzer::Subscript(Node* base, Node* index, const ScannedToken& bracket) {
  Node* node = Make(NodeKind::Subscript, bracket);
  node->kids = {base, index};
  if (!base->type || !index->type) return node;
  // An array indexed by an int gives its element type. Otherwise the table gives a vector's
  // element or a matrix's row, and an array with a non-int index finds no row.
  if (base->array && index->type == OV_SHADER_INT) {
    node->type = base->type;
    return node;
  }
  node->type = base->array ? 0 : LookupOperator(OP_SUBSCRIPT, base->type, index->type);
  if (!node->type) messages_->Error(bracket.line, bracket.column, "No operator '[]' matches these operands.");
  return node;
}

Node* Analyzer::Unary(int op, Node* operand, const ScannedToken& token, bool postfix) {
  Node* node = Make(postfix ? NodeKind::Postfix : NodeKind::Unary, token);
  node->op = op;
  node->kids.push_back(operand);
  if (!operand->type) return node;
  // An increment also needs an assignable operand, so that error and a missing-operator error can
  // both be reported for one node.
  if (op == OP_PRE_INCREMENT || op == OP_PRE_DECREMENT || op == OP_POST_INCREMENT || op == OP_POST_DECREMENT)
    CheckAssignable(operand, token);
  node->type = operand->array ? 0 : LookupOperator(op, operand->type, 0);
  if (!node->type)
    messages_->Error(token.line, token.column, Format("No operator '%s' matches these operands.", token.text.c_str()));
  return node;
}

// Arrays never match, and the exact row is tried before any promotion. For 2 * v with v a float3
// there is no int-by-float3 row, so float * float3 is found and bit 1 marks the left operand. v -
// 1 finds float3 - float and sets bit 2. A compound assignment never promotes its left side, which
// is the target.
int Analyzer::Resolve(int op, Node* node, Node* left, Node* right) {
  if (left->array || right->array) return 0;
  int result = LookupOperator(op, left->type, right->type);
  if (result) return result;
  // An int scalar meets a float value: it is converted (written out where the target needs it).
  bool assignment = op == OP_ADD_ASSIGN || op == OP_SUBTRACT_ASSIGN || op == OP_MULTIPLY_ASSIGN || op == OP_DIVIDE_ASSIGN;
  if (!assignment && left->type == OV_SHADER_INT && IsFloatType(right->type)) {
    result = LookupOperator(op, OV_SHADER_FLOAT, right->type);
    if (result) node->promoted |= 1;
  } else if (right->type == OV_SHADER_INT && IsFloatType(left->type)) {
    result = LookupOperator(op, left->type, OV_SHADER_FLOAT);
    if (result) node->promoted |= 2;
  }
  return result;
}

Node* Analyzer::Binary(int op, Node* left, Node* right, const ScannedToken& token) {
  Node* node = Make(NodeKind::Binary, token);
  node->op = op;
  node->text = token.text;
  node->kids = {left, right};
  if (!left->type || !right->type) return node;
  node->type = Resolve(op, node, left, right);
  if (!node->type)
    messages_->Error(token.line, token.column, Format("No operator '%s' matches these operands.", token.text.c_str()));
  return node;
}

Node* Analyzer::Assign(int op, Node* left, Node* right, const ScannedToken& token) {
  Node* node = Make(NodeKind::Binary, token);
  node->op = op;
  node->text = token.text;
  node->kids = {left, right};
  if (!left->type || !right->type) return node;
  CheckAssignable(left, token);
  // Plain assignment of a non-int to an int gets its own message. With float x, x = 1 resolves
  // through bit 2, while with int i, i += 1.0 finds no row and gets the operator message.
  if (op == OP_ASSIGN && !left->array && !right->array && IsIntType(left->type) && !IsIntType(right->type)) {
    messages_->Error(token.line, token.column, "Assigning non-integer type to an integer type.");
    return node;
  }
  node->type = Resolve(op, node, left, right);
  if (!node->type)
    messages_->Error(token.line, token.column, Format("No operator '%s' matches these operands.", token.text.c_str()));
  return node;
}

Node* Analyzer::Conditional(Node* condition, Node* yes, Node* no, const ScannedToken& token) {
  Node* node = Make(NodeKind::Conditional, token);
  node->kids = {condition, yes, no};
  if (!condition->type || !yes->type || !no->type) return node;
  // The condition must be a scalar bool. The branches must share a type, because selection rows
  // pair equal types only and there is no promotion here, so b ? 1 : 2.0 is refused.
  if (condition->type != OV_SHADER_BOOL || condition->array) {
    messages_->Error(token.line, token.column, "No operator '?' matches these operands.");
    return node;
  }
  node->type = yes->array || no->array ? 0 : LookupOperator(OP_SELECTION, yes->type, no->type);
  if (!node->type) messages_->Error(token.line, token.column, "No operator ':' matches these operands.");
  return node;
}

bool Analyzer::MatchArguments(const std::vector<int>& parameters, const std::vector<Node*>& arguments, bool promote,
                              Node* call) {
  // The counts must agree, and arrays never match. With promote set, an int argument may fill a
  // float parameter, recorded as bit i for argument i, up to 32 arguments. call->promoted is
  // written only on a match: clamp(x, 0, 1) with x a float matches on the second pass with
  // promoted = 6.
  if (parameters.size() != arguments.size()) return false;
  unsigned promoted = 0;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (arguments[i]->array) return false;
    if (arguments[i]->type == parameters[i]) continue;
    if (promote && arguments[i]->type == OV_SHADER_INT && parameters[i] == OV_SHADER_FLOAT && i < 32) {
      promoted |= 1u << i;
      continue;
    }
    return false;
  }
  call->promoted = promoted;
  return true;
}

Node* Analyzer::Call(const ScannedToken& name, std::vector<Node*> arguments) {
  Node* node = Make(NodeKind::Call, name);
  node->text = name.text;
  node->kids = std::move(arguments);
  auto user = functions_.find(name.text);
  const std::vector<BuiltinFunction>* builtins = BuiltinOverloads(name.text);
  // BeginFunction refuses built-in names, so a name is a user function or a built-in, never both.
  if (user == functions_.end() && !builtins) {
    messages_->Error(name.line, name.column, Format("Function '%s' has not been declared.", name.text.c_str()));
    return node;
  }
  for (const Node* argument : node->kids)
    if (!argument->type) return node;
  // Every candidate is tried without promotion before any is tried with it, so an exact overload
  // wins. Within a pass, the first match in table order is taken: lerp(a, b, 0.5) with a and b
  // float3 fails the float3-weight form and matches the float-weight form exactly.
  for (bool promote : {false, true}) {
    if (user != functions_.end()) {
      if (MatchArguments(user->second.parameters, node->kids, promote, node)) {
        // Only calls inside a function body become edges for Finish; a call in a global
        // initializer isn't recorded.
        if (current_function_) calls_[current_function_->text].push_back({name.text, node});
        node->type = user->second.result;
        return node;
      }
      continue;
    }
    for (const BuiltinFunction& overload : *builtins) {
      if (MatchArguments(overload.arguments, node->kids, promote, node)) {
        node->type = overload.result;
        node->builtin = &overload;
        return node;
      }
    }
  }
  messages_->Error(name.line, name.column,
                   Format("No instance of overloaded function '%s' matches the argument list.", name.text.c_str()));
  return node;
}

Node* Analyzer::Construct(const ScannedToken& type_token, int type, std::vector<Node*> arguments) {
  Node* node = Make(NodeKind::Constructor, type_token);
  node->text = SourceTypeName(type);
  node->kids = std::move(arguments);
  for (const Node* argument : node->kids)
    if (!argument->type) return node;
  // Constructors are the overloads stored under the type's source name and marked as constructors.
  // float3(1, 2, 3) fails the exact pass and then matches three floats with promoted = 7.
  if (const std::vector<BuiltinFunction>* overloads = BuiltinOverloads(node->text)) {
    for (bool promote : {false, true}) {
      for (const BuiltinFunction& overload : *overloads) {
        if (overload.constructor && MatchArguments(overload.arguments, node->kids, promote, node)) {
          node->type = overload.result;
          node->builtin = &overload;
          node->cast_form = overload.cast_form;
          return node;
        }
      }
    }
  }
  messages_->Error(type_token.line, type_token.column,
                   Format("No instance of overloaded function '%s' matches the argument list.", node->text.c_str()));
  return node;
}

void Analyzer::CheckReturn(Node* statement) {
  if (!current_function_) return;
  const char* name = current_function_->text.c_str();
  int result = current_function_->type;
  if (result == TYPE_VOID) {
    if (!statement->kids.empty())
      messages_->Error(statement->line, statement->column, Format("Function '%s' can not return a value.", name));
    return;
  }
  // A missing value, another type or an array is an error. The one exception is a scalar int
  // returned from a float function, which is accepted and marked by bit 1 on the statement.
  const Node* value = statement->kids.empty() ? nullptr : statement->kids[0];
  if (value && !value->type) return;  // already reported
  if (value && result == OV_SHADER_FLOAT && value->type == OV_SHADER_INT && !value->array) {
    statement->promoted |= 1;
    return;
  }
  if (!value || value->type != result || value->array)
    messages_->Error(statement->line, statement->column,
                     Format("Function '%s' must return a '%s'.", name, SourceTypeName(result)));
}

void Analyzer::CheckCondition(const Node* condition) {
  if (!condition || !condition->type) return;
  if (condition->type != OV_SHADER_BOOL || condition->array)
    messages_->Error(condition->line, condition->column, "Condition must be of type bool.");
}

void Analyzer::CheckJump(const Node* statement) {
  // discard is allowed anywhere in a pixel shader, helper functions included. break and continue
  // need loop_depth_ above zero, which EnterLoop and LeaveLoop keep.
  if (statement->kind == NodeKind::Discard) {
    if (shader_type_ == SHADER_TYPE_VERTEX)
      messages_->Error(statement->line, statement->column, "'discard' is only allowed in a pixel shader.");
    return;
  }
  if (loop_depth_ == 0)
    messages_->Error(statement->line, statement->column,
                     Format("'%s' is only allowed in a loop.", statement->kind == NodeKind::Break ? "break" : "continue"));
}

void Analyzer::CheckAssignable(const Node* target, const ScannedToken& token) {
  const Node* node = target;
  // A component selection writes each component once.
  while (node->kind == NodeKind::Parenthesis) node = node->kids[0];
  // Only the outermost selection, under any parentheses, is checked for repeats. For example, xyx
  // fails because x is found again after index 0.
  if (node->kind == NodeKind::Swizzle) {
    const std::string& letters = node->text;
    for (size_t i = 0; i < letters.size(); ++i) {
      if (letters.find(letters[i], i + 1) != std::string::npos) {
        messages_->Error(node->line, node->column,
                         Format("Repeated components in the assigned selection '%s'.", letters.c_str()));
        return;
      }
    }
  }
  // Parentheses, selections and subscripts are then peeled off to reach the root. A variable root
  // must not be const, which also shuts out description constants. An output member may always be
  // written, and an input member only in a vertex shader.
  while (node->kind == NodeKind::Parenthesis || node->kind == NodeKind::Swizzle || node->kind == NodeKind::Subscript)
    node = node->kids[0];
  if (node->kind == NodeKind::Identifier) {
    if (node->is_const)
      messages_->Error(token.line, token.column, Format("Can not assign to constant '%s'.", node->text.c_str()));
    return;
  }
  if (node->kind == NodeKind::Member && node->object == Interface::Output) return;
  if (node->kind == NodeKind::Member && node->object == Interface::Input) {
    if (shader_type_ == SHADER_TYPE_PIXEL)
      messages_->Error(token.line, token.column, "Can not assign to 'input' in a pixel shader.");
    return;
  }
  messages_->Error(token.line, token.column, "Can not assign to an expression.");
}

// Only the existence of a defined main is checked. Every function is walked, not only those
// reached from main, so recursion in a function never called is still reported.
void Analyzer::Finish() {
  auto main = functions_.find("main");
  if (main == functions_.end() || !main->second.defined) {
    messages_->Error("Function 'main' is not defined.");
    return;
  }
  // Depth-first over the calls; a call back into a function still being walked closes a cycle,
  // reported once at that call.
  std::map<std::string, int> state;  // 1 being walked, 2 done
  struct Frame {
    std::string function;
    size_t next;
  };
  for (const auto& entry : functions_) {
    if (state[entry.first]) continue;
    std::vector<Frame> stack{{entry.first, 0}};
    state[entry.first] = 1;
    while (!stack.empty()) {
      // frame refers into stack, so it is not used after the push_back below; the next pass takes
      // back() again.
      Frame& frame = stack.back();
      const std::vector<CallEdge>& edges = calls_[frame.function];
      if (frame.next == edges.size()) {
        state[frame.function] = 2;
        stack.pop_back();
        continue;
      }
      const CallEdge& edge = edges[frame.next++];
      int callee = state[edge.callee];
      // With a calling b and b calling a, a walk that starts at a enters b and reports the call
      // back to a made inside b. A function calling itself is reported at its own call.
      if (callee == 1) {
        messages_->Error(edge.call->line, edge.call->column, Format("Recursive call of function '%s'.", edge.callee.c_str()));
      } else if (callee == 0) {
        state[edge.callee] = 1;
        stack.push_back({edge.callee, 0});
      }
    }
  }
}

}  // namespace ShaderTool
