// The tree the parser builds and the generators walk: one node record for expressions,
// statements and functions, kept in an arena that lives as long as the translation.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace ShaderTool {

struct BuiltinFunction;

enum class NodeKind {
  // Expressions; `type` is the value's type.
  Identifier,     // text: the name
  IntConstant,    // text: as written
  FloatConstant,  // text: as written
  BoolConstant,   // text: "true" or "false"
  Parenthesis,    // (kids[0])
  Member,         // input/output/texture member: kids[0] the object, text the member
  Swizzle,        // kids[0].text
  Subscript,      // kids[0][kids[1]]
  Unary,          // op kids[0]: negation, plus, not, pre-increment, pre-decrement
  Postfix,        // kids[0] op: post-increment, post-decrement
  Binary,         // kids[0] op kids[1], assignments included
  Conditional,    // kids[0] ? kids[1] : kids[2]
  Call,           // text(kids...): a built-in (builtin set) or a user function
  Constructor,    // type(kids...)
  // Statements.
  Block,                // { kids }
  Declaration,          // kids: Declarator nodes
  Declarator,           // text: the name, type; kids[0]: the initializer, if any
  ExpressionStatement,  // kids[0], or nothing for ';'
  If,                   // if (kids[0]) kids[1] [else kids[2]]
  While,                // while (kids[0]) kids[1]; kids[0] may be a Declarator
  DoWhile,              // do kids[0] while (kids[1]);
  For,                  // for (kids[0] kids[1]; kids[2]) kids[3]; kids[1] and kids[2] may be null
  Break,
  Continue,
  Discard,
  Return,  // kids[0]: the value, if any
  // Top level.
  Function,           // type text(kids[0..n-1] parameters) body
  TranslationUnit,    // kids: Function and Declaration nodes
};

// Where a member of an implicit object comes from.
enum class Interface { None, Input, Output, Texture };

struct Node {
  NodeKind kind;
  int line = 0;
  int column = 0;
  std::string text;
  int op = 0;          // operator code for Unary, Postfix and Binary
  int type = 0;        // value type; declared type for declarators; return type for functions
  int count = 1;       // array length of a constant array (with `array`)
  bool array = false;  // the value is a whole array
  bool is_const = false;    // a const variable or a constant of the description (not assignable)
  bool constant_value = false;  // the value is known when compiling (a constant expression)
  bool user_name = false;  // an identifier naming the shader's own variable (written with a prefix)
  // Bit i set: kids[i] is an int expression used where a float is needed (declarators and
  // returns use bit 0 for their value).
  unsigned promoted = 0;
  int height = 1;  // levels of the expression tree under and including this node (set by the parser)
  bool cast_form = false;               // a constructor written as a cast in HLSL
  Interface object = Interface::None;   // for Member (and the object identifiers)
  int member_index = -1;                // for Member: the index in its list
  const BuiltinFunction* builtin = nullptr;  // for a Call of a built-in
  Node* body = nullptr;                 // for Function: the body (null for a prototype)
  std::vector<Node*> kids;
};

// Owns every node of one translation.
class NodeArena {
 public:
  Node* Make(NodeKind kind, int line, int column) {
    nodes_.emplace_back();
    Node* node = &nodes_.back();
    node->kind = kind;
    node->line = line;
    node->column = column;
    return node;
  }

 private:
  std::deque<Node> nodes_;
};

}  // namespace ShaderTool
