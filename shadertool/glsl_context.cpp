// GLSL 1.20 ("GLSL21") and GLSL ES 1.00 ("ESSL20") code.
#include "shadertool/parser_context.h"

namespace ShaderTool {

namespace {

const char kGLSLVertexTemplate[] = "#version 120\n\n$INPUT\n\n$CONSTANT\n\n$OUTPUT\n\n$MAIN";
const char kGLSLPixelTemplate[] = "#version 120\n\n$EXTENSIONS\n\n$INPUT\n\n$CONSTANT\n\n$TEXTURE\n\n$MAIN";
const char kESSLVertexTemplate[] = "#version 100\n\n$INPUT\n\n$CONSTANT\n\n$OUTPUT\n\n$MAIN";
const char kESSLPixelTemplate[] =
    "#version 100\n\n#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\tprecision highp float;\n#else\n\tprecision "
    "mediump float;\n#endif\n\n$INPUT\n\n$CONSTANT\n\n$TEXTURE\n\n$MAIN";

const char kGpuShader4[] = "GL_EXT_gpu_shader4";
const int kBoneIndicesBit = 128;

struct Rename {
  const char* from;
  const char* to;
};
// Both GLSL targets.
const Rename kRenames[] = {
    {"frac", "fract"}, {"lerp", "mix"}, {"rsqrt", "inversesqrt"}, {"sampleTexture", "texture2D"}, {"atan2", "atan"},
};
// GLSL 1.20 through GL_EXT_gpu_shader4; GLSL ES 1.00 has none of them.
const Rename kExtensionRenames[] = {
    {"sampleTextureGrad", "texture2DGrad"},
    {"sampleTextureLod", "texture2DLod"},
    {"sampleTextureLodOffset", "texture2DLodOffset"},
};

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

std::string GLSLParserContext::TypeName(int type) const {
  switch (type) {
    case OV_SHADER_BOOL: return "bool";
    case OV_SHADER_FLOAT: return "float";
    case OV_SHADER_INT: return "int";
    case OV_SHADER_FLOAT2: return "vec2";
    case OV_SHADER_FLOAT3: return "vec3";
    case OV_SHADER_FLOAT4: return "vec4";
    case OV_SHADER_FLOAT2X2: return "mat2";
    case OV_SHADER_FLOAT3X3: return "mat3";
    case OV_SHADER_FLOAT4X4: return "mat4";
    case TYPE_INT2: return "ivec2";
    case TYPE_INT3: return "ivec3";
    case TYPE_INT4: return "ivec4";
    case OV_SHADER_TEXTURE_2D: return "sampler2D";
    default: return "void";
  }
}

void GLSLParserContext::SetUpTemplate() {
  template_ = shader_type_ == SHADER_TYPE_VERTEX ? kGLSLVertexTemplate : kGLSLPixelTemplate;
  for (const Rename& rename : kRenames) function_names_[rename.from] = rename.to;
  for (const Rename& rename : kExtensionRenames) function_names_[rename.from] = rename.to;
}

void ESSL20ParserContext::SetUpTemplate() {
  template_ = shader_type_ == SHADER_TYPE_VERTEX ? kESSLVertexTemplate : kESSLPixelTemplate;
  for (const Rename& rename : kRenames) function_names_[rename.from] = rename.to;
}

const VertexOutput* GLSLParserContext::PositionOutput() const {
  for (const VertexOutput& output : description_.vertex_outputs)
    if (output.semantic == OUTPUT_SEMANTIC_POSITION) return &output;
  return nullptr;
}

std::string GLSLParserContext::Declarations(const std::string& placeholder) {
  std::vector<std::string> lines;
  bool vertex = shader_type_ == SHADER_TYPE_VERTEX;
  if (placeholder == "$INPUT") {
    if (vertex) {
      // There are no integer attributes: bone indices arrive as floats and are converted where
      // the shader reads them.
      for (const VertexInput& input : description_.vertex_inputs)
        lines.push_back(Format("attribute %s _in_%s;", TypeName(input.bit == kBoneIndicesBit ? OV_SHADER_FLOAT4 : input.type).c_str(),
                               input.name.c_str()));
    } else {
      for (const VertexOutput& output : description_.vertex_outputs)
        lines.push_back(Format("varying %s _vary_%s;", TypeName(output.type).c_str(), output.name.c_str()));
    }
  } else if (placeholder == "$OUTPUT" && vertex) {
    // The POSITION output goes to gl_Position and is copied to its varying as well, so that a
    // pixel shader reading it links.
    for (const VertexOutput& output : description_.vertex_outputs)
      lines.push_back(Format("varying %s _vary_%s;", TypeName(output.type).c_str(), output.name.c_str()));
  } else if (placeholder == "$CONSTANT") {
    const std::vector<Constant>& constants = vertex ? description_.vertex_constants : description_.pixel_constants;
    for (const Constant& constant : constants) {
      if (constant.count > 1)
        lines.push_back(Format("uniform %s %s[%i];", TypeName(constant.type).c_str(), constant.name.c_str(), constant.count));
      else
        lines.push_back(Format("uniform %s %s;", TypeName(constant.type).c_str(), constant.name.c_str()));
    }
  } else if (placeholder == "$TEXTURE" && !vertex) {
    for (const PixelTexture& texture : description_.pixel_textures)
      lines.push_back(Format("uniform sampler2D _tex_%s;", texture.name.c_str()));
  } else if (placeholder == "$EXTENSIONS") {
    for (const std::string& extension : extensions_) lines.push_back(Format("#extension %s : require", extension.c_str()));
  }
  return JoinLines(lines);
}

std::string GLSLParserContext::MemberText(const Node& member) {
  bool vertex = shader_type_ == SHADER_TYPE_VERTEX;
  switch (member.object) {
    case Interface::Input:
      if (!vertex) return "_vary_" + member.text;
      if (member.member_index >= 0 && description_.vertex_inputs[member.member_index].bit == kBoneIndicesBit)
        return "ivec4(_in_" + member.text + ")";
      return "_in_" + member.text;
    case Interface::Output:
      if (!vertex) return "gl_FragColor";
      if (member.member_index >= 0 &&
          description_.vertex_outputs[member.member_index].semantic == OUTPUT_SEMANTIC_POSITION)
        return "gl_Position";
      return "_vary_" + member.text;
    case Interface::Texture: return "_tex_" + member.text;
    default: return member.text;
  }
}

// GLSL fills a matrix column by column and its m[i] is column i, so the matrix the shading
// language means (rows given in order, m[i] row i) is held as its transpose: constructors keep
// their arguments and subscripts stay as written, an uploaded constant's rows are its columns
// (handed over untransposed), and products swap their operands: v * m is m * v, a * b is b * a
// (the transpose of the product is the product of the transposes in reverse order).
std::string GLSLParserContext::BinaryText(const Node& node) {
  int left = node.kids[0]->type, right = node.kids[1]->type;
  bool matrix = MatrixSize(left) || MatrixSize(right);
  bool scalar = VectorSize(left) == 1 || VectorSize(right) == 1;
  if ((node.op == OP_MULTIPLY || node.op == OP_MULTIPLY_ASSIGN) && matrix && !scalar) {
    // An operand that is itself an operation keeps its own grouping once moved.
    auto grouped = [&](size_t kid) {
      NodeKind kind = node.kids[kid]->kind;
      std::string text = Operand(node, kid);
      return kind == NodeKind::Binary || kind == NodeKind::Conditional ? "(" + text + ")" : text;
    };
    std::string target = grouped(0);
    std::string product = grouped(1) + " * " + target;
    return node.op == OP_MULTIPLY ? product : target + " = " + product;
  }
  return ParserContext::BinaryText(node);
}

// Vertex inputs are attributes, which GLSL does not let a shader change.
void GLSLParserContext::CheckAssigned(const Node& target, const Node& operation) {
  const Node* node = &target;
  while (node->kind == NodeKind::Parenthesis || node->kind == NodeKind::Swizzle || node->kind == NodeKind::Subscript)
    node = node->kids[0];
  if (shader_type_ == SHADER_TYPE_VERTEX && node->kind == NodeKind::Member && node->object == Interface::Input)
    messages_->Error(operation.line, operation.column, Format("Target '%s' can not assign to 'input'.", target_name()));
}

std::string GLSLParserContext::MainEnd() {
  const VertexOutput* position = PositionOutput();
  if (shader_type_ != SHADER_TYPE_VERTEX || !position) return "";
  return Format("\t_vary_%s = gl_Position;\n", position->name.c_str());
}

std::string GLSLParserContext::MainReturnText() {
  const VertexOutput* position = PositionOutput();
  if (shader_type_ != SHADER_TYPE_VERTEX || !position) return "return;";
  return Format("{ _vary_%s = gl_Position; return; }", position->name.c_str());
}

std::string GLSLParserContext::CallText(const Node& call) {
  if (call.text == "saturate") return Format(SaturateFormat(), Operand(call, 0).c_str());
  if (call.text == "all" || call.text == "any") {
    int size = call.kids.empty() ? 0 : VectorSize(call.kids[0]->type);
    return Format("%s(bvec%c(%s))", call.text.c_str(), '0' + size, Arguments(call).c_str());
  }
  for (const Rename& rename : kExtensionRenames) {
    if (call.text == rename.from) {
      bool known = false;
      for (const std::string& extension : extensions_) known = known || extension == kGpuShader4;
      if (!known) extensions_.push_back(kGpuShader4);
      messages_->Warning(call.line, call.column, Format("This requires the use of extension '%s'.", kGpuShader4));
    }
  }
  return ParserContext::CallText(call);
}

void GLSLParserContext::Finish() {
  if (shader_type_ == SHADER_TYPE_PIXEL && description_.pixel_outputs.size() > 1)
    messages_->Error(Format("Target '%s' does not support multiple pixel outputs.", target_name()));
}

std::string ESSL20ParserContext::CallText(const Node& call) {
  for (const Rename& rename : kExtensionRenames) {
    if (call.text == rename.from) {
      Unsupported(call);
      return "";
    }
  }
  if (call.text == "transpose") {
    Unsupported(call);
    return "";
  }
  return GLSLParserContext::CallText(call);
}

std::string ESSL20ParserContext::FloatConstantText(const std::string& text) const {
  // GLSL ES 1.00 has no suffix on float constants.
  if (!text.empty() && (text.back() == 'f' || text.back() == 'F')) return text.substr(0, text.size() - 1);
  return text;
}

}  // namespace ShaderTool
