/*
 * Applies the conditional directives to shader source, dropping the lines of untaken branches
 * while keeping one output line for every source line, so later messages keep their line numbers.
 * Preprocessor::Run walks the text line by line and tracks block comments, so that a '#' inside
 * one is not taken as a directive; it passes each directive line to Directive, which scans it with
 * the preprocessor keyword table. Directive keeps a stack of branch states for nested #if blocks.
 * It hands the tokens to a DirectiveParser that evaluates #if and #elif expressions against the
 * names #define has set so far, so a name must be defined on an earlier line than its use.
 */
#include "shadertool/preprocessor.h"

#include <stdlib.h>

#include <map>
#include <vector>

#include "shadertool/lexer.h"

// Directive grammar (one line each; tokens of the preprocessor's keyword table):
//   directive   : HASH DEFINE IDENTIFIER value | HASH IF expression | HASH ELIF expression
//               | HASH ELSE | HASH ENDIF
//   value       : INT_CONSTANT | FLOAT_CONSTANT | IDENTIFIER
//   expression  : or ;  or : and ('||' and)* ;  and : equality ('&&' equality)*
//   equality    : relation (('==' | '!=') relation)*
//   relation    : additive (('<' | '>' | '<=' | '>=') additive)*
//   additive    : multiplicative (('+' | '-') multiplicative)*
//   multiplicative : unary (('*' | '/') unary)*
//   unary       : ('!' | '-') unary | primary
//   primary     : INT_CONSTANT | FLOAT_CONSTANT | IDENTIFIER | DEFINED IDENTIFIER
//               | DEFINED '(' IDENTIFIER ')' | '(' expression ')'

namespace ShaderTool {

namespace {

// Every number is held as a double; is_float decides only how division behaves.
struct Value {
  double number = 0;
  bool is_float = false;
};

// Float tokens are read with strtod and int tokens through IntConstantValue.
Value ConstantValue(const ScannedToken& token) {
  Value value;
  value.is_float = token.code == T_FLOAT_CONSTANT;
  value.number = value.is_float ? strtod(token.text.c_str(), nullptr) : IntConstantValue(token.text);
  return value;
}

// States of one #if level.
enum class Branch { NotTaken, Active, Taken };

// Whether a block comment is still open at the end of `length` bytes of `line`, given whether
// one was open at its start ("//" ends the line's code).
bool CommentOpenAfter(const char* line, size_t length, bool open) {
  for (size_t i = 0; i < length; ++i) {
    if (open) {
      if (line[i] == '*' && i + 1 < length && line[i + 1] == '/') {
        open = false;
        ++i;
      }
    } else if (line[i] == '/' && i + 1 < length && line[i + 1] == '/') {
      return false;
    } else if (line[i] == '/' && i + 1 < length && line[i + 1] == '*') {
      open = true;
      ++i;
    }
  }
  return open;
}

// Evaluates one directive's tokens by recursive descent, from the token after the '#' and keyword
// that the caller skips, using the names defined so far. position_ never passes the last token
// (T_END in each use here), so Current stays valid and reads at the end keep returning it.
class DirectiveParser {
 public:
  DirectiveParser(const std::vector<ScannedToken>& tokens, const std::map<std::string, Value>& names,
                  Messages* messages)
      : tokens_(tokens), names_(names), messages_(messages) {}

  const ScannedToken& Current() const { return tokens_[position_]; }
  int Code() const { return Current().code; }
  void Skip() {
    if (position_ + 1 < tokens_.size()) ++position_;
  }
  bool failed() const { return failed_; }
  // Reports "syntax error" at the current token once.
  void SyntaxError() {
    if (!failed_) messages_->Error(Current().line, Current().column, "syntax error");
    failed_ = true;
  }
  // True only when the current token is the end and no syntax error has been reported.
  bool ExpectEnd() {
    if (Code() != T_END) SyntaxError();
    return !failed_;
  }

  Value Expression() { return Binary(0); }

