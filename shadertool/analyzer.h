// Semantic actions of the parser: scopes and symbols, the implicit input, output and texture
// objects, operator and call resolution, member and component selection. Each action builds a
// typed node and reports what is wrong; a node whose type is 0 already carries an error, so
// nothing is reported again about it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shadertool/description.h"
#include "shadertool/language.h"
#include "shadertool/lexer.h"
#include "shadertool/syntax_tree.h"

namespace ShaderTool {

struct InterfaceMember {
  std::string name;
  int type;
};

struct UserFunction {
  int result = 0;
  std::vector<int> parameters;
  bool defined = false;
};

class Analyzer {
 public:
  Analyzer(const Description& description, int shader_type, NodeArena* arena, Messages* messages);

  // The members of an implicit object in this shader.
  const std::vector<InterfaceMember>& Members(Interface object) const;

  void OpenScope() { scopes_.emplace_back(); }
  void CloseScope() {
    if (scopes_.size() > 1) scopes_.pop_back();
  }
  bool InFunction() const { return current_function_ != nullptr; }

  // Declarations (a function's parameter has no initializer to check).
  void DeclareVariable(Node* declarator, const ScannedToken& name, bool parameter = false);
  // A prototype or the head of a definition: checks the name, records the function; for a
  // definition opens its scope with the parameters.
  void BeginFunction(Node* function, const ScannedToken& name, bool definition);
  void EndFunction();

  // Expressions.
  Node* Identifier(const ScannedToken& token, bool selected);
  Node* Constant(const ScannedToken& token);
  Node* Select(Node* base, const ScannedToken& member);
  Node* Subscript(Node* base, Node* index, const ScannedToken& bracket);
  Node* Unary(int op, Node* operand, const ScannedToken& token, bool postfix);
  Node* Binary(int op, Node* left, Node* right, const ScannedToken& token);
  Node* Assign(int op, Node* left, Node* right, const ScannedToken& token);
  Node* Conditional(Node* condition, Node* yes, Node* no, const ScannedToken& token);
  Node* Call(const ScannedToken& name, std::vector<Node*> arguments);
  Node* Construct(const ScannedToken& type_token, int type, std::vector<Node*> arguments);
  // A return statement's value against the current function's result type.
  void CheckReturn(Node* statement);
  // The condition of an if or a loop (an expression or a declarator) must be a bool.
  void CheckCondition(const Node* condition);
  // Loop bodies, for break and continue.
  void EnterLoop() { ++loop_depth_; }
  void LeaveLoop() { --loop_depth_; }
  // break, continue and discard where they are allowed.
  void CheckJump(const Node* statement);
  // After the whole unit is parsed: a defined main, no recursion.
  void Finish();

  const std::map<std::string, UserFunction>& functions() const { return functions_; }

 private:
  struct Variable {
    int type;
    bool array;
    int count;
    bool is_const;
    Interface object;
    bool constant_value = false;  // a const with a constant initializer
    bool description_constant = false;  // a constant of the description (named as it is)
  };
  // The target of an assignment or increment must be a variable that may change (or output).
  void CheckAssignable(const Node* target, const ScannedToken& token);
  struct CallEdge {
    std::string callee;
    const Node* call;
  };
  const Variable* Find(const std::string& name) const;
  bool NameTaken(const std::string& name) const;
  Node* Make(NodeKind kind, const ScannedToken& token) { return arena_->Make(kind, token.line, token.column); }
  // Binary resolution with the int-to-float promotion of one scalar int operand.
  int Resolve(int op, Node* node, Node* left, Node* right);
  // Whether the arguments match `parameters` exactly or with int promoted to float; sets the
  // promoted bits of `call` when they do.
  static bool MatchArguments(const std::vector<int>& parameters, const std::vector<Node*>& arguments, bool promote,
                             Node* call);

  NodeArena* arena_;
  Messages* messages_;
  std::vector<std::map<std::string, Variable>> scopes_;
  std::map<std::string, UserFunction> functions_;
  std::vector<InterfaceMember> inputs_, outputs_, textures_;
  const Node* current_function_ = nullptr;
  int shader_type_;
  int loop_depth_ = 0;
  std::map<std::string, std::vector<CallEdge>> calls_;  // user calls in each function's body
};

}  // namespace ShaderTool
