#include "shadertool/translator.h"

#include <string.h>

#include "shadertool/analyzer.h"
#include "shadertool/parser.h"
#include "shadertool/parser_context.h"
#include "shadertool/preprocessor.h"

namespace ShaderTool {

// Preprocess, parse with the semantic actions, then write the code when nothing was wrong.
Translation TranslateSource(const Description& description, int target, int type, const char* source,
                            int first_line) {
  Translation result;
  Messages messages;
  std::unique_ptr<ParserContext> context = CreateParserContext(target, type, description, &messages);
  if (!context) {
    const char* name = TargetName(target);
    messages.Error(Format("Target '%s' is not supported by the translator.", name ? name : "?"));
  } else {
    // A source file saved with a UTF-8 byte-order mark starts with it.
    if (source && strncmp(source, "\xEF\xBB\xBF", 3) == 0) source += 3;
    std::string text = Preprocess(source ? source : "", first_line, &messages);
    NodeArena arena;
    Analyzer analyzer(description, type, &arena, &messages);
    Node* unit = Parse(text, first_line, &analyzer, &arena, &messages);
    // The checks of the whole program (main, recursion) need all of it, not a clean one: they run
    // after other errors too, unless a syntax error ended the parse early.
    if (unit) analyzer.Finish();
    if (messages.errors == 0) {
      std::string code;
      if (context->Generate(unit, &code)) result.code = code;
    }
  }
  result.ok = messages.errors == 0;
  result.messages = messages.text;
  result.errors = messages.errors;
  result.warnings = messages.warnings;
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
