// The code generators: one ParserContext per translation writes the analysed tree as program
// text for its target. The base class walks statements and expressions; the target classes fill
// the template, declare the interface and write names, built-in calls and the few constructs
// that differ (ESSL20ParserContext and GLSLParserContext for GLSL ES 1.00 and GLSL 1.20,
// HLSLParserContext for HLSL9, HLSL11 and PSSL).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shadertool/analyzer.h"
#include "shadertool/description.h"
#include "shadertool/language.h"
#include "shadertool/syntax_tree.h"

namespace ShaderTool {

class ParserContext {
 public:
  ParserContext(int target, int shader_type, const Description& description, Messages* messages);
  virtual ~ParserContext();

  // The targets this context serves, as bits.
  virtual int Targets() const = 0;
  // The target's name of a value type.
  virtual std::string TypeName(int type) const = 0;
  // A declaration statement (without indentation or line break).
  virtual std::string DeclarationText(const Node& declaration, bool global);
  virtual const char* ConstQualifier() const { return "const "; }
  // After the functions are written: required extensions, output checks.
  virtual void Finish() {}
  // The template and the name tables for the shader type.
  virtual void SetUpTemplate() = 0;
  // A block at `indent` tabs.
  virtual std::string BlockText(const Node& block, int indent);
  // A call of a built-in or user function.
  virtual std::string CallText(const Node& call);
  // The head and the end of "main".
  virtual std::string MainBegin() = 0;
  virtual std::string MainEnd() = 0;

  // Writes the program text of the unit into the template; false when an error was reported.
  bool Generate(const Node* unit, std::string* code);

  // Shared walkers.
  std::string ExpressionText(const Node& node);
  std::string StatementText(const Node& node, int indent);

 protected:
  // The text of one placeholder's declarations ("$INPUT" ...).
  virtual std::string Declarations(const std::string& placeholder) = 0;
  // input.x, output.x and texture.x.
  virtual std::string MemberText(const Node& member) = 0;
  virtual std::string FloatConstantText(const std::string& text) const { return text; }
  virtual std::string BinaryText(const Node& node);
  virtual std::string ConstructorText(const Node& node);
  // `target` is assigned or incremented by `operation` (a target may refuse what the language
  // allows).
  virtual void CheckAssigned(const Node& target, const Node& operation) { (void)target, (void)operation; }
  // The value whose components or elements are selected (`x` of `x.yz` and `x[i]`).
  virtual std::string SelectedText(const Node& base) { return ExpressionText(base); }
  // An int expression used as a float (the operand's text given).
  virtual std::string Converted(const std::string& text) const { return text; }
  // A return statement inside "main".
  virtual std::string MainReturnText() = 0;
  // Declarations written before the functions (after the global declarations of the source).
  virtual std::string FunctionsPrelude() { return ""; }
  // The text of `kid` of `node`, converted when its promoted bit is set.
  std::string Operand(const Node& node, size_t kid);
  std::string Arguments(const Node& call, size_t first = 0);
  static std::string Indent(int indent) { return std::string(indent, '\t'); }
  // The shader's own variables and functions carry a prefix in every target, so that a name the
  // language allows never meets a word or built-in a target reserves (mix, half, sampler ...);
  // the prefix begins with an underscore, which the language's own names cannot.
  static std::string UserName(const std::string& name) { return "_u_" + name; }
  const char* target_name() const;
  void Unsupported(const Node& call);
  // The texture node under a call's first argument (through parentheses).
  static const Node* TextureArgument(const Node& call);

  int target_;
  int shader_type_;
  const Description& description_;
  Messages* messages_;
  std::string template_;
  std::map<std::string, std::string> function_names_;  // built-in renames
  std::vector<std::string> extensions_;
  bool in_main_ = false;
  // A function other than main reads `input` or writes `output`.
  bool helpers_use_interface_ = false;
};

class GLSLParserContext : public ParserContext {
 public:
  using ParserContext::ParserContext;
  int Targets() const override { return TARGET_GLSL21; }
  std::string TypeName(int type) const override;
  void Finish() override;
  void SetUpTemplate() override;
  std::string CallText(const Node& call) override;
  std::string MainBegin() override { return "void main()\n{\n"; }
  std::string MainEnd() override;

 protected:
  std::string Declarations(const std::string& placeholder) override;
  std::string MemberText(const Node& member) override;
  std::string BinaryText(const Node& node) override;
  void CheckAssigned(const Node& target, const Node& operation) override;
  std::string MainReturnText() override;
  // The vertex output written to gl_Position, or null.
  const VertexOutput* PositionOutput() const;
  virtual const char* SaturateFormat() const { return "clamp(%s, 0.0f, 1.0f)"; }
};

class ESSL20ParserContext : public GLSLParserContext {
 public:
  using GLSLParserContext::GLSLParserContext;
  int Targets() const override { return TARGET_ESSL20; }
  void SetUpTemplate() override;
  std::string CallText(const Node& call) override;

 protected:
  std::string FloatConstantText(const std::string& text) const override;
  std::string Converted(const std::string& text) const override { return "float(" + text + ")"; }
  const char* SaturateFormat() const override { return "clamp(%s, 0.0, 1.0)"; }
};

class HLSLParserContext : public ParserContext {
 public:
  using ParserContext::ParserContext;
  int Targets() const override { return TARGET_HLSL9 | TARGET_HLSL11 | TARGET_PSSL; }
  std::string TypeName(int type) const override;
  std::string DeclarationText(const Node& declaration, bool global) override;
  void SetUpTemplate() override;
  std::string CallText(const Node& call) override;
  std::string MainBegin() override;
  std::string MainEnd() override { return "\treturn output;\n"; }

 protected:
  std::string Declarations(const std::string& placeholder) override;
  std::string MemberText(const Node& member) override;
  std::string BinaryText(const Node& node) override;
  std::string ConstructorText(const Node& node) override;
  std::string SelectedText(const Node& base) override;
  std::string MainReturnText() override { return "return output;"; }
  std::string FunctionsPrelude() override;

 private:
  void ReplaceConstantBuffer();
  std::string OutputSemantic(const VertexOutput& output) const;
  std::vector<int> reciprocal_dimensions_;  // texture indexes whose constant the code uses
  std::vector<std::string> inputs_read_;    // input members the code reads
};

// The context whose target set contains `target`; null for a target none serves.
std::unique_ptr<ParserContext> CreateParserContext(int target, int shader_type, const Description& description,
                                                   Messages* messages);

}  // namespace ShaderTool
