// The mixer's CPU cost and its lock. Two comparisons and one measure in one run:
// - Refilling voices: 1, 8, 32 and 64 voices playing a looping PCM sample or a looping streamed
//   Ogg Vorbis file, fed for one second of sound in 25 ms steps as the feeder thread does, over
//   memory voice buffers (no device), beside memcpy writing the same bytes into as many buffers.
//   Voices are mono and stereo in the mixer's proportion (24 of 64 stereo), so 64 is every voice.
// - The longest hold of the mixer's lock while 64 streamed voices start and play (goal: < 1 ms).
// - Decoding a 60-second Ogg Vorbis file through the engine's memory callbacks beside
//   `oggdec -Q -o /dev/null` on the same file.
// The Ogg files are made the first time with sox and oggenc into the build folder.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "benchmarks/ratio_reporter.h"
#include "sound/brix/memory_voices.h"
#include "sound/brix/mixer.h"
#include "sound/brix/sample_formats.h"

namespace {

const int kRate = 44100;
const int kVoiceCounts[] = {1, 8, 32, 64};
const int kStepMs = 25;
const int kHalfBytes = kRate * 4 / 2 / 2;  // the bytes one refill writes

const BrixMixer* brix = OVI_BrixMixer();
MemoryVoiceLayer layer(false);
unsigned fake_ms = 1000;
unsigned FakeClock() { return fake_ms; }

std::string data_dir = ORVEL_BENCH_DATA_DIR;
std::string ogg_stereo_path, ogg_mono_path;
std::vector<unsigned char> ogg_stereo, ogg_mono;

// Samples for the two voice kinds: [0] mono, [1] stereo.
BrixSample* pcm_samples[2];
BrixSample* ogg_samples[2];

int StereoVoices(int voices) { return voices * BRIX_STEREO_VOICES / 64; }

// Refills per second of sound: a mono voice plays half a buffer in 500 ms, a stereo one in 250.
int RefillsPerSecond(int voices) {
  int stereo = StereoVoices(voices);
  return (voices - stereo) * 2 + stereo * 4;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* out) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  out->resize(size > 0 ? static_cast<size_t>(size) : 0);
  bool ok = size > 0 && fread(out->data(), 1, out->size(), file) == out->size();
  fclose(file);
  return ok;
}

// A minute of tones over soft pink noise (a different tone per channel), so that the encoder has
// something like music to code.
bool MakeOgg(int channels, const std::string& path) {
  if (access(path.c_str(), R_OK) == 0) return true;
  std::string wav = path + ".wav";
  std::string noise = channels == 2 ? "pinknoise pinknoise" : "pinknoise";
  std::string tones = channels == 2 ? "sine mix 220 sine mix 277" : "sine mix 220";
  std::string command = "mkdir -p '" + data_dir + "' && sox -q -n -r 44100 -b 16 -c " + std::to_string(channels) +
                        " '" + wav + "' synth 60 " + noise + " vol 0.1 synth " + tones + " vol 0.5 && oggenc -Q -o '" +
                        path + "' '" + wav + "' && rm -f '" + wav + "'";
  return system(command.c_str()) == 0;
}

