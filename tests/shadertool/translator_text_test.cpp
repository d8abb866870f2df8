// Exact texts: the templates and declarations of each target for the default shader, the
// renamed built-ins and the constructs each target writes its own way.
#include <gtest/gtest.h>

#include "shader_fixtures.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

Translation Pixel(int target, const std::string& body, const Description& description = shader_fixtures::FeatureDescription()) {
  return TranslateSource(description, target, SHADER_TYPE_PIXEL, ("void main()\n{\n" + body + "\n}\n").c_str(), 1);
}

// Vertex counterpart of Pixel, with the same wrapping and line numbering.
Translation Vertex(int target, const std::string& body, const Description& description = shader_fixtures::FeatureDescription()) {
  return TranslateSource(description, target, SHADER_TYPE_VERTEX, ("void main()\n{\n" + body + "\n}\n").c_str(), 1);
}

// One whole expected text: the default description's shader of `type` for `target`, compared byte
// for byte.
struct FullText {
  int target;
  int type;
  const char* expected;
};

// Six full texts: vertex and pixel for ESSL20, GLSL21 and HLSL9. Interface and user names get
// prefixes by role (_in_, _vary_, _out_, _tex_, _u_). The GLSL vertex shader copies gl_Position
// into _vary_position at its end. HLSL9 writes the transform as mul(input, matrix) where GLSL
// writes matrix * input. The HLSL9 pixel input leaves out _vary_position, which the default pixel
// shader never reads. The GLSL21 pixel text keeps blank lines where ESSL20 puts its precision
// block.
const FullText kDefaultShader[] = {
    {TARGET_ESSL20, SHADER_TYPE_VERTEX,
     "#version 100\n\nattribute vec4 _in_position;\nattribute vec4 _in_color;\nattribute vec2 _in_texture_coordinate;\n\n"
     "uniform mat4 world_view_proj;\n\nvarying vec4 _vary_position;\nvarying vec4 _vary_color;\n"
     "varying vec2 _vary_texture_coordinate;\n\nvoid main()\n{\n\tgl_Position = world_view_proj * _in_position;\n"
     "\t_vary_color = _in_color;\n\t_vary_texture_coordinate = _in_texture_coordinate;\n"
     "\t_vary_position = gl_Position;\n}\n"},
    {TARGET_ESSL20, SHADER_TYPE_PIXEL,
     "#version 100\n\n#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\tprecision highp float;\n#else\n\tprecision mediump "
     "float;\n#endif\n\nvarying vec4 _vary_position;\nvarying vec4 _vary_color;\nvarying vec2 _vary_texture_coordinate;\n\n"
     "\n\nuniform sampler2D _tex_diffuse;\n\nvoid main()\n{\n"
     "\tvec4 _u_diffuse_sample = texture2D(_tex_diffuse, _vary_texture_coordinate);\n"
     "\tgl_FragColor = _vary_color * _u_diffuse_sample;\n}\n"},
    {TARGET_GLSL21, SHADER_TYPE_VERTEX,
     "#version 120\n\nattribute vec4 _in_position;\nattribute vec4 _in_color;\nattribute vec2 _in_texture_coordinate;\n\n"
     "uniform mat4 world_view_proj;\n\nvarying vec4 _vary_position;\nvarying vec4 _vary_color;\n"
     "varying vec2 _vary_texture_coordinate;\n\nvoid main()\n{\n\tgl_Position = world_view_proj * _in_position;\n"
     "\t_vary_color = _in_color;\n\t_vary_texture_coordinate = _in_texture_coordinate;\n"
     "\t_vary_position = gl_Position;\n}\n"},
    {TARGET_GLSL21, SHADER_TYPE_PIXEL,
     "#version 120\n\n\n\nvarying vec4 _vary_position;\nvarying vec4 _vary_color;\nvarying vec2 _vary_texture_coordinate;\n\n"
     "\n\nuniform sampler2D _tex_diffuse;\n\nvoid main()\n{\n"
     "\tvec4 _u_diffuse_sample = texture2D(_tex_diffuse, _vary_texture_coordinate);\n"
     "\tgl_FragColor = _vary_color * _u_diffuse_sample;\n}\n"},
    {TARGET_HLSL9, SHADER_TYPE_VERTEX,
     "struct VertexInput\n{\nfloat4 _in_position : POSITION;\nfloat4 _in_color : COLOR;\n"
     "float2 _in_texture_coordinate : TEXCOORD0;\n};\n\n"
     "struct VertexOutput\n{\nfloat4 _vary_position : POSITION0;\nfloat4 _vary_color : COLOR0;\n"
     "float2 _vary_texture_coordinate : TEXCOORD0;\n};\n\nfloat4x4 world_view_proj;\n\n"
     "VertexOutput main(VertexInput input)\n{\n\tVertexOutput output;\n"
     "\toutput._vary_position = mul(input._in_position, world_view_proj);\n\toutput._vary_color = input._in_color;\n"
     "\toutput._vary_texture_coordinate = input._in_texture_coordinate;\n\treturn output;\n}\n"},
    {TARGET_HLSL9, SHADER_TYPE_PIXEL,
     "struct PixelInput\n{\nfloat4 _vary_color : COLOR0;\nfloat2 _vary_texture_coordinate : TEXCOORD0;\n};\n\n"
     "struct PixelOutput\n{\nfloat4 _out_color : COLOR0;\n};\n\n\n\n\n\nsampler _tex_diffuse : register(s0);\n\n"
     "PixelOutput main(PixelInput input)\n{\n\tPixelOutput output;\n"
     "\tfloat4 _u_diffuse_sample = tex2D(_tex_diffuse, input._vary_texture_coordinate);\n"
     "\toutput._out_color = input._vary_color * _u_diffuse_sample;\n\treturn output;\n}\n"},
};