 private:
  // Binary levels from the loosest: ||, &&, equality, relation, additive, multiplicative.
  Value Binary(int level) {
    // Level 6 hands over to Unary; each level folds left to right, so "8 - 2 - 1" at level 4 gives
    // (8 - 2) - 1 = 5.
    if (level == 6) return Unary();
    Value left = Binary(level + 1);
    for (;;) {
      int code = Code();
      bool matches = false;
      switch (level) {
        case 0: matches = code == T_LOGICAL_OR_OP; break;
        case 1: matches = code == T_LOGICAL_AND_OP; break;
        case 2: matches = code == T_EQUALS_OP || code == T_NOT_EQUAL_OP; break;
        case 3:
          matches = code == T_LEFT_CHEVRON || code == T_RIGHT_CHEVRON || code == T_LESS_OR_EQUAL_OP ||
                    code == T_GREATER_OR_EQUAL_OP;
          break;
        case 4: matches = code == T_PLUS || code == T_DASH; break;
        case 5: matches = code == T_ASTERISK || code == T_SLASH; break;
      }
      // After a failure parsing stops at the next operator and returns the left value.
      if (!matches || failed_) return left;
      Skip();
      Value right = Binary(level + 1);
      left = Apply(code, left, right);
    }
  }

  static Value Apply(int code, Value a, Value b) {
    Value result;
    // Comparisons and logical operators return through Bool, so they yield an int 1 or 0 even for
    // float operands; the flag set here applies to arithmetic.
    result.is_float = a.is_float || b.is_float;
    switch (code) {
      case T_LOGICAL_OR_OP: result = Bool(a.number != 0 || b.number != 0); break;
      case T_LOGICAL_AND_OP: result = Bool(a.number != 0 && b.number != 0); break;
      case T_EQUALS_OP: result = Bool(a.number == b.number); break;
      case T_NOT_EQUAL_OP: result = Bool(a.number != b.number); break;
      case T_LEFT_CHEVRON: result = Bool(a.number < b.number); break;
      case T_RIGHT_CHEVRON: result = Bool(a.number > b.number); break;
      case T_LESS_OR_EQUAL_OP: result = Bool(a.number <= b.number); break;
      case T_GREATER_OR_EQUAL_OP: result = Bool(a.number >= b.number); break;
      case T_PLUS: result.number = a.number + b.number; break;
      case T_DASH: result.number = a.number - b.number; break;
      case T_ASTERISK: result.number = a.number * b.number; break;
      case T_SLASH:
        // A division by zero yields 0 rather than a fault.
        if (b.number == 0) result.number = 0;
        else if (result.is_float) result.number = a.number / b.number;
        else result.number = static_cast<double>(static_cast<long long>(a.number / b.number));
        break;
    }
    return result;
  }
  static Value Bool(bool value) {
    Value result;
    result.number = value ? 1 : 0;
    return result;
  }

  Value Unary() {
    if (Code() == T_EXCLAMATION || Code() == T_DASH) {
      int code = Code();
      Skip();
      // Unary operators and parentheses share one depth counter, bounded at 200 levels.
      if (++depth_ > 200) {
        if (!failed_) messages_->Error(Current().line, Current().column, "memory exhausted");
        failed_ = true;
        return Value();
      }
      Value operand = Unary();
      --depth_;
      // '!' yields an int; negation keeps the operand's float flag.
      if (code == T_EXCLAMATION) return Bool(operand.number == 0);
      operand.number = -operand.number;
      return operand;
    }
    return Primary();
  }

  Value Primary() {
    const ScannedToken& token = Current();
    switch (token.code) {
      case T_INT_CONSTANT:
      case T_FLOAT_CONSTANT:
        Skip();
        return ConstantValue(token);
      case T_IDENTIFIER: {
        Skip();
        auto name = names_.find(token.text);
        if (name != names_.end()) return name->second;
        // An undefined name is reported but is not a syntax error: parsing goes on with the value
        // 0.
        messages_->Error(token.line, token.column, Format("Undefined identifier '%s'.", token.text.c_str()));
        return Value();
      }
      case T_PP_DEFINED_OP: {
        Skip();
        // Both `defined X` and `defined(X)` are accepted.
        bool parenthesis = Code() == T_LEFT_PARENTHESIS;
        if (parenthesis) Skip();
        if (Code() != T_IDENTIFIER) {
          SyntaxError();
          return Value();
        }
        bool defined = names_.count(Current().text) != 0;
        Skip();
        if (parenthesis) {
          if (Code() != T_RIGHT_PARENTHESIS) {
            SyntaxError();
            return Value();
          }
          Skip();
        }
        return Bool(defined);
      }
      case T_LEFT_PARENTHESIS: {
        Skip();
        // The depth error points at the '(' token.
        if (++depth_ > 200) {
          if (!failed_) messages_->Error(token.line, token.column, "memory exhausted");
          failed_ = true;
          return Value();
        }
        Value value = Expression();
        --depth_;
        if (Code() != T_RIGHT_PARENTHESIS) {
          SyntaxError();
          return Value();
        }
        Skip();
        return value;
      }
      default:
        SyntaxError();
        return Value();
    }
  }

