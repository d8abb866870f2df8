// The scanner shared by the preprocessor and the parser: blanks and comments, identifiers and
// keywords (each grammar has its own keyword table), numbers and operators, with positions.
#pragma once

#include <stddef.h>

#include <string>

#include "shadertool/language.h"

namespace ShaderTool {

enum { kMaximumTokenLength = 64 };

struct ScannedToken {
  int code = T_END;
  int line = 0;
  int column = 0;
  std::string text;  // at most kMaximumTokenLength characters
};

enum class KeywordTable { Language, Preprocessor };

class Scanner {
 public:
  // Scans `length` bytes of `text`, whose first character is at (line, column).
  Scanner(const char* text, size_t length, int line, int column, KeywordTable table, Messages* messages);
  ScannedToken Next();

 private:
  int Peek(size_t ahead = 0) const { return position_ + ahead < length_ ? (unsigned char)text_[position_ + ahead] : 0; }
  void Advance();
  void SkipBlanksAndComments();
  void ScanNumber(ScannedToken* token);

  const char* text_;
  size_t length_;
  size_t position_ = 0;
  int line_;
  int column_;
  KeywordTable table_;
  Messages* messages_;
};

// Whether `word` is a keyword, a reserved word or a boolean constant of the shading language.
bool IsLanguageKeyword(const std::string& word);

// The integer value of an int constant's text (decimal, octal with a leading 0, or 0x hex).
int IntConstantValue(const std::string& text);

}  // namespace ShaderTool
