/*
 * Writes an analysed syntax tree as program text for one target. Generate walks the unit's
 * declarations and functions, StatementText and ExpressionText recurse through each body, and the
 * virtual hooks let each target class supply its names, its template and the constructs that
 * differ. Generate calls SetUpTemplate before any text is written and Finish after every function,
 * and only then fills the placeholders, so the declarations can depend on what the walk recorded.
 * The in_main_ flag is raised only while main's body is written, so that its return statements
 * take the target's form. CreateParserContext picks the target class by its target bits.
 */
#include "shadertool/parser_context.h"

#include "shadertool/builtins.h"
#include "shadertool/lexer.h"

namespace ShaderTool {

namespace {

// Returns the source spelling of an operator code. The prefix and postfix forms of ++ and --, and
// unary and binary minus, share one spelling, and an unknown code gives "?".
const char* OperatorSymbol(int op) {
  switch (op) {
    case OP_ADD: return "+";
    case OP_ASSIGN: return "=";
    case OP_ADD_ASSIGN: return "+=";
    case OP_DIVIDE_ASSIGN: return "/=";
    case OP_MULTIPLY_ASSIGN: return "*=";
    case OP_SUBTRACT_ASSIGN: return "-=";
    case OP_DIVIDE: return "/";
    case OP_EQUAL: return "==";
    case OP_GREATER: return ">";
    case OP_GREATER_EQUAL: return ">=";
    case OP_LESS: return "<";
    case OP_LESS_EQUAL: return "<=";
    case OP_AND: return "&&";
    case OP_NOT: return "!";
    case OP_OR: return "||";
    case OP_MULTIPLY: return "*";
    case OP_NOT_EQUAL: return "!=";
    case OP_POST_DECREMENT: case OP_PRE_DECREMENT: return "--";
    case OP_POST_INCREMENT: case OP_PRE_INCREMENT: return "++";
    case OP_SUBTRACT: case OP_NEGATE: return "-";
    case OP_PLUS: return "+";
    default: return "?";
  }
}

// before + text + after (built by appending, which GCC 12 does not misread as an overlap).
std::string Wrapped(const char* before, const std::string& text, const char* after) {
  std::string result(before);
  return result.append(text).append(after);
}

// Each search resumes just past the inserted replacement, so a replacement that contains `word` is
// not replaced again; replacing "$A" by "$A$A" in "$A" yields "$A$A" and stops.
void ReplaceAll(std::string* text, const std::string& word, const std::string& replacement) {
  for (size_t at = text->find(word); at != std::string::npos; at = text->find(word, at + replacement.size()))
    text->replace(at, word.size(), replacement);
}

}  // namespace

// `description` is kept by reference, so it must outlive the context.
ParserContext::ParserContext(int target, int shader_type, const Description& description, Messages* messages)
    : target_(target), shader_type_(shader_type), description_(description), messages_(messages) {}

ParserContext::~ParserContext() = default;

// Falls back to "?" when TargetName has no name for the target.
const char* ParserContext::target_name() const {
  const char* name = TargetName(target_);
  return name ? name : "?";
}

// Reports at the call's position; writing goes on, and Generate returns false once the error count
// is non-zero.
void ParserContext::Unsupported(const Node& call) {
  messages_->Error(call.line, call.column,
                   Format("Target '%s' does not support function '%s'.", target_name(), call.text.c_str()));
}

// Strips any number of parentheses around the first argument, so `((texture.t))` gives the member
// node; a call without arguments, or an argument that is not a member after stripping, gives null.
const Node* ParserContext::TextureArgument(const Node& call) {
  const Node* node = call.kids.empty() ? nullptr : call.kids[0];
  while (node && node->kind == NodeKind::Parenthesis) node = node->kids[0];
  return node && node->kind == NodeKind::Member ? node : nullptr;
}

namespace {

// Whether the tree under `node` names the implicit input or output object.
bool UsesInterface(const Node* node) {
  // Searches the kids depth-first and then the node's body, so nested statements of a function are
  // covered; null ends a branch.
  if (!node) return false;
  if (node->kind == NodeKind::Member && (node->object == Interface::Input || node->object == Interface::Output))
    return true;
  for (const Node* kid : node->kids)
    if (UsesInterface(kid)) return true;
  return UsesInterface(node->body);
}

}  // namespace

bool ParserContext::Generate(const Node* unit, std::string* code) {
  // Set up first, because the template and name tables are used by every writer below.
  SetUpTemplate();
  // Scanned before any text is produced, so the flag is complete for every hook the walk calls.
  for (const Node* item : unit->kids)
    if (item->kind == NodeKind::Function && item->text != "main" && UsesInterface(item->body)) helpers_use_interface_ = true;
  std::string main;
  bool prelude_written = false;
  for (const Node* item : unit->kids) {
    // Global declarations are written in source order; DeclarationText receives true for them.
    if (item->kind == NodeKind::Declaration) {
      main += DeclarationText(*item, true) + "\n";
      continue;
    }
    // The prelude is written once, just before the first function or prototype, after a blank line
    // only when declarations precede it; a unit with no functions gets none.
    if (!prelude_written) {
      std::string prelude = FunctionsPrelude();
      if (!prelude.empty()) main += (main.empty() ? "" : "\n") + prelude;
      prelude_written = true;
    }
    // A function or a prototype.
    bool is_main = item->text == "main" && item->body;
    // A function with a body is preceded by a blank line unless nothing has been written yet;
    // prototypes are not.
    if (!main.empty() && item->body) main += "\n";
    // main's body is spliced between MainBegin and MainEnd: for a body "{\n\tx;\n}\n" the substr
    // and resize leave "\tx;\n", and MainEnd and the closing brace follow.
    if (is_main) {
      in_main_ = true;
      main += MainBegin() + BlockText(*item->body, 0).substr(2);  // the body without its "{\n"
      main.resize(main.size() - 2);                              // nor its "}\n"
      main += MainEnd() + "}\n";
      in_main_ = false;
      continue;
    }
    // The name and each named parameter take the user prefix; an unnamed parameter writes its type
    // alone, and a prototype ends with ";".
    std::string head = TypeName(item->type) + " " + UserName(item->text) + "(";
    for (size_t i = 0; i < item->kids.size(); ++i) {
      const Node* parameter = item->kids[i];
      if (i) head += ", ";
      if (parameter->is_const) head += ConstQualifier();
      head += TypeName(parameter->type);
      if (!parameter->text.empty()) head += " " + UserName(parameter->text);
    }
    head += ")";
    main += item->body ? head + "\n" + BlockText(*item->body, 0) : head + ";\n";
  }
  // Runs after every function is written and before the placeholders are filled, so the
  // declarations can include what the walk recorded, such as extensions.
  Finish();
  std::string text = template_;
  // $MAIN is replaced last, so the shader text inserted for it is never searched for the other
  // placeholders.
  for (const char* placeholder : {"$EXTENSIONS", "$INPUT", "$OUTPUT", "$CONSTANT", "$INTERNAL_CONSTANT", "$TEXTURE"})
    ReplaceAll(&text, placeholder, Declarations(placeholder));
  ReplaceAll(&text, "$MAIN", main);
  *code = text;
  // The text is stored either way; the result only reports whether the shared error count is zero.
  return messages_->errors == 0;
}

// Braces sit at `indent` tabs and statements one tab deeper; the text always starts with "{\n" and
// ends with "}\n", which Generate relies on to strip them from main.
std::string ParserContext::BlockText(const Node& block, int indent) {
  std::string text = Indent(indent) + "{\n";
  for (const Node* statement : block.kids) text += StatementText(*statement, indent + 1);
  return text + Indent(indent) + "}\n";
}

// The qualifier and type come from the first declarator and are written once, later declarators
// adding only names and initialisers, as in `float _u_a = 1.0, _u_b;`. Initialisers go through
// Operand so a promoted int is converted; the global flag is unused here.
std::string ParserContext::DeclarationText(const Node& declaration, bool) {
  std::string text;
  for (size_t i = 0; i < declaration.kids.size(); ++i) {
    const Node& declarator = *declaration.kids[i];
    if (i == 0) text = (declarator.is_const ? ConstQualifier() : "") + TypeName(declarator.type) + " ";
    else text += ", ";
    text += UserName(declarator.text);
    if (!declarator.kids.empty()) text += " = " + Operand(declarator, 0);
  }
  return text + ";";
}

std::string ParserContext::StatementText(const Node& node, int indent) {
  // Sub-statements: blocks at the same indentation, others one deeper.
  auto sub = [&](const Node& statement) {
    return statement.kind == NodeKind::Block ? BlockText(statement, indent) : StatementText(statement, indent + 1);
  };
  std::string tabs = Indent(indent);
  switch (node.kind) {
    case NodeKind::Block: return BlockText(node, indent);
    case NodeKind::Declaration: return tabs + DeclarationText(node, false) + "\n";
    case NodeKind::ExpressionStatement:
      return tabs + (node.kids.empty() ? "" : ExpressionText(*node.kids[0])) + ";\n";
    // Parts are written in source order (messages follow it).
    case NodeKind::If: {
      std::string text = tabs + "if (" + ExpressionText(*node.kids[0]) + ")\n";
      text += sub(*node.kids[1]);
      if (node.kids.size() > 2) text += tabs + "else\n" + sub(*node.kids[2]);
      return text;
    }
    case NodeKind::While: {
      std::string text = tabs + "while (" + ExpressionText(*node.kids[0]) + ")\n";
      return text + sub(*node.kids[1]);
    }
    case NodeKind::DoWhile: {
      std::string text = tabs + "do\n" + sub(*node.kids[0]);
      return text + tabs + "while (" + ExpressionText(*node.kids[1]) + ");\n";
    }
    // The initialiser is a declaration, whose text already ends in ";", or a possibly empty
    // expression statement; a missing condition or step is null, so `for (;;)` is written as "for
    // (; ;)".
    case NodeKind::For: {
      const Node& init = *node.kids[0];
      std::string text = tabs + "for (";
      if (init.kind == NodeKind::Declaration) text += DeclarationText(init, false);
      else text += (init.kids.empty() ? "" : ExpressionText(*init.kids[0])) + ";";
      text += " ";
      if (node.kids[1]) text += ExpressionText(*node.kids[1]);
      text += ";";
      if (node.kids[2]) text.append(" ").append(ExpressionText(*node.kids[2]));
      text += ")\n";
      return text + sub(*node.kids[3]);
    }
    case NodeKind::Break: return tabs + "break;\n";
    case NodeKind::Continue: return tabs + "continue;\n";
    case NodeKind::Discard: return tabs + "discard;\n";
    case NodeKind::Return:
      // Inside main the target's own return text replaces the statement, and any returned value is
      // not written.
      if (in_main_) return tabs + MainReturnText() + "\n";
      if (node.kids.empty()) return tabs + "return;\n";
      return tabs + "return " + Operand(node, 0) + ";\n";
    // Any other node is an expression used as a statement.
    default: return tabs + ExpressionText(node) + ";\n";
  }
}

// `promoted` holds one bit per operand and covers only the first 32; promoted 0b10 converts kid 1
// but not kid 0.
std::string ParserContext::Operand(const Node& node, size_t kid) {
  std::string text = ExpressionText(*node.kids[kid]);
  return (kid < 32 && (node.promoted >> kid) & 1) ? Converted(text) : text;
}

std::string ParserContext::Arguments(const Node& call, size_t first) {
  std::string text;
  for (size_t i = first; i < call.kids.size(); ++i) {
    if (i > first) text += ", ";
    text += Operand(call, i);
  }
  return text;
}

std::string ParserContext::BinaryText(const Node& node) {
  // The left operand is written in its own statement so its checks and messages come before the
  // right operand's, since C++ does not order the two calls inside one expression.
  std::string left = Operand(node, 0);
  return left + " " + OperatorSymbol(node.op) + " " + Operand(node, 1);
}

std::string ParserContext::ConstructorText(const Node& node) {
  // A constructor without a type is written with the void type's name.
  return TypeName(node.type ? node.type : TYPE_VOID) + "(" + Arguments(node) + ")";
}

std::string ParserContext::CallText(const Node& call) {
  // User functions take the user prefix; a built-in takes its entry in function_names_, or its own
  // name when the target does not rename it.
  if (!call.builtin) return UserName(call.text) + "(" + Arguments(call) + ")";
  auto renamed = function_names_.find(call.text);
  return (renamed != function_names_.end() ? renamed->second : call.text) + "(" + Arguments(call) + ")";
}

std::string ParserContext::ExpressionText(const Node& node) {
  switch (node.kind) {
    case NodeKind::Identifier: return node.user_name ? UserName(node.text) : node.text;
    // Integer constants are rewritten in decimal through IntConstantValue.
    case NodeKind::IntConstant: return Format("%d", IntConstantValue(node.text));
    case NodeKind::FloatConstant: return FloatConstantText(node.text);
    case NodeKind::BoolConstant: return node.text;
    case NodeKind::Parenthesis: return Wrapped("(", ExpressionText(*node.kids[0]), ")");
    case NodeKind::Member: return MemberText(node);
    case NodeKind::Swizzle: return SelectedText(*node.kids[0]) + "." + node.text;
    case NodeKind::Subscript: {
      std::string base = SelectedText(*node.kids[0]);
      return base + "[" + ExpressionText(*node.kids[1]) + "]";
    }
    case NodeKind::Unary: {
      // Increments and decrements let the target check their operand before any text is written.
      if (node.op == OP_PRE_INCREMENT || node.op == OP_PRE_DECREMENT) CheckAssigned(*node.kids[0], node);
      std::string operand = ExpressionText(*node.kids[0]);
      std::string symbol = OperatorSymbol(node.op);
      // Keep "- -x" from becoming "--x".
      if (!operand.empty() && (operand[0] == '-' || operand[0] == '+')) symbol += " ";
      return symbol + operand;
    }
    case NodeKind::Postfix:
      CheckAssigned(*node.kids[0], node);
      return ExpressionText(*node.kids[0]) + OperatorSymbol(node.op);
    case NodeKind::Binary:
      if (node.op == OP_ASSIGN || node.op == OP_ADD_ASSIGN || node.op == OP_SUBTRACT_ASSIGN ||
          node.op == OP_MULTIPLY_ASSIGN || node.op == OP_DIVIDE_ASSIGN)
        CheckAssigned(*node.kids[0], node);
      return BinaryText(node);
    case NodeKind::Conditional: {
      // Each part is written in its own statement to keep checks and messages in source order.
      std::string condition = ExpressionText(*node.kids[0]);
      std::string yes = ExpressionText(*node.kids[1]);
      return condition + " ? " + yes + " : " + ExpressionText(*node.kids[2]);
    }
    case NodeKind::Call: return CallText(node);
    case NodeKind::Constructor: return ConstructorText(node);
    case NodeKind::Declarator:  // a loop condition that declares
      return (node.is_const ? ConstQualifier() : "") + TypeName(node.type) + " " + UserName(node.text) + " = " + Operand(node, 0);
    // Kinds without an expression form give empty text.
    default: return "";
  }
}

std::unique_ptr<ParserContext> CreateParserContext(int target, int shader_type, const Description& description,
                                                   Messages* messages) {
  // All three contexts are built and the first, in the order shown, whose Targets bits include
  // `target` is returned; the rest are destroyed here, and no match gives null.
  std::unique_ptr<ParserContext> contexts[] = {
      std::make_unique<ESSL20ParserContext>(target, shader_type, description, messages),
      std::make_unique<GLSLParserContext>(target, shader_type, description, messages),
      std::make_unique<HLSLParserContext>(target, shader_type, description, messages),
  };
  for (std::unique_ptr<ParserContext>& context : contexts)
    if (context->Targets() & target) return std::move(context);
  return nullptr;
}

}  // namespace ShaderTool
