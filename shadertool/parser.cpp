// The grammar, in the productions this parser accepts (tokens without their OVSL_ prefix):
//
//   translation_unit          : external_declaration | translation_unit external_declaration
//   external_declaration      : function_definition | declaration
//   function_definition       : function_prototype compound_statement_no_new_scope
//   declaration               : function_prototype SEMICOLON | init_declarator_list SEMICOLON
//   function_prototype        : function_declarator RIGHT_PARENTHESIS
//   function_declarator       : function_header | function_header_with_parameters
//   function_header_with_parameters : function_header parameter_declaration
//                             | function_header_with_parameters COMMA parameter_declaration
//   function_header           : fully_specified_type IDENTIFIER LEFT_PARENTHESIS
//   parameter_declarator      : type_specifier IDENTIFIER
//   parameter_declaration     : type_qualifier parameter_qualifier parameter_declarator
//                             | parameter_qualifier parameter_declarator
//                             | type_qualifier parameter_qualifier parameter_type_specifier
//                             | parameter_qualifier parameter_type_specifier
//   parameter_qualifier       : (empty)
//   parameter_type_specifier  : type_specifier
//   init_declarator_list      : single_declaration | init_declarator_list COMMA IDENTIFIER
//                             | init_declarator_list COMMA IDENTIFIER EQUALS initializer
//   single_declaration        : fully_specified_type IDENTIFIER
//                             | fully_specified_type IDENTIFIER EQUALS initializer
//   fully_specified_type      : type_specifier | type_qualifier type_specifier
//   type_qualifier            : CONST
//   type_specifier            : type_specifier_nonarray
//   type_specifier_nonarray   : VOID | BOOL | INT | INT2 | INT3 | INT4 | FLOAT | FLOAT2 | FLOAT3
//                             | FLOAT4 | FLOAT2X2 | FLOAT3X3 | FLOAT4X4
//   initializer               : assignment_expression
//   variable_identifier       : IDENTIFIER
//   primary_expression        : variable_identifier | INT_CONSTANT | FLOAT_CONSTANT
//                             | BOOL_CONSTANT | LEFT_PARENTHESIS expression RIGHT_PARENTHESIS
//   postfix_expression        : primary_expression
//                             | postfix_expression LEFT_BRACKET integer_expression RIGHT_BRACKET
//                             | function_call | postfix_expression PERIOD IDENTIFIER
//                             | postfix_expression INCREMENT_OP | postfix_expression DECREMENT_OP
//   integer_expression        : expression
//   function_call             : function_call_or_method
//   function_call_or_method   : function_call_generic
//   function_call_generic     : function_call_header_with_parameters RIGHT_PARENTHESIS
//                             | function_call_header_no_parameters RIGHT_PARENTHESIS
//   function_call_header_no_parameters : function_call_header
//   function_call_header_with_parameters : function_call_header assignment_expression
//                             | function_call_header_with_parameters COMMA assignment_expression
//   function_call_header      : function_identifier LEFT_PARENTHESIS
//   function_identifier       : type_specifier | IDENTIFIER
//   unary_expression          : postfix_expression | INCREMENT_OP unary_expression
//                             | DECREMENT_OP unary_expression | unary_operator unary_expression
//   unary_operator            : PLUS | DASH | EXCLAMATION
//   multiplicative_expression : unary_expression
//                             | multiplicative_expression ASTERISK unary_expression
//                             | multiplicative_expression SLASH unary_expression
//   additive_expression       : multiplicative_expression
//                             | additive_expression PLUS multiplicative_expression
//                             | additive_expression DASH multiplicative_expression
//   relational_expression     : additive_expression
//                             | relational_expression LEFT_CHEVRON additive_expression
//                             | relational_expression RIGHT_CHEVRON additive_expression
//                             | relational_expression LESS_OR_EQUAL_OP additive_expression
//                             | relational_expression GREATER_OR_EQUAL_OP additive_expression
//   equality_expression       : relational_expression
//                             | equality_expression EQUALS_OP relational_expression
//                             | equality_expression NOT_EQUAL_OP relational_expression
//   logical_and_expression    : equality_expression
//                             | logical_and_expression LOGICAL_AND_OP equality_expression
//   logical_or_expression     : logical_and_expression
//                             | logical_or_expression LOGICAL_OR_OP logical_and_expression
//   conditional_expression    : logical_or_expression
//                             | logical_or_expression QUESTION expression COLON assignment_expression
//   assignment_expression     : conditional_expression
//                             | unary_expression assignment_operator assignment_expression
//   assignment_operator       : EQUALS | MULTIPLY_ASSIGN | DIVIDE_ASSIGN | ADD_ASSIGN | SUBTRACT_ASSIGN
//   expression                : assignment_expression
//   declaration_statement     : declaration
//   statement                 : compound_statement | simple_statement
//   simple_statement          : declaration_statement | expression_statement | selection_statement
//                             | iteration_statement | jump_statement
//   compound_statement        : LEFT_BRACE RIGHT_BRACE | LEFT_BRACE statement_list RIGHT_BRACE
//   statement_no_new_scope    : compound_statement_no_new_scope | simple_statement
//   compound_statement_no_new_scope : LEFT_BRACE RIGHT_BRACE | LEFT_BRACE statement_list RIGHT_BRACE
//   statement_list            : statement | statement_list statement
//   expression_statement      : SEMICOLON | expression SEMICOLON
//   selection_statement       : IF LEFT_PARENTHESIS expression RIGHT_PARENTHESIS selection_rest_statement
//   selection_rest_statement  : statement ELSE statement | statement
//   condition                 : expression | fully_specified_type IDENTIFIER EQUALS initializer
//   iteration_statement       : WHILE LEFT_PARENTHESIS condition RIGHT_PARENTHESIS statement_no_new_scope
//                             | DO statement WHILE LEFT_PARENTHESIS expression RIGHT_PARENTHESIS SEMICOLON
//                             | FOR LEFT_PARENTHESIS for_init_statement for_rest_statement
//                               RIGHT_PARENTHESIS statement_no_new_scope
//   for_init_statement        : expression_statement | declaration_statement
//   conditionopt              : condition | (empty)
//   for_rest_statement        : conditionopt SEMICOLON | conditionopt SEMICOLON expression
//   jump_statement            : CONTINUE SEMICOLON | BREAK SEMICOLON | RETURN SEMICOLON
//                             | RETURN expression SEMICOLON | DISCARD SEMICOLON
//
// Scopes: a function's scope opens between its prototype and its body; a compound_statement
// opens one after its brace; each loop opens one at its keyword and closes it at its end.
// Where the grammar lets a type specifier start either a declaration or a constructor call, the
// token after it decides (an IDENTIFIER declares, a LEFT_PARENTHESIS calls), as one token of
// look-ahead does in the LALR(1) tables. The first syntax error ends parsing.
#include "shadertool/parser.h"

