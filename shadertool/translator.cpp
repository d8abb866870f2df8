#include "shadertool/translator.h"

namespace ShaderTool {

// Not written yet: the translator.
Translation TranslateSource(const Description&, int, int, const char*, int) {
  Translation result;
  result.messages = "Error: The shader translator is not available yet.\n";
  result.errors = 1;
  return result;
}

Translation Translate(const Description& description, int target, int type) {
  const Source* source = ChooseSource(description, type, target);
  if (!source) {
    Translation result;
    const char* target_name = TargetName(target);
    result.messages = std::string("Error: No ") + (type == SHADER_TYPE_VERTEX ? "vertex" : "pixel") +
                      " shader was found for target " + (target_name ? target_name : "?") + ".\n";
    result.errors = 1;
    return result;
  }
  return TranslateSource(description, target, type, source->text.c_str(), source->FirstLine());
}

}  // namespace ShaderTool