// Uses the default description with its stock sources. Because the comparison is exact, any change
// in spacing or declaration order of the templates fails here.
TEST(TranslatorText, DefaultShaderForEachTarget) {
  Description description = shader_fixtures::DefaultDescription();
  for (const FullText& row : kDefaultShader) {
    SCOPED_TRACE(std::string(TargetName(row.target)) + (row.type == SHADER_TYPE_VERTEX ? " vertex" : " pixel"));
    const char* source =
        row.type == SHADER_TYPE_VERTEX ? shader_fixtures::DefaultVertexSource() : shader_fixtures::DefaultPixelSource();
    Translation translation = TranslateSource(description, row.target, row.type, source, 1);
    ASSERT_TRUE(translation.ok) << translation.messages;
    EXPECT_EQ(row.expected, translation.code);
  }
}

// HLSL11 gathers the pixel constants, arrays included, into one cbuffer named Constants. It binds
// a single SamplerState at s0 beside the texture at t0. PSSL writes the same structure with its
// own keywords and semantics.
TEST(TranslatorText, ConstantBuffersAndTexturesOfHLSL11AndPSSL) {
  Description description = shader_fixtures::DefaultDescription();
  description.pixel_constants = {{"tint", OV_SHADER_FLOAT4, 1, CONSTANT_SEMANTIC_NONE}, {"steps", OV_SHADER_FLOAT2, 2, CONSTANT_SEMANTIC_NONE}};
  const char* body = "output.color = sampleTextureLod(texture.diffuse, steps[1], 2.0) * tint;";
  Translation hlsl11 = Pixel(TARGET_HLSL11, body, description);
  ASSERT_TRUE(hlsl11.ok) << hlsl11.messages;
  EXPECT_NE(std::string::npos, hlsl11.code.find("struct PixelOutput\n{\nfloat4 _out_color : SV_TARGET0;\n};\n\n"
                                                "cbuffer Constants\n{\n\tfloat4 tint;\n\tfloat2 steps[2];\n};\n\n"
                                                "SamplerState _sampler : register(s0);\n"
                                                "Texture2D _tex_diffuse : register(t0);\n\n"))
      << hlsl11.code;
  // sampleTextureLod becomes SampleLevel called on the texture with the shared sampler, keeping
  // the coordinate and the level 2.0 as given.
  EXPECT_NE(std::string::npos, hlsl11.code.find("_tex_diffuse.SampleLevel(_sampler, steps[1], 2.0) * tint;"));
  Translation pssl = Pixel(TARGET_PSSL, body, description);
  ASSERT_TRUE(pssl.ok) << pssl.messages;
  EXPECT_NE(std::string::npos, pssl.code.find("float4 _out_color : S_TARGET_OUTPUT0;\n};\n\nConstantBuffer Constants\n{\n"));
  EXPECT_NE(std::string::npos, pssl.code.find("_tex_diffuse.SampleLOD(_sampler, steps[1], 2.0)"));
  // ok is not asserted here; a failed translation shows up as a search in empty code that finds
  // nothing.
  Translation vertex = TranslateSource(description, TARGET_PSSL, SHADER_TYPE_VERTEX, shader_fixtures::DefaultVertexSource(), 1);
  EXPECT_NE(std::string::npos, vertex.code.find("float4 _vary_position : S_POSITION0;"));
}