#include <deque>

#include "shadertool/lexer.h"

namespace ShaderTool {

namespace {

// Ends parsing after a reported syntax error (never leaves Parse).
struct ParseAbort {};

int TypeOfToken(int code) {
  switch (code) {
    case T_BOOL: return OV_SHADER_BOOL;
    case T_FLOAT: return OV_SHADER_FLOAT;
    case T_FLOAT2: return OV_SHADER_FLOAT2;
    case T_FLOAT3: return OV_SHADER_FLOAT3;
    case T_FLOAT4: return OV_SHADER_FLOAT4;
    case T_FLOAT2X2: return OV_SHADER_FLOAT2X2;
    case T_FLOAT3X3: return OV_SHADER_FLOAT3X3;
    case T_FLOAT4X4: return OV_SHADER_FLOAT4X4;
    case T_INT: return OV_SHADER_INT;
    case T_INT2: return TYPE_INT2;
    case T_INT3: return TYPE_INT3;
    case T_INT4: return TYPE_INT4;
    case T_VOID: return TYPE_VOID;
    default: return 0;
  }
}

int AssignmentOperator(int code) {
  switch (code) {
    case T_EQUALS: return OP_ASSIGN;
    case T_MULTIPLY_ASSIGN: return OP_MULTIPLY_ASSIGN;
    case T_DIVIDE_ASSIGN: return OP_DIVIDE_ASSIGN;
    case T_ADD_ASSIGN: return OP_ADD_ASSIGN;
    case T_SUBTRACT_ASSIGN: return OP_SUBTRACT_ASSIGN;
    default: return 0;
  }
}

bool AssignmentOperatorCode(int op) {
  return op == OP_ASSIGN || op == OP_MULTIPLY_ASSIGN || op == OP_DIVIDE_ASSIGN || op == OP_ADD_ASSIGN ||
         op == OP_SUBTRACT_ASSIGN;
}

// The binary levels from the loosest: token and operator pairs per level.
struct BinaryRow {
  int token;
  int op;
};
const BinaryRow kLevels[][4] = {
    {{T_LOGICAL_OR_OP, OP_OR}},
    {{T_LOGICAL_AND_OP, OP_AND}},
    {{T_EQUALS_OP, OP_EQUAL}, {T_NOT_EQUAL_OP, OP_NOT_EQUAL}},
    {{T_LEFT_CHEVRON, OP_LESS}, {T_RIGHT_CHEVRON, OP_GREATER}, {T_LESS_OR_EQUAL_OP, OP_LESS_EQUAL},
     {T_GREATER_OR_EQUAL_OP, OP_GREATER_EQUAL}},
    {{T_PLUS, OP_ADD}, {T_DASH, OP_SUBTRACT}},
    {{T_ASTERISK, OP_MULTIPLY}, {T_SLASH, OP_DIVIDE}},
};
const int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

class Parser {
 public:
  Parser(const std::string& text, int first_line, Analyzer* analyzer, NodeArena* arena, Messages* messages)
      : scanner_(text.data(), text.size(), first_line, 1, KeywordTable::Language, messages),
        analyzer_(analyzer),
        arena_(arena),
        messages_(messages) {}

