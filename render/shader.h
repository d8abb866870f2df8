// The shader record: one of the engine's shader slots, handed to the renderer to create, set and
// feed with constants. The shader system fills it from a shader description; the renderer hangs
// its hardware record on it.
#pragma once

#include "orvel/orvel.h"

// Value types are the interface's OV_SHADER_* (orvel/ov_constants.h). Element types of a vertex
// input:
enum { SHADER_ELEMENT_FLOAT = 1, SHADER_ELEMENT_UNSIGNED_BYTE = 2 };

enum { SHADER_MAX_INPUTS = OV_MAX_VERTEX_INPUTS, SHADER_MAX_TEXTURES = OV_MAX_SHADER_TEXTURES };

struct ShaderConstant {
  char* name;
  int type;
  int count;
  void* data;  // inside the shader's constant block
  int semantic;
  bool changed;
};

struct ShaderInput {
  int bit;  // the vertex component
  int element_count;
  int element_type;
  int offset;
};

struct Shader {
  char* name;
  ShaderInput inputs[SHADER_MAX_INPUTS];
  int input_count;
  int vertex_format;
  ShaderConstant* vertex_constants;
  int vertex_constant_count;
  ShaderConstant* pixel_constants;
  int pixel_constant_count;
  void* constant_data;  // the values of both lists, vertex constants first
  int constant_data_size;
  char* textures[SHADER_MAX_TEXTURES];
  int texture_count;
  // The bitmaps the program bound for the shader's textures while it was current; a quad drawn
  // without a bitmap keeps the first of them bound.
  Bitmap* texture_bitmaps[SHADER_MAX_TEXTURES];
  bool constants_applied;
  void* hardware;  // the renderer's record, null while not loaded
  // The code for the renderer's target, set by the shader system before CreateShader.
  const char* vertex_code;
  const char* pixel_code;
  char* user_value;  // the last text the user-value operation returned (owned)
};
