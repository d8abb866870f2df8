// Translating a set of shaders (the default shader and the translator tests' feature table,
// vertex and pixel) for ESSL20, GLSL21 and HLSL9, beside glslangValidator checking the GLSL ES
// and GLSL texts of the same set in one run of the validator.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "shader_feature_table.h"
#include "shader_fixtures.h"
#include "shadertool/translator.h"

namespace {

using namespace ShaderTool;

// failing_targets is a bitmask of targets skipped for this shader, tested with &.
struct Job {
  const Description* description;
  int type;
  const char* source;
  int failing_targets;
};

const int kTargets[] = {TARGET_ESSL20, TARGET_GLSL21, TARGET_HLSL9};

Description g_default = shader_fixtures::DefaultDescription();
Description g_features = shader_fixtures::FeatureDescription();
// Filled in main before any benchmark is registered.
std::vector<Job> g_jobs;
std::string g_validator_command;

void TranslateAll(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const Job& job : g_jobs) {
      for (int target : kTargets) {
        // Skipped targets are also left out of PrepareValidation, so both benchmarks see the same
        // set.
        if (job.failing_targets & target) continue;
        Translation translation = TranslateSource(*job.description, target, job.type, job.source, 1);
        bytes += translation.code.size();
        benchmark::DoNotOptimize(translation.code.data());
      }
    }
  }
  // bytes grows over all iterations, so dividing by the iteration count gives the code size of one
  // pass.
  state.counters["code_bytes"] = static_cast<double>(bytes) / state.iterations();
}

void ValidateGLSL(benchmark::State& state) {
  for (auto _ : state) {
    // A nonzero exit status marks the run as an error, so the reporter ignores its time.
    if (system(g_validator_command.c_str()) != 0) state.SkipWithError("glslangValidator rejected a text");
  }
}

// Writes the GLSL ES and GLSL texts of the set into a folder and builds the one validator run.
bool PrepareValidation() {
  // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder.
  char folder[] = "/tmp/orvel_shader_bench_XXXXXX";
  if (!mkdtemp(folder)) return false;
  // Each written file is appended to this command as an argument, so one validator run checks them
  // all.
  g_validator_command = "/usr/bin/glslangValidator";
  int index = 0;
  for (const Job& job : g_jobs) {
    for (int target : {TARGET_ESSL20, TARGET_GLSL21}) {
      if (job.failing_targets & target) continue;
      Translation translation = TranslateSource(*job.description, target, job.type, job.source, 1);
      // GL_EXT_gpu_shader4 is unknown to glslang: such texts are translated but not validated.
      if (!translation.ok || translation.code.find("#extension") != std::string::npos) continue;
      // Numbered names keep the files apart, and glslangValidator picks the shader stage from the
      // .vert or .frag suffix.
      std::string path = std::string(folder) + "/" + std::to_string(index++) +
                         (job.type == SHADER_TYPE_VERTEX ? ".vert" : ".frag");
      FILE* file = fopen(path.c_str(), "wb");
      if (!file) return false;
      fwrite(translation.code.data(), 1, translation.code.size(), file);
      fclose(file);
      g_validator_command += " " + path;
    }
  }
  // The output is discarded; only the exit status counts.
  g_validator_command += " >/dev/null 2>&1";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_jobs.push_back({&g_default, SHADER_TYPE_VERTEX, shader_fixtures::DefaultVertexSource(), 0});
  g_jobs.push_back({&g_default, SHADER_TYPE_PIXEL, shader_fixtures::DefaultPixelSource(), 0});
  static const std::vector<shader_features::FeatureCase> cases = shader_features::Cases();
  for (const shader_features::FeatureCase& feature : cases)
    g_jobs.push_back({&g_features, feature.type, feature.source, feature.failing_targets});
  // Without an executable validator, or when a text cannot be written, the validation benchmark is
  // not registered and no ratio is printed.
  bool validator = access("/usr/bin/glslangValidator", X_OK) == 0 && PrepareValidation();

  benchmark::RegisterBenchmark("translate_3_targets", TranslateAll)->Unit(benchmark::kMillisecond)->UseRealTime();
  if (validator)
    benchmark::RegisterBenchmark("glslangValidator_glsl", ValidateGLSL)->Unit(benchmark::kMillisecond)->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Time gives 0 for a benchmark that did not run; both times are in milliseconds, the unit set at
  // registration.
  double translate = reporter.Time("translate_3_targets"), validate = reporter.Time("glslangValidator_glsl");
  if (translate > 0 && validate > 0) {
    double ratio = translate / validate;
    printf("\n%zu shaders: translating for ESSL20, GLSL21 and HLSL9 %.3f ms, glslangValidator on the GLSL texts %.3f ms\n",
           g_jobs.size(), translate, validate);
    // Below 1 means translating for three targets takes less time than validating the GLSL ES and
    // GLSL texts.
    printf("  translate / validate %6.3f   goal <= 1.00: %s\n", ratio, ratio <= 1.0 ? "met" : "MISSED");
  }
  return 0;
}