  Node* TranslationUnit() {
    Node* unit = arena_->Make(NodeKind::TranslationUnit, Peek().line, Peek().column);
    try {
      while (Peek().code != T_END) unit->kids.push_back(ExternalDeclaration());
    } catch (const ParseAbort&) {
      return nullptr;
    }
    return unit;
  }

 private:
  // Guards the nesting depth of one recursive production.
  class Depth {
   public:
    explicit Depth(Parser* parser) : parser_(parser) {
      if (++parser_->depth_ > kMaximumParseDepth) parser_->Fail("memory exhausted");
    }
    ~Depth() { --parser_->depth_; }

   private:
    Parser* parser_;
  };

  const ScannedToken& Peek(size_t ahead = 0) {
    while (lookahead_.size() <= ahead) lookahead_.push_back(scanner_.Next());
    return lookahead_[ahead];
  }
  ScannedToken Take() {
    Peek();
    ScannedToken token = lookahead_.front();
    lookahead_.pop_front();
    return token;
  }
  bool Accept(int code) {
    if (Peek().code != code) return false;
    Take();
    return true;
  }
  ScannedToken Expect(int code) {
    if (Peek().code != code) Fail("syntax error");
    return Take();
  }
  [[noreturn]] void Fail(const char* message) {
    messages_->Error(Peek().line, Peek().column, message);
    throw ParseAbort();
  }
  Node* Make(NodeKind kind, const ScannedToken& token) { return arena_->Make(kind, token.line, token.column); }
  // Records the height of a newly built expression node from its operands'; a tree taller than
  // the nesting bound ends parsing as deep nesting does.
  Node* Grown(Node* node) {
    int height = 0;
    for (const Node* kid : node->kids)
      if (kid && kid->height > height) height = kid->height;
    node->height = height + 1;
    if (node->height > kMaximumParseDepth) Fail("memory exhausted");
    // A constant expression: operators, constructors, selections and built-in calls (texture
    // sampling aside) over constants.
    bool foldable = false;
    switch (node->kind) {
      case NodeKind::Parenthesis: case NodeKind::Unary: case NodeKind::Conditional: case NodeKind::Constructor:
      case NodeKind::Swizzle: case NodeKind::Subscript:
        foldable = true;
        break;
      case NodeKind::Binary: foldable = !AssignmentOperatorCode(node->op); break;
      case NodeKind::Call: foldable = node->builtin && node->text.compare(0, 13, "sampleTexture") != 0; break;
      default: break;
    }
    if (foldable) {
      node->constant_value = true;
      for (const Node* kid : node->kids) node->constant_value = node->constant_value && kid && kid->constant_value;
    }
    return node;
  }
  // Whether the next tokens begin a declaration rather than an expression.
  bool DeclarationAhead() {
    return Peek().code == T_CONST || (TypeOfToken(Peek().code) && Peek(1).code != T_LEFT_PARENTHESIS);
  }

  // fully_specified_type
  void FullySpecifiedType(int* type, bool* is_const) {
    *is_const = Accept(T_CONST);
    *type = TypeOfToken(Peek().code);
    if (!*type) Fail("syntax error");
    Take();
  }

