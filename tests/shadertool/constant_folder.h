// Folds a translated pixel shader whose output is a constant to its four numbers: the text goes
// through glslang to SPIR-V (GLSL texts lifted to "#version 450" with the same matrix rules, HLSL
// texts through glslang's HLSL front end), spirv-opt's optimiser folds the arithmetic, and the
// value stored to the output is evaluated from the disassembly. So a test checks what each target
// computes, not how the text looks.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shadertool/description.h"
#include "validator.h"

namespace shader_folder {

inline bool FolderPresent() {
  return shader_validator::ValidatorPresent() && access("/usr/bin/spirv-opt", X_OK) == 0 &&
         access("/usr/bin/spirv-dis", X_OK) == 0;
}

inline std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return "cannot run " + command;
  }
  char buffer[512];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
  *status = pclose(pipe);
  return output;
}

// GLSL ES 1.00 and GLSL 1.20 texts as GLSL 4.50 for SPIR-V: the output variable stands in for
// gl_FragColor and varyings become inputs; matrix construction, subscripts and products mean the
// same in every GLSL version.
inline std::string LiftedGLSL(const std::string& code) {
  std::string text = code.substr(code.find('\n') + 1);  // after "#version ..."
  return "#version 450\nlayout(location = 0) out vec4 folded_color;\n#define gl_FragColor folded_color\n"
         "#define varying in\n" + text;
}

// The value of one SPIR-V id: a scalar or a composite (a vector of scalars, a matrix of column
// vectors).
struct Value {
  double scalar = 0;
  std::vector<Value> parts;
};