// Shader model 3 pixel shaders declare the POSITION vertex output as an input only when they read
// it (Direct3D 9 refuses a pixel shader that declares it); the other targets always declare it.
TEST(TranslatorText, PixelInputPositionOnlyWhenRead) {
  // `declared` tells whether `declaration` must appear in the translated text for `body`.
  struct Case {
    int target;
    const char* body;
    const char* declaration;
    bool declared;
  } cases[] = {
      {TARGET_HLSL9, "output.color = input.color;", "float4 _vary_position : POSITION0;", false},
      {TARGET_HLSL9, "output.color = input.position * input.color;", "float4 _vary_position : POSITION0;", true},
      {TARGET_HLSL11, "output.color = input.color;", "float4 _vary_position : SV_POSITION0;", true},
      {TARGET_GLSL21, "output.color = input.color;", "varying vec4 _vary_position;", true},
  };
  // Each case is translated separately; an unexpected failure stops the test before the
  // declaration check.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(TargetName(c.target)) + ": " + c.body);
    Translation translation = Pixel(c.target, c.body);
    ASSERT_TRUE(translation.ok) << translation.messages;
    EXPECT_EQ(c.declared, translation.code.find(c.declaration) != std::string::npos) << translation.code;
  }
}

// A statement in each target's words: pixel code unless `vertex`.
struct Written {
  // One or more statements, joined by newlines, placed in main as they are.
  const char* body;
  // Selects the Vertex helper; the bone and position rows need vertex input and output.
  bool vertex;
  int target;
  const char* expected;  // a line of the translated main
};