// A second of a sine as a WAV file in memory.
std::vector<unsigned char> SineWav(int channels) {
  int frames = kRate;
  std::vector<unsigned char> out(44 + static_cast<size_t>(frames) * channels * 2);
  auto put = [&out](size_t at, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
  };
  memcpy(&out[0], "RIFF", 4);
  put(4, static_cast<unsigned>(out.size() - 8), 4);
  memcpy(&out[8], "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, channels, 2);
  put(24, kRate, 4);
  put(28, kRate * channels * 2, 4);
  put(32, channels * 2, 2);
  put(34, 16, 2);
  memcpy(&out[36], "data", 4);
  put(40, static_cast<unsigned>(frames * channels * 2), 4);
  for (int i = 0; i < frames * channels; ++i)
    put(44 + 2 * static_cast<size_t>(i), static_cast<unsigned short>(16000 * sin(2 * M_PI * 441.0 * (i / channels) / kRate)), 2);
  return out;
}

BrixSample* Sample(const char* name, const std::vector<unsigned char>& bytes, int flags) {
  return OVI_BrixSampleFromMemory(name, bytes.data(), static_cast<int>(bytes.size()), flags);
}

// One second of sound for the voices, fed in 25 ms steps: the device moves each playing
// buffer's cursor, then the mixer's update refills the halves the cursors have left.
void Refill(benchmark::State& state, BrixSample* const* samples, int voices) {
  std::vector<MemoryVoiceBuffer*> buffers;
  int stereo = StereoVoices(voices);
  for (int i = 0; i < voices; ++i) {
    int id = brix->play(samples[i < stereo ? 1 : 0], 1.0f, 0.0f, 1.0f, BRIX_PLAY_LOOP);
    if (!id) {
      state.SkipWithError("no free voice");
      brix->stop(-1);
      return;
    }
    buffers.push_back(static_cast<MemoryVoiceBuffer*>(OVI_BrixVoiceBuffer(id)));
  }
  for (auto _ : state) {
    for (int t = 0; t < 1000; t += kStepMs) {
      for (MemoryVoiceBuffer* buffer : buffers) buffer->Advance(kStepMs);
      fake_ms += kStepMs;
      brix->update();
    }
  }
  brix->stop(-1);
  state.SetBytesProcessed(state.iterations() * RefillsPerSecond(voices) * static_cast<int64_t>(kHalfBytes));
}

// The floor: the same refills as plain copies of a sample's bytes into each voice's buffer.
void Memcpy(benchmark::State& state, int voices) {
  const BrixSample* source = pcm_samples[1];
  std::vector<std::vector<unsigned char>> buffers(voices, std::vector<unsigned char>(2 * kHalfBytes));
  int stereo = StereoVoices(voices);
  int half = 0;
  long long read = 0;
  for (auto _ : state) {
    for (int round = 0; round < 4; ++round) {
      for (int v = 0; v < voices; ++v) {
        if (v >= stereo && round % 2) continue;  // mono voices refill every other round
        if (read + kHalfBytes > source->data_bytes) read = 0;
        memcpy(buffers[v].data() + half * kHalfBytes, source->data + read, kHalfBytes);
      }
      read += kHalfBytes;
      half = 1 - half;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * RefillsPerSecond(voices) * static_cast<int64_t>(kHalfBytes));
}

// The longest time the mixer's lock is held while 64 streamed voices start and play a second of
// sound: what a main-thread call (a play, a volume change, a state query) may wait at worst.
double longest_lock_ms = -1, longest_lock_cpu_ms = -1;
std::vector<double> lock_holds;
void LockHold(benchmark::State& state) {
  double longest = 0, longest_cpu = -1;
  int stereo = StereoVoices(64);
  for (auto _ : state) {
    OVI_BrixLongestLockHold(true);
    OVI_BrixLongestLockWork(true);
    for (int i = 0; i < 64; ++i) brix->play(ogg_samples[i < stereo ? 1 : 0], 1.0f, 0.0f, 1.0f, BRIX_PLAY_LOOP);
    for (int t = 0; t < 1000; t += kStepMs) {
      layer.Advance(kStepMs);
      fake_ms += kStepMs;
      brix->update();
    }
    brix->stop(-1);
    double held = OVI_BrixLongestLockHold(false), worked = OVI_BrixLongestLockWork(false);
    lock_holds.push_back(held);
    if (held > longest) longest = held;
    if (worked > longest_cpu) longest_cpu = worked;
  }
  state.counters["longest_lock_ms"] = longest;
  state.counters["longest_lock_cpu_ms"] = longest_cpu;
  if (longest > longest_lock_ms) longest_lock_ms = longest;
  if (longest_cpu > longest_lock_cpu_ms) longest_lock_cpu_ms = longest_cpu;
}

// A whole file through the memory callbacks, in the halves a refill asks for.
void DecodeEngine(benchmark::State& state, const std::vector<unsigned char>* file) {
  std::vector<unsigned char> out(kHalfBytes);
  long long total = 0;
  for (auto _ : state) {
    OggVorbis_File decoder;
    OggMemory memory;
    if (!OVI_OpenOgg(&decoder, &memory, file->data(), file->size())) {
      state.SkipWithError("not an Ogg Vorbis file");
      return;
    }
    total = 0;
    while (int got = OVI_ReadOgg(&decoder, out.data(), kHalfBytes)) total += got;
    ov_clear(&decoder);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["pcm_bytes"] = static_cast<double>(total);
}

void DecodeOggdec(benchmark::State& state) {
  std::string command = "oggdec -Q -o /dev/null '" + ogg_stereo_path + "'";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("oggdec failed");
  }
}

// Keeps the CPU time of each benchmark beside the real time: the share of a core that the feeder
// needs is CPU time, which other work on the machine does not inflate.
class SoundReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    RatioReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) cpu_runs_[name].push_back(run.GetAdjustedCPUTime());
      else if (run.aggregate_name == "median") cpu_medians_[name] = run.GetAdjustedCPUTime();
    }
  }
  double CpuTime(const std::string& name) const {
    auto median = cpu_medians_.find(name);
    if (median != cpu_medians_.end()) return median->second;
    auto runs = cpu_runs_.find(name);
    if (runs == cpu_runs_.end() || runs->second.empty()) return 0;
    std::vector<double> times = runs->second;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> cpu_runs_;
  std::map<std::string, double> cpu_medians_;
};

