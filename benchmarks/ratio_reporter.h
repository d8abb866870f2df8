// Google Benchmark's console output, keeping the median real time of every benchmark so that
// a program can print ratios between them at the end.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        iterations_[name].push_back(run.GetAdjustedRealTime());
        cpu_iterations_[name].push_back(run.GetAdjustedCPUTime());
      } else if (run.aggregate_name == "median") {
        medians_[name] = run.GetAdjustedRealTime();
        cpu_medians_[name] = run.GetAdjustedCPUTime();
      }
    }
  }
  // The median time of a benchmark over its repetitions; 0 when it did not run.
  double Time(const std::string& name) const { return Median(medians_, iterations_, name); }
  // The same for the CPU time of the benchmark's thread.
  double CpuTime(const std::string& name) const { return Median(cpu_medians_, cpu_iterations_, name); }

 private:
  static double Median(const std::map<std::string, double>& medians,
                       const std::map<std::string, std::vector<double>>& iterations, const std::string& name) {
    auto median = medians.find(name);
    if (median != medians.end()) return median->second;
    auto runs = iterations.find(name);
    if (runs == iterations.end() || runs->second.empty()) return 0;
    std::vector<double> times = runs->second;
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> iterations_, cpu_iterations_;
  std::map<std::string, double> medians_, cpu_medians_;
};