  Node* ExternalDeclaration() {
    ScannedToken start = Peek();
    int type;
    bool is_const;
    FullySpecifiedType(&type, &is_const);
    ScannedToken name = Expect(T_IDENTIFIER);
    if (Peek().code == T_LEFT_PARENTHESIS) {
      Node* function = FunctionPrototype(type, name);
      if (Peek().code == T_LEFT_BRACE) {
        analyzer_->BeginFunction(function, name, true);
        ScannedToken brace = Peek();
        function->body = CompoundStatement(false);
        if (function->body->kids.empty() && name.text == "main")
          messages_->Error(brace.line, brace.column, "Function 'main' can not have an empty body.");
        analyzer_->EndFunction();
        return function;
      }
      Expect(T_SEMICOLON);
      analyzer_->BeginFunction(function, name, false);
      return function;
    }
    Node* declaration = InitDeclaratorList(start, type, is_const, name);
    Expect(T_SEMICOLON);
    return declaration;
  }

  // function_prototype, from the LEFT_PARENTHESIS on.
  Node* FunctionPrototype(int type, const ScannedToken& name) {
    Node* function = Make(NodeKind::Function, name);
    function->type = type;
    function->text = name.text;
    Expect(T_LEFT_PARENTHESIS);
    if (Peek().code != T_RIGHT_PARENTHESIS) {
      do {
        ScannedToken start = Peek();
        int parameter_type;
        bool is_const;
        FullySpecifiedType(&parameter_type, &is_const);
        Node* parameter = Make(NodeKind::Declarator, start);
        parameter->type = parameter_type;
        parameter->is_const = is_const;
        if (Peek().code == T_IDENTIFIER) {
          ScannedToken parameter_name = Take();
          parameter->text = parameter_name.text;
          parameter->line = parameter_name.line;
          parameter->column = parameter_name.column;
        }
        function->kids.push_back(parameter);
      } while (Accept(T_COMMA));
    }
    Expect(T_RIGHT_PARENTHESIS);
    // A lone unnamed void parameter means no parameters.
    if (function->kids.size() == 1 && function->kids[0]->type == TYPE_VOID && function->kids[0]->text.empty())
      function->kids.clear();
    return function;
  }

  // init_declarator_list after its first IDENTIFIER.
  Node* InitDeclaratorList(const ScannedToken& start, int type, bool is_const, ScannedToken name) {
    Node* declaration = Make(NodeKind::Declaration, start);
    for (;;) {
      Node* declarator = Make(NodeKind::Declarator, name);
      declarator->text = name.text;
      declarator->type = type;
      declarator->is_const = is_const;
      if (Accept(T_EQUALS)) declarator->kids.push_back(Assignment());
      analyzer_->DeclareVariable(declarator, name);
      declaration->kids.push_back(declarator);
      if (!Accept(T_COMMA)) return declaration;
      name = Expect(T_IDENTIFIER);
    }
  }

  // Statements.
  Node* Statement() {
    Depth depth(this);
    if (Peek().code == T_LEFT_BRACE) return CompoundStatement(true);
    return SimpleStatement();
  }
  Node* StatementNoNewScope() {
    Depth depth(this);
    if (Peek().code == T_LEFT_BRACE) return CompoundStatement(false);
    return SimpleStatement();
  }

  Node* CompoundStatement(bool new_scope) {
    Node* block = Make(NodeKind::Block, Expect(T_LEFT_BRACE));
    if (Accept(T_RIGHT_BRACE)) return block;
    if (new_scope) analyzer_->OpenScope();
    while (Peek().code != T_RIGHT_BRACE) block->kids.push_back(Statement());
    Take();
    if (new_scope) analyzer_->CloseScope();
    return block;
  }

  Node* DeclarationStatement() {
    ScannedToken start = Peek();
    int type;
    bool is_const;
    FullySpecifiedType(&type, &is_const);
    ScannedToken name = Expect(T_IDENTIFIER);
    if (Peek().code == T_LEFT_PARENTHESIS) {
      FunctionPrototype(type, name);
      Expect(T_SEMICOLON);
      messages_->Error(name.line, name.column, "Local function declarations are not allowed.");
      return Make(NodeKind::ExpressionStatement, start);
    }
    Node* declaration = InitDeclaratorList(start, type, is_const, name);
    Expect(T_SEMICOLON);
    return declaration;
  }

