// Runs glslangValidator on generated code: GLSL ES 1.00 and GLSL 1.20 texts by their #version
// line, HLSL texts through glslang's HLSL front end (which takes shader model 3 code with
// samplers and tex2D as well as Direct3D 11 code).
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "shadertool/description.h"

namespace shader_validator {

inline const char* ValidatorPath() { return "/usr/bin/glslangValidator"; }
// The validator is a Linux program: the Windows build (under Wine) checks nothing with it.
inline bool ValidatorPresent() {
#ifdef _WIN32
  return false;
#else
  return access(ValidatorPath(), X_OK) == 0;
#endif
}

// Validates `code` for `target` and the shader type; returns "" when glslang accepts it, else
// its output.
inline std::string Validate(const std::string& code, int target, int shader_type, const std::string& folder) {
  bool vertex = shader_type == ShaderTool::SHADER_TYPE_VERTEX;
  bool hlsl = target == ShaderTool::TARGET_HLSL9 || target == ShaderTool::TARGET_HLSL11;
  std::string path = folder + "/validate_" + std::to_string(getpid()) + (hlsl ? ".hlsl" : vertex ? ".vert" : ".frag");
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return "cannot write " + path;
  fwrite(code.data(), 1, code.size(), file);
  fclose(file);
  std::string command = std::string(ValidatorPath()) + " ";
  if (hlsl) command += std::string("-D -V -e main -S ") + (vertex ? "vert" : "frag") + " -o /dev/null ";
  command += path + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run " + command;
  char buffer[512];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
  int status = pclose(pipe);
  remove(path.c_str());
  return status == 0 ? "" : output + "\n--- code ---\n" + code;
}

}  // namespace shader_validator