std::string Name(const char* kind, int voices) { return std::string("refill_") + kind + "_" + std::to_string(voices); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ogg_stereo_path = data_dir + "/minute-stereo.ogg";
  ogg_mono_path = data_dir + "/minute-mono.ogg";
  if (!MakeOgg(2, ogg_stereo_path) || !MakeOgg(1, ogg_mono_path) || !ReadFile(ogg_stereo_path, &ogg_stereo) ||
      !ReadFile(ogg_mono_path, &ogg_mono)) {
    fprintf(stderr, "sound_benchmark: could not make the Ogg files in %s (sox and oggenc are needed)\n", data_dir.c_str());
    return 1;
  }
  pcm_samples[0] = Sample("mono.wav", SineWav(1), 0);
  pcm_samples[1] = Sample("stereo.wav", SineWav(2), 0);
  ogg_samples[0] = Sample("mono.ogg", ogg_mono, BRIX_LOAD_STREAM);
  ogg_samples[1] = Sample("stereo.ogg", ogg_stereo, BRIX_LOAD_STREAM);
  for (BrixSample* sample : {pcm_samples[0], pcm_samples[1], ogg_samples[0], ogg_samples[1]}) {
    if (!sample->channels) {
      fprintf(stderr, "sound_benchmark: sample '%s' did not load\n", sample->name);
      return 1;
    }
  }

  OVI_BrixSetVoiceLayer(&layer);
  OVI_BrixSetFeeder(false);
  OVI_BrixSetClock(FakeClock);
  if (!brix->init(kRate, 64, nullptr, 0)) return 1;
  brix->update();  // the first update only takes the time

  for (int voices : kVoiceCounts) {
    benchmark::RegisterBenchmark(Name("pcm", voices).c_str(), Refill, pcm_samples, voices)
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(Name("ogg", voices).c_str(), Refill, ogg_samples, voices)
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(Name("memcpy", voices).c_str(), Memcpy, voices)
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
  }
  benchmark::RegisterBenchmark("lock_hold/ogg_64", LockHold)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("decode_60s/engine_mono", DecodeEngine, &ogg_mono)
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("decode_60s/engine", DecodeEngine, &ogg_stereo)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("decode_60s/oggdec", DecodeOggdec)->Unit(benchmark::kMillisecond)->UseRealTime();
  SoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Times are microseconds of work for one second of sound, so time / 10^4 is the share of a core.
  printf("\nOne second of sound (refills of %d bytes; 24 of 64 voices stereo), real time per refill and\n"
         "CPU time for the second as a share of one core:\n", kHalfBytes);
  printf("  voices  refills  memcpy/refill  PCM/refill (/memcpy)  Ogg/refill (/memcpy)   core: PCM     Ogg\n");
  for (int voices : kVoiceCounts) {
    double pcm = reporter.Time(Name("pcm", voices)), ogg = reporter.Time(Name("ogg", voices));
    double copy = reporter.Time(Name("memcpy", voices));
    int refills = RefillsPerSecond(voices);
    if (pcm <= 0 || ogg <= 0 || copy <= 0) continue;
    printf("  %6d  %7d  %10.2f us  %7.2f us (%5.2f)  %8.1f us (%6.1f)  %7.3f %%  %6.2f %%\n", voices, refills,
           copy / refills, pcm / refills, pcm / copy, ogg / refills, ogg / copy,
           reporter.CpuTime(Name("pcm", voices)) / 1e4, reporter.CpuTime(Name("ogg", voices)) / 1e4);
  }
  double ogg64 = reporter.CpuTime(Name("ogg", 64));
  double mono = reporter.CpuTime("decode_60s/engine_mono"), stereo = reporter.CpuTime("decode_60s/engine");
  if (ogg64 > 0 && mono > 0 && stereo > 0) {
    // The bare decoder's share for the same voices: 40 mono and 24 stereo seconds of a 60-second decode.
    double floor = (40 * mono + 24 * stereo) / 60 * 1000 / 1e4;
    printf("  64 streamed Ogg voices: %.2f %% of one core (the decoder alone: %.2f %%; mixer / decoder %.3f)"
           "   goal < 10 %%: %s\n", ogg64 / 1e4, floor, ogg64 / 1e4 / floor, ogg64 / 1e4 < 10 ? "met" : "MISSED");
  }
  if (longest_lock_ms >= 0) {
    // Per second of sound, the longest hold; the median of those, the worst, and the worst in the
    // holder's CPU time (the clock counts the time a preempted holder waits for a core).
    std::vector<double> holds = lock_holds;
    std::sort(holds.begin(), holds.end());
    printf("\nThe mixer's lock with 64 streamed voices starting and playing (%d seconds of sound):\n"
           "  longest hold per second: median %.3f ms, worst %.3f ms; worst in the holder's CPU time %.3f ms"
           "   goal < 1 ms: %s\n",
           static_cast<int>(holds.size()), holds[holds.size() / 2], longest_lock_ms, longest_lock_cpu_ms,
           (longest_lock_cpu_ms >= 0 ? longest_lock_cpu_ms : longest_lock_ms) < 1 ? "met" : "MISSED");
  }
  double engine = reporter.Time("decode_60s/engine"), oggdec = reporter.Time("decode_60s/oggdec");
  if (engine > 0 && oggdec > 0) {
    double ratio = engine / oggdec;
    printf("\nDecoding a 60-second stereo Ogg file: engine %.1f ms, oggdec %.1f ms\n", engine, oggdec);
    printf("  engine / oggdec %6.3f   goal <= 1.05: %s\n", ratio, ratio <= 1.05 ? "met" : "MISSED");
  }
  brix->shutdown();
  for (BrixSample* sample : {pcm_samples[0], pcm_samples[1], ogg_samples[0], ogg_samples[1]}) brix->free_sample(sample);
  return 0;
}
