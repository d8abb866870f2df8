// HLSL code: shader model 3 ("HLSL9", compiled by the Direct3D 9 renderer), Direct3D 11
// ("HLSL11") and the console dialect ("PSSL").
#include "shadertool/parser_context.h"

#include <algorithm>

namespace ShaderTool {

namespace {

// Shader model 3 has no constant buffers, so constants are plain globals; only its pixel template
// has $INTERNAL_CONSTANT, for the reciprocal texture dimensions that offset sampling needs.
const char kHLSL9VertexTemplate[] =
    "struct VertexInput\n{\n$INPUT\n};\n\nstruct VertexOutput\n{\n$OUTPUT\n};\n\n$CONSTANT\n\n$MAIN";
const char kHLSL9PixelTemplate[] =
    "struct PixelInput\n{\n$INPUT\n};\n\nstruct PixelOutput\n{\n$OUTPUT\n};\n\n$CONSTANT\n\n$INTERNAL_CONSTANT\n\n"
    "$TEXTURE\n\n$MAIN";
// Direct3D 11 wraps the constants in a cbuffer, which is why Declarations indents them with a tab
// on these targets.
const char kHLSL11VertexTemplate[] =
    "struct VertexInput\n{\n$INPUT\n};\n\nstruct VertexOutput\n{\n$OUTPUT\n};\n\ncbuffer Constants\n{\n$CONSTANT\n};\n\n"
    "$MAIN";
const char kHLSL11PixelTemplate[] =
    "struct PixelInput\n{\n$INPUT\n};\n\nstruct PixelOutput\n{\n$OUTPUT\n};\n\ncbuffer Constants\n{\n$CONSTANT\n};\n\n"
    "$TEXTURE\n\n$MAIN";

// Prefix of the float2 constants holding a texture's reciprocal dimensions; the texture's index is
// appended, so texture 1 gives _const_reciprocal_texture_dimensions_1.
const char kReciprocalDimensions[] = "_const_reciprocal_texture_dimensions_";

struct InputSemantic {
  int bit;
  const char* semantic;
};
// Input semantics keyed by vertex component bit; an input whose bit is not listed is declared with
// an empty semantic.
const InputSemantic kInputSemantics[] = {
    {1, "POSITION"}, {2, "COLOR"},    {4, "TEXCOORD0"},      {8, "NORMAL"},       {16, "TEXCOORD1"},
    {32, "TANGENT"}, {64, "BINORMAL"}, {128, "BLENDINDICES"}, {256, "BLENDWEIGHT"},
};
// Bone indices are declared as uint4 whatever type the description gives them.
const int kBoneIndicesBit = 128;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

std::string HLSLParserContext::TypeName(int type) const {
  return type == OV_SHADER_TEXTURE_2D ? "sampler" : SourceTypeName(type);
}

void HLSLParserContext::SetUpTemplate() {
  bool vertex = shader_type_ == SHADER_TYPE_VERTEX;
  // Shader model 3 samples through the tex2D function family, so only these two names are renamed;
  // the other targets' sampling is rewritten into texture methods in CallText.
  if (target_ == TARGET_HLSL9) {
    template_ = vertex ? kHLSL9VertexTemplate : kHLSL9PixelTemplate;
    function_names_["sampleTexture"] = "tex2D";
    function_names_["sampleTextureGrad"] = "tex2Dgrad";
  } else {
    template_ = vertex ? kHLSL11VertexTemplate : kHLSL11PixelTemplate;
    // PSSL uses the Direct3D 11 template with the buffer keyword swapped.
    if (target_ == TARGET_PSSL) ReplaceConstantBuffer();
  }
}

// Replaces the first occurrence only, and leaves the template unchanged when it holds no cbuffer.
void HLSLParserContext::ReplaceConstantBuffer() {
  const std::string from = "cbuffer Constants", to = "ConstantBuffer Constants";
  size_t at = template_.find(from);
  if (at != std::string::npos) template_.replace(at, from.size(), to);
}

std::string HLSLParserContext::OutputSemantic(const VertexOutput& output) const {
  const char* base = "TEXCOORD";
  if (output.semantic == OUTPUT_SEMANTIC_COLOR) base = "COLOR";
  else if (output.semantic == OUTPUT_SEMANTIC_POSITION)
    base = target_ == TARGET_HLSL9 ? "POSITION" : target_ == TARGET_HLSL11 ? "SV_POSITION" : "S_POSITION";
  // The output's index is appended: the first POSITION output becomes SV_POSITION0 on HLSL11, and
  // the second TEXCOORD output becomes TEXCOORD1.
  return Format("%s%i", base, output.index);
}

std::string HLSLParserContext::Declarations(const std::string& placeholder) {
  std::vector<std::string> lines;
  bool vertex = shader_type_ == SHADER_TYPE_VERTEX;
  if (placeholder == "$INPUT" && vertex) {
    for (const VertexInput& input : description_.vertex_inputs) {
      const char* semantic = "";
      for (const InputSemantic& row : kInputSemantics)
        if (row.bit == input.bit) semantic = row.semantic;
      std::string type = input.bit == kBoneIndicesBit ? "uint4" : TypeName(input.type);
      lines.push_back(Format("%s _in_%s : %s;", type.c_str(), input.name.c_str(), semantic));
    }
  } else if ((placeholder == "$INPUT" && !vertex) || (placeholder == "$OUTPUT" && vertex)) {
    for (const VertexOutput& output : description_.vertex_outputs) {
      // A shader model 3 pixel shader takes no POSITION input (Direct3D 9 refuses to create one
      // that declares it), so it is declared only when the pixel code reads it or the structure
      // would otherwise be empty.
      bool unread = std::find(inputs_read_.begin(), inputs_read_.end(), output.name) == inputs_read_.end();
      // For example, outputs [position, uv] whose pixel code reads only uv declare only uv, while
      // a lone position output is kept so the structure is not empty; inputs_read_ holds only what
      // MemberText has already recorded.
      if (!vertex && target_ == TARGET_HLSL9 && output.semantic == OUTPUT_SEMANTIC_POSITION && unread &&
          description_.vertex_outputs.size() > 1)
        continue;
      lines.push_back(Format("%s _vary_%s : %s;", TypeName(output.type).c_str(), output.name.c_str(), OutputSemantic(output).c_str()));
    }
  } else if (placeholder == "$OUTPUT") {
    // Pixel outputs are numbered by their position in the list, so the second output on HLSL11
    // gets SV_TARGET1.
    const char* semantic = target_ == TARGET_HLSL9 ? "COLOR" : target_ == TARGET_HLSL11 ? "SV_TARGET" : "S_TARGET_OUTPUT";
    for (size_t i = 0; i < description_.pixel_outputs.size(); ++i)
      lines.push_back(Format("float4 _out_%s : %s%i;", description_.pixel_outputs[i].c_str(), semantic, int(i)));
  } else if (placeholder == "$CONSTANT") {
    // The constants sit inside a cbuffer block except on shader model 3.
    const char* indent = target_ == TARGET_HLSL9 ? "" : "\t";
    const std::vector<Constant>& constants = vertex ? description_.vertex_constants : description_.pixel_constants;
    for (const Constant& constant : constants) {
      if (constant.count > 1)
        lines.push_back(Format("%s%s %s[%i];", indent, TypeName(constant.type).c_str(), constant.name.c_str(), constant.count));
      else
        lines.push_back(Format("%s%s %s;", indent, TypeName(constant.type).c_str(), constant.name.c_str()));
    }
  } else if (placeholder == "$INTERNAL_CONSTANT") {
    // The indices are those that CallText recorded for sampleTextureLodOffset, each once.
    for (int index : reciprocal_dimensions_) lines.push_back(Format("float2 %s%i;", kReciprocalDimensions, index));
  } else if (placeholder == "$TEXTURE" && !vertex) {
    // One sampler state at slot s0 serves every texture on the Direct3D 11 and PSSL targets.
    if (target_ != TARGET_HLSL9 && !description_.pixel_textures.empty())
      lines.push_back("SamplerState _sampler : register(s0);");
    for (size_t i = 0; i < description_.pixel_textures.size(); ++i) {
      const char* name = description_.pixel_textures[i].name.c_str();
      // Each texture's register is its position in the description: the first texture goes to s0
      // or t0.
      if (target_ == TARGET_HLSL9) lines.push_back(Format("sampler _tex_%s : register(s%i);", name, int(i)));
      else lines.push_back(Format("Texture2D _tex_%s : register(t%i);", name, int(i)));
    }
  }
  return JoinLines(lines);
}

std::string HLSLParserContext::MemberText(const Node& member) {
  switch (member.object) {
    case Interface::Input:
      // Records each input name once, for the POSITION check in Declarations.
      if (std::find(inputs_read_.begin(), inputs_read_.end(), member.text) == inputs_read_.end())
        inputs_read_.push_back(member.text);
      // Structure members carry the prefixes of the GLSL names (HLSL reserves texture, sampler ...).
      return (shader_type_ == SHADER_TYPE_VERTEX ? "input._in_" : "input._vary_") + member.text;
    case Interface::Output: return (shader_type_ == SHADER_TYPE_VERTEX ? "output._vary_" : "output._out_") + member.text;
    case Interface::Texture: return "_tex_" + member.text;
    default: return member.text;
  }
}

// `input` and `output` are main's parameter and local, unless a helper function uses them: then
// they are static copies that every function sees, main fills `input` from its parameter on entry
// and returns `output` (statics start zeroed).
std::string HLSLParserContext::FunctionsPrelude() {
  if (!helpers_use_interface_) return "";
  const char* prefix = shader_type_ == SHADER_TYPE_VERTEX ? "Vertex" : "Pixel";
  return Format("static %sInput input;\nstatic %sOutput output;\n", prefix, prefix);
}

std::string HLSLParserContext::MainBegin() {
  const char* prefix = shader_type_ == SHADER_TYPE_VERTEX ? "Vertex" : "Pixel";
  // The parameter is renamed so that main can copy it into the static `input`.
  if (helpers_use_interface_)
    return Format("%sOutput main(%sInput _main_input)\n{\n\tinput = _main_input;\n", prefix, prefix);
  return Format("%sOutput main(%sInput input)\n{\n\t%sOutput output;\n", prefix, prefix, prefix);
}

std::string HLSLParserContext::DeclarationText(const Node& declaration, bool global) {
  // Globals of the shader's own are not constants the program sets.
  return (global ? "static " : "") + ParserContext::DeclarationText(declaration, global);
}

std::string HLSLParserContext::BinaryText(const Node& node) {
  int left = node.kids[0]->type, right = node.kids[1]->type;
  bool matrix = MatrixSize(left) || MatrixSize(right);
  bool scalar = VectorSize(left) == 1 || VectorSize(right) == 1;
  // A matrix product keeps its operand order inside mul; the assigning form repeats the target, so
  // a *= m becomes a = mul(a, m).
  if ((node.op == OP_MULTIPLY || node.op == OP_MULTIPLY_ASSIGN) && matrix && !scalar) {
    std::string left = Operand(node, 0);
    std::string product = "mul(" + left + ", " + Operand(node, 1) + ")";
    return node.op == OP_MULTIPLY ? product : left + " = " + product;
  }
  // Comparing vectors or matrices gives one bool per component in HLSL.
  if ((node.op == OP_EQUAL || node.op == OP_NOT_EQUAL) && VectorSize(left) != 1)
    return (node.op == OP_EQUAL ? "all(" : "any(") + ParserContext::BinaryText(node) + ")";
  return ParserContext::BinaryText(node);
}

std::string HLSLParserContext::ConstructorText(const Node& node) {
  // A single-argument cast-form constructor is written as a cast: float3(v) becomes (float3)(v).
  if (node.cast_form && node.kids.size() == 1) {
    std::string text("(");
    return text.append(TypeName(node.type)).append(")(").append(Arguments(node)).append(")");
  }
  return ParserContext::ConstructorText(node);
}

// A cast binds looser than a selection: (float3)(x).xyz would select from x.
std::string HLSLParserContext::SelectedText(const Node& base) {
  std::string text = ExpressionText(base);
  if (base.kind == NodeKind::Constructor && base.cast_form && base.kids.size() == 1) return "(" + text + ")";
  return text;
}

std::string HLSLParserContext::CallText(const Node& call) {
  // all and any on integer vectors first cast to a bool vector: any(v) with an int3 v becomes
  // any((bool3)v).
  if ((call.text == "all" || call.text == "any") && !call.kids.empty() && IsIntType(call.kids[0]->type))
    return Format("%s((bool%c)%s)", call.text.c_str(), '0' + VectorSize(call.kids[0]->type), Arguments(call).c_str());
  // The 13 characters are "sampleTexture", so every builtin whose name starts with it is handled
  // here; user functions with such names are left alone.
  bool sampling = call.text.compare(0, 13, "sampleTexture") == 0 && call.builtin;
  if (!sampling) return ParserContext::CallText(call);
  const Node* texture = TextureArgument(call);
  std::string name = ExpressionText(*call.kids[0]);
  if (target_ == TARGET_HLSL9) {
    std::string coordinate = Operand(call, 1);
    // tex2Dlod takes the level in the fourth coordinate: sampleTextureLod(t, uv, 2) becomes
    // tex2Dlod(t, float4(uv, 0.0f, 2)).
    if (call.text == "sampleTextureLod")
      return Format("tex2Dlod(%s, float4(%s, 0.0f, %s))", name.c_str(), coordinate.c_str(), Operand(call, 2).c_str());
    if (call.text == "sampleTextureLodOffset") {
      // With no texture argument found, index 0 is used; each texture gets one constant however
      // many calls use it.
      int index = texture ? texture->member_index : 0;
      bool known = false;
      for (int used : reciprocal_dimensions_) known = known || used == index;
      if (!known) reciprocal_dimensions_.push_back(index);
      std::string level = Operand(call, 2);
      // The offset is in texels and is turned into coordinate units by multiplying by the
      // texture's reciprocal dimensions.
      return Format("tex2Dlod(%s, float4(%s + float2(%s) * %s%i, 0.0f, %s))", name.c_str(), coordinate.c_str(),
                    Operand(call, 3).c_str(), kReciprocalDimensions, index, level.c_str());
    }
    return ParserContext::CallText(call);
  }
  bool pssl = target_ == TARGET_PSSL;
  const char* method = "Sample";
  // PSSL and Direct3D 11 name the level and gradient sampling methods differently; the offset
  // variant maps to the plain level method, passing its extra argument on.
  if (call.text == "sampleTextureLod" || call.text == "sampleTextureLodOffset") method = pssl ? "SampleLOD" : "SampleLevel";
  else if (call.text == "sampleTextureGrad") method = pssl ? "SampleGradient" : "SampleGrad";
  // Arguments from the second onward are passed, since the texture becomes the object the method
  // is called on.
  return Format("%s.%s(_sampler, %s)", name.c_str(), method, Arguments(call, 1).c_str());
}

}  // namespace ShaderTool
