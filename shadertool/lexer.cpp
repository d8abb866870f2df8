/*
 * Turns a byte range of source into tokens that carry their line and column, for either the
 * language grammar or the preprocessor's. The two grammars differ only in the keyword table
 * consulted. Next skips blanks and comments, then reads an identifier or keyword, a number, or the
 * first matching punctuation. It reports malformed literals, overlong tokens and identifiers that
 * begin with an underscore to the shared Messages without stopping. Only Advance moves the
 * position, so line and column stay in step with it.
 */
#include "shadertool/lexer.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>

namespace ShaderTool {

namespace {

struct Keyword {
  const char* word;
  int code;
};

const Keyword kLanguageKeywords[] = {
    {"bool", T_BOOL},       {"float", T_FLOAT},       {"float2", T_FLOAT2},   {"float2x2", T_FLOAT2X2},
    {"float3", T_FLOAT3},   {"float3x3", T_FLOAT3X3}, {"float4", T_FLOAT4},   {"float4x4", T_FLOAT4X4},
    {"int", T_INT},         {"int2", T_INT2},         {"int3", T_INT3},       {"int4", T_INT4},
    {"void", T_VOID},       {"break", T_BREAK},       {"const", T_CONST},     {"continue", T_CONTINUE},
    {"discard", T_DISCARD}, {"do", T_DO},             {"else", T_ELSE},       {"for", T_FOR},
    {"if", T_IF},           {"return", T_RETURN},     {"while", T_WHILE},     {"true", T_BOOL_CONSTANT},
    {"false", T_BOOL_CONSTANT},
    // Reserved words: always a syntax error.
    {"bool2", T_RESERVED},  {"bool3", T_RESERVED},    {"bool4", T_RESERVED},  {"case", T_RESERVED},
    {"default", T_RESERVED}, {"in", T_RESERVED},      {"inout", T_RESERVED},  {"out", T_RESERVED},
    {"switch", T_RESERVED}, {"uint", T_RESERVED},     {"uint2", T_RESERVED},  {"uint3", T_RESERVED},
    {"uint4", T_RESERVED},
};

const Keyword kPreprocessorKeywords[] = {
    {"define", T_PP_DEFINE}, {"elif", T_PP_ELIF}, {"else", T_PP_ELSE},
    {"endif", T_PP_ENDIF},   {"if", T_PP_IF},     {"defined", T_PP_DEFINED_OP},
};

using KeywordMap = std::unordered_map<std::string, int>;

// Both tables are filled once for the process.
const KeywordMap& Keywords(KeywordTable table) {
  // Function-local statics are built once, on first use. true and false share T_BOOL_CONSTANT.
  static const KeywordMap language = [] {
    KeywordMap map;
    for (const Keyword& keyword : kLanguageKeywords) map[keyword.word] = keyword.code;
    return map;
  }();
  static const KeywordMap preprocessor = [] {
    KeywordMap map;
    for (const Keyword& keyword : kPreprocessorKeywords) map[keyword.word] = keyword.code;
    return map;
  }();
  return table == KeywordTable::Language ? language : preprocessor;
}

}  // namespace

// Consults only the language table, so a preprocessor word counts here only if that table lists it
// too, as with if and else.
bool IsLanguageKeyword(const std::string& word) { return Keywords(KeywordTable::Language).count(word) != 0; }

namespace {

// Punctuation, longest first where two share a beginning.
struct Punctuation {
  const char* text;
  int code;
};
// Searched in order and the first match is taken, so each two-character operator precedes its
// one-character prefix: "<=" matches before "<". A lone '&' or '|' matches nothing.
const Punctuation kPunctuation[] = {
    {"!=", T_NOT_EQUAL_OP}, {"&&", T_LOGICAL_AND_OP}, {"*=", T_MULTIPLY_ASSIGN}, {"++", T_INCREMENT_OP},
    {"+=", T_ADD_ASSIGN},   {"--", T_DECREMENT_OP},    {"-=", T_SUBTRACT_ASSIGN}, {"/=", T_DIVIDE_ASSIGN},
    {"<=", T_LESS_OR_EQUAL_OP}, {"==", T_EQUALS_OP},   {">=", T_GREATER_OR_EQUAL_OP}, {"||", T_LOGICAL_OR_OP},
    {"!", T_EXCLAMATION},   {"#", T_HASH},             {"(", T_LEFT_PARENTHESIS}, {")", T_RIGHT_PARENTHESIS},
    {"*", T_ASTERISK},      {"+", T_PLUS},             {",", T_COMMA},            {"-", T_DASH},
    {".", T_PERIOD},        {"/", T_SLASH},            {":", T_COLON},            {";", T_SEMICOLON},
    {"<", T_LEFT_CHEVRON},  {"=", T_EQUALS},           {">", T_RIGHT_CHEVRON},    {"?", T_QUESTION},
    {"[", T_LEFT_BRACKET},  {"]", T_RIGHT_BRACKET},    {"{", T_LEFT_BRACE},       {"}", T_RIGHT_BRACE},
};

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Scanner::Scanner(const char* text, size_t length, int line, int column, KeywordTable table, Messages* messages)
    : text_(text), length_(length), line_(line), column_(column), table_(table), messages_(messages) {}

void Scanner::Advance() {
  // Past the end it does nothing, so the two Advance calls after an unterminated block comment
  // stay within the range.
  if (position_ >= length_) return;
  if (text_[position_] == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  ++position_;
}

void Scanner::SkipBlanksAndComments() {
  for (;;) {
    int c = Peek();
    // A line comment stops before its newline, which the next round consumes as a blank. An
    // unterminated block comment runs to the end of the input.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (position_ < length_ && Peek() != '\n') Advance();
    } else if (c == '/' && Peek(1) == '*') {
      Advance();
      Advance();
      while (position_ < length_ && !(Peek() == '*' && Peek(1) == '/')) Advance();
      Advance();
      Advance();
    } else {
      return;
    }
  }
}

void Scanner::ScanNumber(ScannedToken* token) {
  size_t start = position_;
  bool is_float = false;
  bool malformed_float = false;
  bool is_int = true;
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Advance();
    Advance();
    if (!IsHexDigit(Peek())) {
      messages_->Error(token->line, token->column, "Unexpected character in hexadecimal literal.");
      is_int = false;
    }
    while (IsHexDigit(Peek())) Advance();
  } else {
    // A leading 0 makes a digit run octal. An 8 or 9 is an error only when no fraction or exponent
    // follows, so "09" is refused but "09.5" is a float.
    bool octal = Peek() == '0';
    bool bad_octal_digit = false;
    while (IsDigit(Peek())) {
      if (Peek() >= '8') bad_octal_digit = true;
      Advance();
    }
    if (Peek() == '.') {
      is_float = true;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      is_float = true;
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      // An exponent with no digits, as in "1e+", is reported but still yields a T_FLOAT_CONSTANT
      // token.
      if (!IsDigit(Peek())) malformed_float = true;
      while (IsDigit(Peek())) Advance();
    }
    if (is_float && (Peek() == 'f' || Peek() == 'F')) Advance();
    if (malformed_float)
      messages_->Error(token->line, token->column, "Unexpected character in floating point literal.");
    else if (!is_float && octal && bad_octal_digit)
      messages_->Error(token->line, token->column, "Unexpected digit in octal literal.");
    is_int = !is_float && !(octal && bad_octal_digit);
  }
  token->code = is_float ? T_FLOAT_CONSTANT : T_INT_CONSTANT;
  token->text.assign(text_ + start, position_ - start);
  // An int is 32 bits: decimal constants up to 2147483647, hexadecimal and octal ones up to
  // 0xFFFFFFFF (the bit pattern, as GLSL reads them).
  if (is_int) {
    // A lone "0" counts as decimal. Any other text starting with 0 is octal or hexadecimal and
    // gets the 32-bit pattern limit. strtoull saturates on overflow, so an over-long literal still
    // exceeds the limit. For example, "2147483648" is refused and "0x80000000" is accepted.
    bool decimal = token->text.size() > 1 ? token->text[0] != '0' : true;
    unsigned long long value = strtoull(token->text.c_str(), nullptr, 0);
    if (value > (decimal ? 0x7fffffffULL : 0xffffffffULL))
      messages_->Error(token->line, token->column, "Integer constant is too large.");
  }
}

ScannedToken Scanner::Next() {
  SkipBlanksAndComments();
  ScannedToken token;
  // The position is taken after blanks, so it points at the token's first character. At the end of
  // input the token keeps code T_END and empty text.
  token.line = line_;
  token.column = column_;
  int c = Peek();
  if (position_ >= length_) return token;
  if (IsLetter(c)) {
    size_t start = position_;
    while (IsLetter(Peek()) || IsDigit(Peek())) Advance();
    token.text.assign(text_ + start, position_ - start);
    const KeywordMap& keywords = Keywords(table_);
    auto keyword = keywords.find(token.text);
    if (keyword != keywords.end()) {
      token.code = keyword->second;
    } else {
      token.code = T_IDENTIFIER;
      // The identifier is reported but still returned, so scanning goes on.
      if (c == '_') messages_->Error(token.line, token.column, "Identifier name beginning with an underscore.");
    }
  } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
    ScanNumber(&token);
  } else {
    token.code = T_UNDEFINED;
    token.text.assign(1, static_cast<char>(c));
    for (const Punctuation& punctuation : kPunctuation) {
      size_t length = strlen(punctuation.text);
      if (position_ + length <= length_ && memcmp(text_ + position_, punctuation.text, length) == 0) {
        token.code = punctuation.code;
        token.text = punctuation.text;
        break;
      }
    }
    // Consumes as many characters as matched. An unmatched character counts as one, so the scanner
    // always moves forward.
    for (size_t i = 0; i < token.text.size(); ++i) Advance();
  }
  // Only identifiers and numbers can be this long. The error is reported and the text cut to
  // kMaximumTokenLength characters, while the position is already past the full token.
  if (token.text.size() > kMaximumTokenLength) {
    messages_->Error(token.line, token.column,
                     Format("Too many characters in a token (over %i).", int(kMaximumTokenLength)));
    token.text.resize(kMaximumTokenLength);
  }
  return token;
}

int IntConstantValue(const std::string& text) {
  // The scanner refused constants past 32 bits; hexadecimal and octal ones above 0x7FFFFFFF are
  // the negative ints with that bit pattern.
  unsigned long long value = strtoull(text.c_str(), nullptr, 0);
  // Keeps the low 32 bits as a signed int, so "0xFFFFFFFF" gives -1.
  return static_cast<int>(static_cast<unsigned int>(value & 0xffffffffULL));
}

}  // namespace ShaderTool
