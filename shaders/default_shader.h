// The built-in shader: its description text and its code per target.
#pragma once

// The description of the shader named "default" (one line; tabs between the elements).
extern const char* const kDefaultShaderDescription;

struct BuiltInShaderCode {
  const char* vertex;
  const char* pixel;
};

// The built-in code for a target and variant, null when the target has none (HLSL9: the
// Direct3D 9 renderer draws without a shader by itself).
const BuiltInShaderCode* OVI_BuiltInShaderCode(int target, int variant);
