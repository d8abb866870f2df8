// The preprocessor: #define of named values and #if/#elif/#else/#endif over them, line by line.
// Directive lines and lines of inactive regions become empty lines, so the output has as many
// lines as the source and positions stay valid. Names are not substituted in the code.
#pragma once

#include <string>

#include "shadertool/language.h"

namespace ShaderTool {

// The deepest #if nesting accepted.
enum { kMaximumIfNesting = 7 };

// `first_line` is the line number of the source's first line (for messages).
std::string Preprocess(const std::string& source, int first_line, Messages* messages);

}  // namespace ShaderTool