  const std::vector<ScannedToken>& tokens_;
  const std::map<std::string, Value>& names_;
  Messages* messages_;
  size_t position_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

// Holds the state kept across the lines of one source: the defined names and the stack of #if
// levels, with three stacks parallel to it for the seen-#else flag and the opening #if's position.
class Preprocessor {
 public:
  Preprocessor(int first_line, Messages* messages) : first_line_(first_line), messages_(messages) {}

  std::string Run(const std::string& source) {
    std::string output;
    size_t start = 0;
    int index = 0;
    bool in_comment = false;
    for (;;) {
      size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      // For a blank line `first` lies at or past `end`, so the test below checks that it is inside
      // the line.
      size_t first = source.find_first_not_of(" \t\r", start);
      // A line that begins inside a block comment is comment, '#' or not.
      if (!in_comment && first < end && source[first] == '#') {
        // The directive line itself adds no text to the output.
        Directive(source.data() + start, end - start, first_line_ + index);
      } else if (Active()) {
        output.append(source, start, end - start);
      }
      in_comment = CommentOpenAfter(source.data() + start, end - start, in_comment);
      // Each line but the last is followed by a newline, so the output has as many lines as the
      // source; a source ending in "\n" yields a final empty line that ends the loop.
      if (end >= source.size()) break;
      output += '\n';
      start = end + 1;
      ++index;
    }
    // An #if left open is reported at the innermost one still open.
    if (!levels_.empty())
      messages_->Error(open_if_line_.back(), open_if_column_.back(), "Expected endif directive.");
    return output;
  }

 private:
  // An empty stack counts as active.
  bool Active() const {
    for (Branch branch : levels_)
      if (branch != Branch::Active) return false;
    return true;
  }
  // Whether the levels around the innermost one are all active.
  bool EnclosingActive() const {
    for (size_t i = 0; i + 1 < levels_.size(); ++i)
      if (levels_[i] != Branch::Active) return false;
    return true;
  }