inline std::vector<double> Flattened(const Value& value) {
  if (value.parts.empty()) return {value.scalar};
  std::vector<double> all;
  for (const Value& part : value.parts) {
    std::vector<double> more = Flattened(part);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

inline Value Vector(const std::vector<double>& scalars) {
  Value value;
  for (double scalar : scalars) value.parts.push_back(Value{scalar, {}});
  return value;
}

// The optimiser folds what it can; it leaves matrix products and a few vector operations, which
// are evaluated here over the straight-line code that remains. Returns the four numbers stored
// to the output.
inline std::vector<double> EvaluateOutput(const std::string& disassembly, const std::string& code, std::string* error) {
  std::map<std::string, Value> values;
  std::map<std::string, bool> vector_types, outputs;
  std::vector<Value> stored;
  std::istringstream lines(disassembly);
  std::string line;
  auto fail = [&](const std::string& why) {
    *error = why + "\n" + disassembly + "\n--- code ---\n" + code;
    return std::vector<double>();
  };
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() >= 3 && w[0] == "OpStore" && outputs.count(w[1])) {
      if (!values.count(w[2])) return fail("unknown value stored: " + w[2]);
      stored.push_back(values[w[2]]);
      continue;
    }
    if (w.size() < 3 || w[1] != "=") continue;
    const std::string& op = w[2];
    if (op == "OpTypeVector") vector_types[w[0]] = true;
    if (op == "OpVariable" && w.size() >= 5 && w[4] == "Output") outputs[w[0]] = true;
    bool known_op = op == "OpConstant" || op == "OpConstantNull" || op == "OpConstantComposite" ||
                    op == "OpCompositeConstruct" || op == "OpCompositeExtract" || op == "OpVectorShuffle" ||
                    op == "OpFAdd" || op == "OpFSub" || op == "OpFMul" || op == "OpFDiv" || op == "OpFNegate" ||
                    op == "OpVectorTimesScalar" || op == "OpMatrixTimesScalar" || op == "OpVectorTimesMatrix" ||
                    op == "OpMatrixTimesVector" || op == "OpMatrixTimesMatrix" || op == "OpTranspose" ||
                    op == "OpDot" || op == "OpCopyObject";
    if (!known_op) {
      if (op.compare(0, 6, "OpType") != 0 && op != "OpVariable" && op != "OpFunction" && op != "OpLabel" &&
          op != "OpExtInstImport")
        return fail("cannot evaluate " + op);
      continue;
    }
    const std::string& type = w[3];
    std::vector<Value> in;
    size_t first_operand = 4;
    if (op == "OpConstant") {
      values[w[0]] = Value{atof(w[4].c_str()), {}};
      continue;
    }
    if (op == "OpConstantNull") {
      values[w[0]] = Value{};
      continue;
    }
    size_t literal_from = w.size();
    if (op == "OpCompositeExtract") literal_from = 5;
    if (op == "OpVectorShuffle") literal_from = 6;
    for (size_t i = first_operand; i < literal_from; ++i) {
      if (!values.count(w[i])) return fail("unknown operand " + w[i]);
      in.push_back(values[w[i]]);
    }
    Value result;
    if (op == "OpConstantComposite" || op == "OpCompositeConstruct") {
      if (vector_types.count(type)) {
        std::vector<double> scalars;
        for (const Value& part : in) {
          std::vector<double> more = Flattened(part);
          scalars.insert(scalars.end(), more.begin(), more.end());
        }
        result = Vector(scalars);
      } else {
        result.parts = in;
      }
    } else if (op == "OpCompositeExtract") {
      result = in[0];
      for (size_t i = literal_from; i < w.size(); ++i) {
        Value part = result.parts.at(atoi(w[i].c_str()));
        result = part;
      }
    } else if (op == "OpVectorShuffle") {
      std::vector<double> both = Flattened(in[0]), second = Flattened(in[1]), picked;
      both.insert(both.end(), second.begin(), second.end());
      for (size_t i = literal_from; i < w.size(); ++i) picked.push_back(both.at(atoi(w[i].c_str())));
      result = Vector(picked);
    } else if (op == "OpFAdd" || op == "OpFSub" || op == "OpFMul" || op == "OpFDiv") {
      std::vector<double> a = Flattened(in[0]), b = Flattened(in[1]), r;
      for (size_t i = 0; i < a.size(); ++i)
        r.push_back(op == "OpFAdd" ? a[i] + b[i] : op == "OpFSub" ? a[i] - b[i] : op == "OpFMul" ? a[i] * b[i] : a[i] / b[i]);
      result = r.size() == 1 ? Value{r[0], {}} : Vector(r);
    } else if (op == "OpFNegate") {
      std::vector<double> a = Flattened(in[0]);
      for (double& x : a) x = -x;
      result = a.size() == 1 ? Value{a[0], {}} : Vector(a);
    } else if (op == "OpVectorTimesScalar") {
      std::vector<double> a = Flattened(in[0]);
      for (double& x : a) x *= in[1].scalar;
      result = Vector(a);
    } else if (op == "OpMatrixTimesScalar") {
      result = in[0];
      for (Value& column : result.parts)
        for (Value& x : column.parts) x.scalar *= in[1].scalar;
    } else if (op == "OpDot") {
      std::vector<double> a = Flattened(in[0]), b = Flattened(in[1]);
      for (size_t i = 0; i < a.size(); ++i) result.scalar += a[i] * b[i];
    } else if (op == "OpTranspose") {
      const std::vector<Value>& columns = in[0].parts;
      for (size_t row = 0; row < columns[0].parts.size(); ++row) {
        std::vector<double> column;
        for (const Value& c : columns) column.push_back(c.parts[row].scalar);
        result.parts.push_back(Vector(column));
      }
    } else if (op == "OpVectorTimesMatrix") {  // (v M)_j = dot(v, column j)
      std::vector<double> v = Flattened(in[0]), r;
      for (const Value& column : in[1].parts) {
        double sum = 0;
        for (size_t i = 0; i < v.size(); ++i) sum += v[i] * column.parts[i].scalar;
        r.push_back(sum);
      }
      result = Vector(r);
    } else if (op == "OpMatrixTimesVector" || op == "OpMatrixTimesMatrix") {  // (M v)_i = sum_j M[j][i] v_j
      auto times = [](const Value& matrix, const std::vector<double>& v) {
        std::vector<double> r(matrix.parts[0].parts.size(), 0.0);
        for (size_t j = 0; j < v.size(); ++j)
          for (size_t i = 0; i < r.size(); ++i) r[i] += matrix.parts[j].parts[i].scalar * v[j];
        return Vector(r);
      };
      if (op == "OpMatrixTimesVector") result = times(in[0], Flattened(in[1]));
      else
        for (const Value& column : in[1].parts) result.parts.push_back(times(in[0], Flattened(column)));
    } else {  // OpCopyObject
      result = in[0];
    }
    values[w[0]] = result;
  }
  if (stored.size() != 1) return fail("the output is not stored once");
  return Flattened(stored[0]);
}

// The four floats the pixel shader `code` of `target` stores to its output, or an empty vector
// with `*error` set.
inline std::vector<double> FoldPixelOutput(const std::string& code, int target, const std::string& folder,
                                           std::string* error) {
  bool hlsl = target == ShaderTool::TARGET_HLSL9 || target == ShaderTool::TARGET_HLSL11;
  std::string base = folder + "/fold_" + std::to_string(getpid());
  std::string source = base + (hlsl ? ".hlsl" : ".frag");
  FILE* file = fopen(source.c_str(), "wb");
  if (!file) {
    *error = "cannot write " + source;
    return {};
  }
  std::string text = hlsl ? code : LiftedGLSL(code);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  std::string compile = std::string(shader_validator::ValidatorPath()) + (hlsl ? " -D -V -e main -S frag" : " -G --aml") +
                        " -o " + base + ".spv " + source;
  int status = 0;
  std::string output = RunCommand(compile, &status);
  if (status == 0) output = RunCommand("/usr/bin/spirv-opt -O " + base + ".spv -o " + base + ".opt.spv", &status);
  if (status == 0) output = RunCommand("/usr/bin/spirv-dis --no-header " + base + ".opt.spv", &status);
  remove(source.c_str());
  remove((base + ".spv").c_str());
  remove((base + ".opt.spv").c_str());
  if (status != 0) {
    *error = output + "\n--- code ---\n" + text;
    return {};
  }
  return EvaluateOutput(output, text, error);
}

}  // namespace shader_folder
