// The shading-language translator: preprocesses, parses and checks a source of a shader
// description and writes it for one target. Messages are collected as text, one per line:
// "Error (line:column): text", "Warning (line:column): text" or "Error: text", lines counted in
// the description file.
#pragma once

#include <string>

#include "shadertool/description.h"

namespace ShaderTool {

struct Translation {
  bool ok = false;  // no error was reported (warnings allowed)
  std::string code;  // the target's program text; empty when translation failed
  std::string messages;
  int errors = 0;
  int warnings = 0;
};

// Translates the description's source of `type` (SHADER_TYPE_VERTEX or SHADER_TYPE_PIXEL) for
// `target`, chosen as ChooseSource does. Without one it fails with
// "Error: No vertex shader was found for target HLSL11.\n" (or "pixel").
Translation Translate(const Description& description, int target, int type);

// Translates a given source text whose first line is line `first_line` of the description file.
Translation TranslateSource(const Description& description, int target, int type, const char* source,
                            int first_line);

}  // namespace ShaderTool