  void Directive(const char* line, size_t length, int line_number) {
    Messages scan_messages;
    // Scanner messages are held apart and merged only when the directive is active or its
    // condition will be evaluated, so lexical errors in skipped directives are not reported.
    Scanner scanner(line, length, line_number, 1, KeywordTable::Preprocessor, &scan_messages);
    std::vector<ScannedToken> tokens;
    do {
      tokens.push_back(scanner.Next());
    } while (tokens.back().code != T_END);
    // The keyword is the token after '#'; a bare '#' gives T_END and reaches the syntax error
    // below.
    int keyword = tokens.size() > 1 ? tokens[1].code : T_END;
    bool conditional = keyword == T_PP_IF || keyword == T_PP_ELIF || keyword == T_PP_ELSE || keyword == T_PP_ENDIF;
    // In inactive regions only the nesting of conditionals counts.
    bool active = Active();
    if (!active && !conditional) return;
    // #if is evaluated only in an active region, and #elif only when no branch of its level has
    // been taken yet and the levels around it are active.
    bool evaluates = (keyword == T_PP_IF && active) ||
                     (keyword == T_PP_ELIF && !levels_.empty() && levels_.back() == Branch::NotTaken &&
                      EnclosingActive());
    if (active || evaluates) {
      messages_->text += scan_messages.text;
      messages_->errors += scan_messages.errors;
    }
    DirectiveParser parser(tokens, names_, messages_);
    parser.Skip();  // '#'
    parser.Skip();  // the keyword
    const ScannedToken& hash = tokens[0];
    switch (keyword) {
      case T_PP_DEFINE: Define(&parser); break;
      case T_PP_IF: {
        // The nesting error is reported, but the level is still pushed so the matching #endif can
        // pop it.
        if (levels_.size() >= kMaximumIfNesting)
          messages_->Error(hash.line, hash.column, "Too many nested if directives.");
        bool taken = evaluates && Condition(&parser);
        // A level is Active while its branch is written, NotTaken while a later #elif or #else may
        // still become active, and Taken once none can. An #if in an inactive region is pushed as
        // Taken so all its branches stay skipped, and a condition with a syntax error counts as
        // false.
        levels_.push_back(!active ? Branch::Taken : taken ? Branch::Active : Branch::NotTaken);
        else_seen_.push_back(false);
        open_if_line_.push_back(hash.line);
        open_if_column_.push_back(hash.column);
        break;
      }
      case T_PP_ELIF:
        if (levels_.empty() || else_seen_.back()) {
          messages_->Error(hash.line, hash.column, "Unexpected elif directive.");
        } else if (levels_.back() == Branch::Active) {
          levels_.back() = Branch::Taken;
        } else if (evaluates && Condition(&parser)) {
          levels_.back() = Branch::Active;
        }
        break;
      case T_PP_ELSE:
        if (levels_.empty() || else_seen_.back()) {
          messages_->Error(hash.line, hash.column, "Unexpected else directive.");
          break;
        }
        else_seen_.back() = true;
        if (levels_.back() == Branch::Active) {
          levels_.back() = Branch::Taken;
        } else if (levels_.back() == Branch::NotTaken && EnclosingActive()) {
          levels_.back() = Branch::Active;
          parser.ExpectEnd();
        }
        break;
      case T_PP_ENDIF:
        if (levels_.empty()) {
          messages_->Error(hash.line, hash.column, "Unexpected endif directive.");
        } else {
          // All four stacks are popped together to keep them parallel.
          levels_.pop_back();
          else_seen_.pop_back();
          open_if_line_.pop_back();
          open_if_column_.pop_back();
        }
        break;
      default: {
        // Not a directive word: the error points at the word.
        const ScannedToken& word = tokens.size() > 1 ? tokens[1] : hash;
        messages_->Error(word.line, word.column, "syntax error");
        break;
      }
    }
  }

  // A syntax error or trailing tokens make the condition false, while an undefined identifier
  // evaluates as 0.
  bool Condition(DirectiveParser* parser) {
    Value value = parser->Expression();
    if (!parser->ExpectEnd()) return false;
    return value.number != 0;
  }

  void Define(DirectiveParser* parser) {
    // Accepts `#define NAME value`, where the value is a constant or an earlier name whose value
    // is copied: `#define A 2` then `#define B A` gives B the int 2.
    if (parser->Code() != T_IDENTIFIER) return parser->SyntaxError();
    ScannedToken name = parser->Current();
    parser->Skip();
    ScannedToken value_token = parser->Current();
    Value value;
    if (value_token.code == T_INT_CONSTANT || value_token.code == T_FLOAT_CONSTANT) {
      value = ConstantValue(value_token);
    } else if (value_token.code == T_IDENTIFIER) {
      auto earlier = names_.find(value_token.text);
      if (earlier == names_.end()) {
        messages_->Error(value_token.line, value_token.column,
                         Format("Undefined identifier '%s'.", value_token.text.c_str()));
        return;
      }
      value = earlier->second;
    } else {
      return parser->SyntaxError();
    }
    parser->Skip();
    if (!parser->ExpectEnd()) return;
    // Defining a name again is an error even with the same value, and the first definition stays.
    if (names_.count(name.text)) {
      messages_->Error(name.line, name.column, Format("Redefinition of '%s'.", name.text.c_str()));
      return;
    }
    names_[name.text] = value;
  }

  int first_line_;
  Messages* messages_;
  std::map<std::string, Value> names_;
  std::vector<Branch> levels_;
  std::vector<bool> else_seen_;  // per level: its #else has been seen
  std::vector<int> open_if_line_;
  std::vector<int> open_if_column_;
};

}  // namespace

// Each call starts with no defined names and no open levels.
std::string Preprocess(const std::string& source, int first_line, Messages* messages) {
  Preprocessor preprocessor(first_line, messages);
  return preprocessor.Run(source);
}

}  // namespace ShaderTool