  Node* SimpleStatement() {
    ScannedToken token = Peek();
    if (DeclarationAhead()) return DeclarationStatement();
    switch (token.code) {
      case T_IF: {
        Take();
        Node* statement = Make(NodeKind::If, token);
        Expect(T_LEFT_PARENTHESIS);
        statement->kids.push_back(Expression());
        analyzer_->CheckCondition(statement->kids[0]);
        Expect(T_RIGHT_PARENTHESIS);
        statement->kids.push_back(Statement());
        if (Accept(T_ELSE)) statement->kids.push_back(Statement());
        return statement;
      }
      case T_WHILE: {
        Take();
        Node* statement = Make(NodeKind::While, token);
        analyzer_->OpenScope();
        Expect(T_LEFT_PARENTHESIS);
        statement->kids.push_back(Condition());
        analyzer_->CheckCondition(statement->kids[0]);
        Expect(T_RIGHT_PARENTHESIS);
        statement->kids.push_back(LoopBody());
        analyzer_->CloseScope();
        return statement;
      }
      case T_DO: {
        Take();
        Node* statement = Make(NodeKind::DoWhile, token);
        analyzer_->OpenScope();
        analyzer_->EnterLoop();
        statement->kids.push_back(Statement());
        analyzer_->LeaveLoop();
        Expect(T_WHILE);
        Expect(T_LEFT_PARENTHESIS);
        statement->kids.push_back(Expression());
        analyzer_->CheckCondition(statement->kids[1]);
        Expect(T_RIGHT_PARENTHESIS);
        Expect(T_SEMICOLON);
        analyzer_->CloseScope();
        return statement;
      }
      case T_FOR: {
        Take();
        Node* statement = Make(NodeKind::For, token);
        analyzer_->OpenScope();
        Expect(T_LEFT_PARENTHESIS);
        statement->kids.push_back(DeclarationAhead() ? DeclarationStatement() : ExpressionStatement());
        statement->kids.push_back(Peek().code == T_SEMICOLON ? nullptr : Condition());
        analyzer_->CheckCondition(statement->kids[1]);
        Expect(T_SEMICOLON);
        statement->kids.push_back(Peek().code == T_RIGHT_PARENTHESIS ? nullptr : Expression());
        Expect(T_RIGHT_PARENTHESIS);
        statement->kids.push_back(LoopBody());
        analyzer_->CloseScope();
        return statement;
      }
      case T_CONTINUE:
      case T_BREAK:
      case T_DISCARD: {
        Take();
        Expect(T_SEMICOLON);
        Node* jump = Make(token.code == T_CONTINUE ? NodeKind::Continue
                          : token.code == T_BREAK  ? NodeKind::Break
                                                   : NodeKind::Discard,
                          token);
        analyzer_->CheckJump(jump);
        return jump;
      }
      case T_RETURN: {
        Take();
        Node* statement = Make(NodeKind::Return, token);
        if (Peek().code != T_SEMICOLON) statement->kids.push_back(Expression());
        Expect(T_SEMICOLON);
        analyzer_->CheckReturn(statement);
        return statement;
      }
      default:
        return ExpressionStatement();
    }
  }

  // The body of a while or for loop.
  Node* LoopBody() {
    analyzer_->EnterLoop();
    Node* body = StatementNoNewScope();
    analyzer_->LeaveLoop();
    return body;
  }

  Node* ExpressionStatement() {
    Node* statement = Make(NodeKind::ExpressionStatement, Peek());
    if (!Accept(T_SEMICOLON)) {
      statement->kids.push_back(Expression());
      Expect(T_SEMICOLON);
    }
    return statement;
  }

  // condition: an expression, or a declaration with an initializer (in the loop's scope).
  Node* Condition() {
    if (!DeclarationAhead()) return Expression();
    int type;
    bool is_const;
    FullySpecifiedType(&type, &is_const);
    ScannedToken name = Expect(T_IDENTIFIER);
    Node* declarator = Make(NodeKind::Declarator, name);
    declarator->text = name.text;
    declarator->type = type;
    declarator->is_const = is_const;
    Expect(T_EQUALS);
    declarator->kids.push_back(Assignment());
    analyzer_->DeclareVariable(declarator, name);
    return declarator;
  }

  // Expressions.
  Node* Expression() { return Assignment(); }

  Node* Assignment() {
    Depth depth(this);
    bool unary = true;
    Node* left = ConditionalExpression(&unary);
    int op = AssignmentOperator(Peek().code);
    if (!op) return left;
    if (!unary) Fail("syntax error");
    ScannedToken token = Take();
    Node* right = Assignment();
    return Grown(analyzer_->Assign(op, left, right, token));
  }