// Each expected text includes the leading tab and the trailing newline, so it is matched together
// with its indentation and line end. Worked numbers: 017 is octal 15 and 0x10 is 16. 0xFFFFFFFF
// read as 32 bits is -1, and 020000000000 is 2^31, which wraps to -2147483648. On ESSL20, saturate
// of an int is first wrapped in float() and then clamped.
const Written kWritten[] = {
    {"float f = frac(strength);", false, TARGET_GLSL21, "\tfloat _u_f = fract(strength);\n"},
    {"float f = frac(strength);", false, TARGET_HLSL9, "\tfloat _u_f = frac(strength);\n"},
    {"float4 v = lerp(tint, tint, 0.5);", false, TARGET_ESSL20, "\tvec4 _u_v = mix(tint, tint, 0.5);\n"},
    {"float f = rsqrt(strength);", false, TARGET_ESSL20, "\tfloat _u_f = inversesqrt(strength);\n"},
    // GLSL has no atan2: its two-argument atan takes y, x in the same order.
    {"float f = atan2(tint.y, tint.x);", false, TARGET_ESSL20, "\tfloat _u_f = atan(tint.y, tint.x);\n"},
    {"float f = atan2(tint.y, tint.x);", false, TARGET_GLSL21, "\tfloat _u_f = atan(tint.y, tint.x);\n"},
    {"float f = atan2(tint.y, tint.x);", false, TARGET_HLSL9, "\tfloat _u_f = atan2(tint.y, tint.x);\n"},
    {"float f = saturate(strength);", false, TARGET_ESSL20, "\tfloat _u_f = clamp(strength, 0.0, 1.0);\n"},
    {"float f = saturate(count);", false, TARGET_ESSL20, "\tfloat _u_f = clamp(float(count), 0.0, 1.0);\n"},
    {"float f = saturate(strength);", false, TARGET_GLSL21, "\tfloat _u_f = clamp(strength, 0.0f, 1.0f);\n"},
    {"bool b = all(tint.xyz);", false, TARGET_GLSL21, "\tbool _u_b = all(bvec3(tint.xyz));\n"},
    {"bool b = any(int2(count, 0));", false, TARGET_HLSL9, "\tbool _u_b = any((bool2)int2(count, 0));\n"},
    {"float4 c = sampleTextureLod(texture.mask, tint.xy, 1.0);", false, TARGET_HLSL9,
     "\tfloat4 _u_c = tex2Dlod(_tex_mask, float4(tint.xy, 0.0f, 1.0));\n"},
    {"float4 c = sampleTextureGrad(texture.mask, tint.xy, tint.zw, tint.zw);", false, TARGET_HLSL9,
     "\tfloat4 _u_c = tex2Dgrad(_tex_mask, tint.xy, tint.zw, tint.zw);\n"},
    {"float4 c = sampleTexture(texture.mask, tint.xy);", false, TARGET_HLSL11,
     "\tfloat4 _u_c = _tex_mask.Sample(_sampler, tint.xy);\n"},
    {"float2 v = float2(strength);", false, TARGET_HLSL9, "\tfloat2 _u_v = (float2)(strength);\n"},
    {"float2 v = float2(tint);", false, TARGET_HLSL9, "\tfloat2 _u_v = (float2)(tint);\n"},
    {"float2 v = float2(tint);", false, TARGET_GLSL21, "\tvec2 _u_v = vec2(tint);\n"},
    {"float3 v = tint.xyz * rotation;", false, TARGET_HLSL9, "\tfloat3 _u_v = mul(tint.xyz, rotation);\n"},
    {"float3 v = tint.xyz * strength;", false, TARGET_HLSL9, "\tfloat3 _u_v = tint.xyz * strength;\n"},
    // GLSL ES 1.00 has no suffix on float constants; GLSL 1.20 and HLSL keep it.
    {"float f = 1.5f + 2.0F;", false, TARGET_ESSL20, "\tfloat _u_f = 1.5 + 2.0;\n"},
    {"float f = 1.5f + 2.0F;", false, TARGET_GLSL21, "\tfloat _u_f = 1.5f + 2.0F;\n"},
    {"float f = 1.5f;", false, TARGET_HLSL9, "\tfloat _u_f = 1.5f;\n"},
    // An int meets a float: converted in GLSL ES only.
    {"float f = count;", false, TARGET_ESSL20, "\tfloat _u_f = float(count);\n"},
    {"float f = count;", false, TARGET_HLSL9, "\tfloat _u_f = count;\n"},
    {"float f = strength * count;", false, TARGET_ESSL20, "\tfloat _u_f = strength * float(count);\n"},
    {"float f = count - strength;", false, TARGET_ESSL20, "\tfloat _u_f = float(count) - strength;\n"},
    {"int i = 017 + 0x10;", false, TARGET_GLSL21, "\tint _u_i = 15 + 16;\n"},
    // Hexadecimal and octal constants fill all 32 bits, as in GLSL.
    {"int i = 0xFFFFFFFF + 020000000000;", false, TARGET_GLSL21, "\tint _u_i = -1 + -2147483648;\n"},
    // Vector comparisons give one bool in the language: HLSL compares per component.
    {"bool b = tint == tint;", false, TARGET_HLSL9, "\tbool _u_b = all(tint == tint);\n"},
    {"bool b = tint.xy != offsets[1];", false, TARGET_HLSL9, "\tbool _u_b = any(tint.xy != offsets[1]);\n"},
    {"bool b = rotation == rotation;", false, TARGET_HLSL11, "\tbool _u_b = all(rotation == rotation);\n"},
    {"bool b = strength == 1.0;", false, TARGET_HLSL9, "\tbool _u_b = strength == 1.0;\n"},
    {"bool b = tint == tint;", false, TARGET_GLSL21, "\tbool _u_b = tint == tint;\n"},
    // Bone indices are float attributes in GLSL, converted where read.
    {"int4 b = input.bones;", true, TARGET_GLSL21, "\tivec4 _u_b = ivec4(_in_bones);\n"},
    {"int i = input.bones.z;", true, TARGET_ESSL20, "\tint _u_i = ivec4(_in_bones).z;\n"},
    {"int4 b = input.bones;", true, TARGET_HLSL9, "\tint4 _u_b = input._in_bones;\n"},
    // The POSITION output reaches a pixel shader through its varying too.
    {"output.position = input.position;\nif (scale > 1.0)\nreturn;", true, TARGET_GLSL21,
     "\tgl_Position = _in_position;\n\tif (scale > 1.0)\n\t\t{ _vary_position = gl_Position; return; }\n"
     "\t_vary_position = gl_Position;\n}\n"},
    {"output.position = input.position;\nreturn;", true, TARGET_HLSL9,
     "\toutput._vary_position = input._in_position;\n\treturn output;\n\treturn output;\n}\n"},
};

