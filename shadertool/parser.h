// The parser of the shading language: a recursive-descent parser over the scanner's tokens that
// accepts the grammar written out at the top of parser.cpp, building the tree through the
// analyzer's semantic actions.
#pragma once

#include <string>

#include "shadertool/analyzer.h"
#include "shadertool/syntax_tree.h"

namespace ShaderTool {

// The deepest nesting of statements and expressions; deeper input reports "memory exhausted".
// The same bound holds for the height of an expression tree, which long operator chains
// (`a + a + ...`, `x++++...`) grow without nesting: the code writers walk expressions
// recursively, so every tree they are given stays this shallow.
enum { kMaximumParseDepth = 200 };

// Parses preprocessed text whose first line is `first_line`. Returns the translation unit, or null
// when a syntax error (reported) ended parsing.
Node* Parse(const std::string& text, int first_line, Analyzer* analyzer, NodeArena* arena, Messages* messages);

}  // namespace ShaderTool