  Node* ConditionalExpression(bool* unary) {
    Node* condition = BinaryLevel(0, unary);
    if (Peek().code != T_QUESTION) return condition;
    *unary = false;
    ScannedToken token = Take();
    Node* yes = Expression();
    Expect(T_COLON);
    Node* no = Assignment();
    return Grown(analyzer_->Conditional(condition, yes, no, token));
  }

  Node* BinaryLevel(int level, bool* unary) {
    if (level == kLevelCount) return Unary();
    Node* left = BinaryLevel(level + 1, unary);
    for (;;) {
      int op = 0;
      for (const BinaryRow& row : kLevels[level])
        if (row.token && row.token == Peek().code) op = row.op;
      if (!op) return left;
      *unary = false;
      ScannedToken token = Take();
      bool ignored;
      Node* right = BinaryLevel(level + 1, &ignored);
      left = Grown(analyzer_->Binary(op, left, right, token));
    }
  }

  Node* Unary() {
    Depth depth(this);
    int op = 0;
    switch (Peek().code) {
      case T_INCREMENT_OP: op = OP_PRE_INCREMENT; break;
      case T_DECREMENT_OP: op = OP_PRE_DECREMENT; break;
      case T_PLUS: op = OP_PLUS; break;
      case T_DASH: op = OP_NEGATE; break;
      case T_EXCLAMATION: op = OP_NOT; break;
      default: return Postfix();
    }
    ScannedToken token = Take();
    Node* operand = Unary();
    return Grown(analyzer_->Unary(op, operand, token, false));
  }

  Node* Postfix() {
    Node* value = Primary();
    for (;;) {
      ScannedToken token = Peek();
      if (token.code == T_LEFT_BRACKET) {
        Take();
        Node* index = Expression();
        Expect(T_RIGHT_BRACKET);
        value = Grown(analyzer_->Subscript(value, index, token));
      } else if (token.code == T_PERIOD) {
        Take();
        value = Grown(analyzer_->Select(value, Expect(T_IDENTIFIER)));
      } else if (token.code == T_INCREMENT_OP || token.code == T_DECREMENT_OP) {
        Take();
        value = Grown(
            analyzer_->Unary(token.code == T_INCREMENT_OP ? OP_POST_INCREMENT : OP_POST_DECREMENT, value, token, true));
      } else {
        return value;
      }
    }
  }

  std::vector<Node*> CallArguments() {
    std::vector<Node*> arguments;
    Expect(T_LEFT_PARENTHESIS);
    if (Accept(T_RIGHT_PARENTHESIS)) return arguments;
    do {
      arguments.push_back(Assignment());
    } while (Accept(T_COMMA));
    Expect(T_RIGHT_PARENTHESIS);
    return arguments;
  }

  Node* Primary() {
    ScannedToken token = Peek();
    switch (token.code) {
      case T_IDENTIFIER:
        Take();
        if (Peek().code == T_LEFT_PARENTHESIS) return Grown(analyzer_->Call(token, CallArguments()));
        return analyzer_->Identifier(token, Peek().code == T_PERIOD);
      case T_INT_CONSTANT:
      case T_FLOAT_CONSTANT:
      case T_BOOL_CONSTANT:
        Take();
        return analyzer_->Constant(token);
      case T_LEFT_PARENTHESIS: {
        Take();
        Node* node = Make(NodeKind::Parenthesis, token);
        Node* inner = Expression();
        Expect(T_RIGHT_PARENTHESIS);
        node->kids.push_back(inner);
        node->type = inner->type;
        node->array = inner->array;
        node->count = inner->count;
        return Grown(node);
      }
      default:
        if (int type = TypeOfToken(token.code)) {
          Take();
          if (Peek().code != T_LEFT_PARENTHESIS) Fail("syntax error");
          return Grown(analyzer_->Construct(token, type, CallArguments()));
        }
        Fail("syntax error");
    }
  }

  Scanner scanner_;
  std::deque<ScannedToken> lookahead_;
  Analyzer* analyzer_;
  NodeArena* arena_;
  Messages* messages_;
  int depth_ = 0;
};

}  // namespace

Node* Parse(const std::string& text, int first_line, Analyzer* analyzer, NodeArena* arena, Messages* messages) {
  Parser parser(text, first_line, analyzer, arena, messages);
  return parser.TranslationUnit();
}

}  // namespace ShaderTool