// Rows are translated one at a time; the ok assertion ends the test at the first row that fails to
// translate.
TEST(TranslatorText, StatementsInEachTargetsWords) {
  for (const Written& row : kWritten) {
    SCOPED_TRACE(std::string(TargetName(row.target)) + ": " + row.body);
    Translation translation = row.vertex ? Vertex(row.target, row.body) : Pixel(row.target, row.body);
    ASSERT_TRUE(translation.ok) << translation.messages;
    EXPECT_NE(std::string::npos, translation.code.find(row.expected)) << translation.code;
  }
}

// Checks the declarations produced from FeatureDescription. GLSL declares bone indices as a vec4
// attribute, read through ivec4 as kWritten shows, while HLSL9 declares them as uint4 with
// BLENDINDICES. Constant arrays keep their length of 4 in both.
TEST(TranslatorText, DeclarationsOfTheInterface) {
  // Used only by the globals translation at the end; the helpers use their own default
  // description.
  Description description = shader_fixtures::FeatureDescription();
  Translation glsl = Vertex(TARGET_GLSL21, "output.position = input.position;");
  EXPECT_NE(std::string::npos, glsl.code.find("attribute vec4 _in_bones;\n")) << glsl.code;
  EXPECT_NE(std::string::npos, glsl.code.find("uniform mat4 bone_matrices[4];\nuniform float scale;\n"));
  EXPECT_NE(std::string::npos, glsl.code.find("varying vec4 _vary_position;\n"));
  Translation hlsl = Vertex(TARGET_HLSL9, "output.position = input.position;");
  EXPECT_NE(std::string::npos, hlsl.code.find("uint4 _in_bones : BLENDINDICES;\nfloat4 _in_weights : BLENDWEIGHT;\n"));
  EXPECT_NE(std::string::npos, hlsl.code.find("float3 _vary_normal : TEXCOORD1;\n"));
  EXPECT_NE(std::string::npos, hlsl.code.find("float4x4 bone_matrices[4];\nfloat scale;\n"));
  // For an offset sample in HLSL9, the integer offset is converted to float2, scaled by a
  // reciprocal-dimensions constant that the translator declares before the samplers, and added to
  // the coordinates. tex2Dlod then samples at level 0.0.
  Translation lod = Pixel(TARGET_HLSL9, "output.color = sampleTextureLodOffset(texture.mask, tint.xy, 0.0, int2(1, 2));");
  EXPECT_NE(std::string::npos, lod.code.find("\n\nfloat2 _const_reciprocal_texture_dimensions_1;\n\nsampler _tex_diffuse"));
  EXPECT_NE(std::string::npos, lod.code.find("tex2Dlod(_tex_mask, float4(tint.xy + float2(int2(1, 2)) * "
                                             "_const_reciprocal_texture_dimensions_1, 0.0f, 0.0))"));
  // Globals become static in HLSL9 and take the _u_ prefix; a const global keeps its const.
  Translation globals = TranslateSource(description, TARGET_HLSL9, SHADER_TYPE_PIXEL,
                                        "const float k = 2.0;\nfloat g;\nvoid main()\n{\n  output.color = tint * k;\n}\n", 1);
  EXPECT_NE(std::string::npos, globals.code.find("static const float _u_k = 2.0;\nstatic float _u_g;\n")) << globals.code;
}

