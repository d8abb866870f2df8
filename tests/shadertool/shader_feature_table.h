// The feature table: small shaders over the feature description (shader_fixtures.h), one per
// language feature, with the targets for which translation is expected to fail.
#pragma once

#include <vector>

#include "shadertool/description.h"

namespace shader_features {

// Cases() fills rows by aggregate initialisation, so each row's values must follow this field
// order: name, type, failing targets, source, unchecked targets, Wine flag.
struct FeatureCase {
  // Becomes the parameterised test's name in translator_features_test.cpp and the trace label in
  // the Wine test. It must therefore be unique and use only letters, digits and underscores, as
  // GoogleTest requires of test names.
  const char* name;
  // Every test passes it to TranslateSource as the shader type, and the Wine test maps it to the
  // vs_3_0 or ps_3_0 profile.
  int type;             // ShaderTool::SHADER_TYPE_VERTEX or SHADER_TYPE_PIXEL
  // An OR of TARGET_ values, tested with &. For a listed target, the features test expects
  // translation.ok to be false and skips validation. A row that lists TARGET_HLSL9 needs
  // wine_compiles false, because the Wine test asserts that its HLSL9 translation succeeds. Only
  // TextureLevels and Transpose list a target, both TARGET_ESSL20.
  int failing_targets;  // target bits whose translation reports an error
  // Written in the translator's language over FeatureDescription(). It reaches vertex inputs and
  // outputs through input. and output., textures through texture., and constants by bare name,
  // such as tint, strength, offsets, count, flag and rotation.
  const char* source;
  // Also an OR of TARGET_ values, but translation for these targets must still succeed; only the
  // glslangValidator step is skipped. Only TextureLevels sets it, to GLSL21 and HLSL9.
  int unchecked_targets;  // target bits whose text glslang cannot check (see the case)
  // Only the Wine test reads it, and it skips rows where it is false. It is independent of both
  // masks: a row can translate for every target (failing_targets 0) and still be false here.
  bool wine_compiles;   // Wine's D3DXCompileShader takes its HLSL9 text (see d3dx_compile_test.cpp)
};

// Builds a new vector on each call. The features suite instantiates one test per row, in this
// order, and the Wine test walks the same rows, so a new row adds a case to both.
inline std::vector<FeatureCase> Cases() {
  // Shorthands for the type column, so each row names its stage in one word.
  const int pixel = ShaderTool::SHADER_TYPE_PIXEL, vertex = ShaderTool::SHADER_TYPE_VERTEX;
  // Several rows probe the lexer and the type rules more than the output. Constants mixes the f
  // and F suffixes, the leading-zero literal 017, the hex literal 0x1F, .25, 2.5e-1, 1. and a #if
  // 0 block whose line is not code. IntMeetsFloat passes and returns the int count where a float
  // is expected. LongChain's sum of under a hundred terms is shorter than the 190-term chain that
  // translator_limits_test.cpp shows still translating, so every target must translate it.
  return {
      {"Types", pixel, 0,
       "void main()\n{\n"
       "  float a = 1.0;\n  float2 b = float2(a, 2.0);\n  float3 c = float3(b, 3.0);\n  float4 d = float4(c, 1.0);\n"
       "  int i = 2;\n  int2 j = int2(i, 3);\n  int3 k = int3(j, 4);\n  int4 l = int4(k, 5);\n  bool e = true;\n"
       "  float2x2 m2 = float2x2(1.0, 0.0, 0.0, 1.0);\n  float3x3 m3 = rotation;\n  float4x4 m4 = float4x4(d, d, d, d);\n"
       "  output.color = d;\n}\n",
       0, true},
      {"Constructors", pixel, 0,
       "void main()\n{\n"
       "  float4 v = float4(strength);\n  float2 w = float2(v);\n  float3 x = float3(w.x, w);\n"
       "  float f = float(flag);\n  int i = int(strength);\n  bool b = bool(strength);\n  int2 n = int2(i);\n"
       "  float2x2 m = float2x2(float2(1.0, 0.0), float2(0.0, 1.0));\n"
       "  output.color = float4(x, f) + float4(w, m[0]);\n}\n",
       0, true},
      {"SelectionOfACast", pixel, 0,
       "void main()\n{\n  float3 c = float3(strength).xyz;\n  float2 d = float2(tint).yx;\n  float e = float4(strength).w;\n"
       "  output.color = float4(c, d.x + e);\n}\n",
       0, true},
      {"Swizzles", pixel, 0,
       "void main()\n{\n"
       "  float4 v = tint.wzyx;\n  float3 c = v.rgb;\n  float2 u = v.xy;\n  v.xy = u.yx;\n  float s = c.b;\n"
       "  int2 k = int2(1, 2).yx;\n  output.color = float4(c.bgr, s);\n}\n",
       0, true},
      {"Arithmetic", pixel, 0,
       "void main()\n{\n"
       "  float4 v = tint * 2.0 + tint / 4.0 - tint * tint;\n  v += tint;\n  v -= 0.5;\n  v *= strength;\n  v /= 2.0;\n"
       "  float f = -strength;\n  f++;\n  --f;\n  int i = count * 2 + 1;\n  i -= 1;\n  int2 n = int2(i, i) * 2;\n"
       "  float3 r = float3(1.0, 2.0, 3.0) * rotation;\n"
       "  output.color = v * f + float4(r, 1.0);\n}\n",
       0, true},
      {"Comparisons", pixel, 0,
       "void main()\n{\n"
       "  bool a = strength < 1.0 && strength >= 0.0;\n  bool b = !(strength > 2.0) || strength <= 3.0;\n"
       "  bool c = count == 3 && flag != false;\n  bool d = tint == float4(1.0, 1.0, 1.0, 1.0);\n"
       "  bool e = tint.xy != offsets[0];\n  bool f = int2(1, 2) == int2(count, 2);\n"
       "  float g = a ? 1.0 : 0.0;\n"
       "  if (d || e || f || (b && c))\n    g = g + 1.0;\n  output.color = float4(g);\n}\n",
       0, false},
      {"IntMeetsFloat", pixel, 0,
       "float halve(float x)\n{\n  return x / 2.0;\n}\n"
       "float twice()\n{\n  return count * 2;\n}\n"
       "void main()\n{\n"
       "  float f = count;\n  f += count;\n  f = f * count;\n  f = count + f;\n  f = halve(count) + twice();\n"
       "  output.color = tint * f;\n}\n",
       0, false},
      {"Builtins", pixel, 0,
       "void main()\n{\n"
       "  float4 v = tint;\n  float3 n = normalize(v.xyz);\n  float s = v.x;\n  s = abs(v.x) + acos(v.y) + asin(v.z) + atan(v.w) + ceil(s) +\n"
       "    cos(s) + degrees(s) + exp(s) + exp2(s) + floor(s) + frac(s) + log(s) + log2(s) + radians(s) + rsqrt(s) +\n"
       "    saturate(s) + sign(s) + sin(s) + sqrt(s) + tan(s);\n"
       "  s += max(s, 1.0) + min(s, 2.0) + pow(s, 2.0) + step(0.5, s) + clamp(s, 0.0, 1.0) + smoothstep(0.0, 1.0, s);\n"
       "  float3 r = reflect(n, float3(0.0, 1.0, 0.0)) + cross(n, n) + lerp(n, n, 0.5) + lerp(n, n, n);\n"
       "  s += dot(n, r) + distance(n, r) + length(n);\n"
       "  bool b = all(v) || any(v.xy) || all(int2(count, 1)) || any(int3(count, 0, 1));\n"
       "  float4 sat = saturate(v);\n  float si = saturate(count);\n"
       "  output.color = float4(r, s) + sat * si;\n}\n",
       0, false},
      {"Atan2", pixel, 0,
       "void main()\n{\n  float a = atan2(tint.y, tint.x);\n  float2 b = atan2(tint.xy, tint.zw);\n"
       "  output.color = float4(a, b, 1.0);\n}\n",
       0, false},
      {"ControlFlow", pixel, 0,
       "float4 shade(float4 colour, float amount);\n"
       "float4 shade(float4 colour, float amount)\n{\n  if (amount > 1.0)\n    return colour;\n  else\n  {\n"
       "    return colour * amount;\n  }\n}\n"
       "void main()\n{\n"
       "  float4 sum = float4(0.0);\n  for (int i = 0; i < 3; i++)\n  {\n    if (i == count)\n      break;\n"
       "    sum.xy += offsets[i];\n  }\n  float k = 0.0;\n  while (k < 4.0)\n  {\n    k += 1.0;\n"
       "    if (k < 2.0)\n      continue;\n  }\n  do\n  {\n    k -= 1.0;\n  } while (k > 0.0);\n"
       "  if (tint.a < 0.1)\n    discard;\n  output.color = shade(sum, strength);\n  if (flag)\n    return;\n"
       "  output.color = tint;\n}\n",
       0, false},
      {"Constants", pixel, 0,
       "const float kHalf = 0.5f;\nconst int kCount = 017;\nfloat gScale = 1.5F;\n"
       "void main()\n{\n  const float3 grey = float3(.25, 2.5e-1, 0.25);\n  int mask = 0x1F;\n"
       "  float f = kHalf * gScale + 1e2 * 0.001 + 1.;\n  f = f + 0.5 * kCount;\n"
       "#if 0\n  this line is gone;\n#endif\n"
       "  output.color = float4(grey * f, offsets[2].x);\n}\n",
       0, true},
      {"Textures", pixel, 0,
       "void main()\n{\n  float4 base = sampleTexture(texture.diffuse, input.texture_coordinate);\n"
       "  float4 mask = sampleTexture(texture.mask, input.texture_coordinate * 2.0);\n"
       "  output.color = base * mask.a * input.color;\n}\n",
       0, false},
      {"TextureLevels", pixel, ShaderTool::TARGET_ESSL20,
       "void main()\n{\n  float2 uv = input.texture_coordinate;\n"
       "  float4 a = sampleTextureLod(texture.diffuse, uv, 1.0);\n"
       "  float4 b = sampleTextureGrad(texture.mask, uv, float2(0.01, 0.0), float2(0.0, 0.01));\n"
       "  float4 c = sampleTextureLodOffset(texture.mask, uv, 0.0, int2(1, -1));\n"
       "  output.color = a + b + c;\n}\n",
       // glslang knows no GL_EXT_gpu_shader4, and its HLSL front end takes tex2Dlod only on a
       // typed sampler2D, not on the untyped sampler of the HLSL9 texture declarations.
       ShaderTool::TARGET_GLSL21 | ShaderTool::TARGET_HLSL9, false},
      {"VertexTransforms", vertex, 0,
       "void main()\n{\n  float4 position = input.position * world_view_proj;\n"
       "  float4x4 skin = bone_matrices[input.bones.x] * input.weights.x + bone_matrices[input.bones.y] * input.weights.y;\n"
       "  output.position = (position * skin) * scale;\n  output.color = input.color;\n"
       "  output.texture_coordinate = input.texture_coordinate;\n"
       "  output.normal = (float4(input.normal, 0.0) * world_view_proj).xyz;\n}\n",
       0, false},
      {"Matrices", pixel, 0,
       "void main()\n{\n  float2x2 a = float2x2(1.0, 2.0, 3.0, 4.0);\n  float2x2 b = float2x2(float2(5.0, 6.0), a[1]);\n"
       "  float2x2 p = a * b;\n  p *= a;\n  float2 v = tint.xy * p + (a * b)[0];\n"
       "  float3 r = tint.xyz * rotation * rotation + rotation[1];\n  float3x3 q = rotation * rotation;\n"
       "  output.color = float4(v, r.x + q[2].y, (tint.zw * a * 2.0).y);\n}\n",
       0, true},
      {"LongChain", pixel, 0,
       "void main()\n{\n  float f = strength;\n  f = f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f"
       " + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f"
       " + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f + f;\n"
       "  output.color = tint * f;\n}\n",
       0, true},
      {"HelperReadsInput", pixel, 0,
       "float4 tap(float2 offset)\n{\n  return sampleTexture(texture.diffuse, input.texture_coordinate + offset) * input.color;\n}\n"
       "void blend(float4 colour)\n{\n  output.color = output.color + colour * 0.25;\n}\n"
       "void main()\n{\n  output.color = float4(0.0);\n  blend(tap(float2(0.01, 0.0)));\n  blend(tap(float2(-0.01, 0.0)));\n"
       "  blend(tap(offsets[0]) + tap(offsets[1]));\n  if (output.color.a < 0.5)\n    return;\n  output.color.rgb *= tint.rgb;\n}\n",
       0, false},
      {"HelperWritesOutput", vertex, 0,
       "void place(float4 position)\n{\n  output.position = position * world_view_proj;\n  output.normal = input.normal;\n}\n"
       "void main()\n{\n  place(input.position);\n  output.color = input.color;\n"
       "  output.texture_coordinate = input.texture_coordinate;\n}\n",
       0, false},
      {"Transpose", vertex, ShaderTool::TARGET_ESSL20,
       "void main()\n{\n  float4x4 m = transpose(world_view_proj);\n  float4x4 n = m * world_view_proj;\n"
       "  n *= m;\n  output.position = input.position * n;\n  output.color = input.color;\n"
       "  output.texture_coordinate = input.texture_coordinate;\n  output.normal = input.normal;\n}\n",
       0, false},
  };
}

}  // namespace shader_features