// Only HLSL declares a second output, at COLOR1. Both GLSL targets reject the description with a
// message that has no position.
TEST(TranslatorText, TwoPixelOutputsOnlyInHLSL) {
  Description description = shader_fixtures::DefaultDescription();
  description.pixel_outputs = {"color", "glow"};
  const char* body = "output.color = input.color;\noutput.glow = input.color;";
  Translation hlsl = Pixel(TARGET_HLSL9, body, description);
  ASSERT_TRUE(hlsl.ok) << hlsl.messages;
  EXPECT_NE(std::string::npos, hlsl.code.find("struct PixelOutput\n{\nfloat4 _out_color : COLOR0;\nfloat4 _out_glow : COLOR1;\n};"));
  EXPECT_EQ("Error: Target 'GLSL21' does not support multiple pixel outputs.\n", Pixel(TARGET_GLSL21, body, description).messages);
  EXPECT_EQ("Error: Target 'ESSL20' does not support multiple pixel outputs.\n", Pixel(TARGET_ESSL20, body, description).messages);
}

TEST(TranslatorText, TextureLevelsNeedAnExtensionInGLSL21AndFailInESSL20) {
  const char* body = "output.color = sampleTextureLod(texture.diffuse, tint.xy, 1.0) + sampleTextureLod(texture.mask, tint.xy, 2.0);";
  Translation glsl = Pixel(TARGET_GLSL21, body);
  ASSERT_TRUE(glsl.ok) << glsl.messages;
  // find returning 0 means the text starts with the version line directly followed by the required
  // extension line.
  EXPECT_EQ(0u, glsl.code.find("#version 120\n\n#extension GL_EXT_gpu_shader4 : require\n\nvarying"));
  // One warning per call, counted in warnings; the translation still succeeds.
  EXPECT_EQ(2, glsl.warnings);
  EXPECT_EQ("Warning (3:16): This requires the use of extension 'GL_EXT_gpu_shader4'.\n"
            "Warning (3:66): This requires the use of extension 'GL_EXT_gpu_shader4'.\n",
            glsl.messages);
  Translation essl = Pixel(TARGET_ESSL20, body);
  // ESSL20 has no extension route: the same two calls are errors and no code is produced.
  EXPECT_FALSE(essl.ok);
  EXPECT_EQ("", essl.code);
  EXPECT_EQ("Error (3:16): Target 'ESSL20' does not support function 'sampleTextureLod'.\n"
            "Error (3:66): Target 'ESSL20' does not support function 'sampleTextureLod'.\n",
            essl.messages);
}

}  // namespace
