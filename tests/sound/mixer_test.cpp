// The BRIX mixer over memory voice buffers: the rules it hands the device (volume, pan,
// frequency), WAV files with damaged headers, Ogg files decoded at load or streamed, refills,
// loops, play lists, fades, and its lock and feeder thread under re-initialisation.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/log.h"
#include "core/service_table.h"
#include "os/ov_os.h"
#include "sound/brix/memory_voices.h"
#include "sound/brix/mixer.h"
#include "sound/brix/sample_formats.h"
#include "tests/sound/ogg_writer.h"
#include "tests/sound/wav_writer.h"
#include "tests/support/engine_states.h"

namespace {

unsigned fake_ms;
unsigned FakeClock() { return fake_ms; }

std::vector<std::string> log_lines;
void Capture(int, const char* line) { log_lines.push_back(line); }
int Logged(const std::string& text) {
  int count = 0;
  for (const std::string& line : log_lines) count += line.find(text) != std::string::npos;
  return count;
}

const BrixMixer* brix = OVI_BrixMixer();

// A mixer of 64 voices over memory buffers that move only when the test advances them.
class Mixer : public testing::Test {
 protected:
  MemoryVoiceLayer layer{false};
  std::vector<BrixSample*> samples;

  void SetUp() override {
    log_lines.clear();
    StartEngine();
    OVI_SetLogSink(Capture);
    OVI_BrixSetServices(&service_table);
    OVI_BrixSetVoiceLayer(&layer);
    OVI_BrixSetFeeder(false);
    OVI_BrixSetClock(FakeClock);
    fake_ms = 1000;
    ASSERT_TRUE(brix->init(44100, 64, nullptr, 0));
    for (MemoryVoiceBuffer* buffer : layer.Buffers()) buffer->Record(true);
    brix->update();  // the first update only takes the time
  }
  void TearDown() override {
    brix->shutdown();
    for (BrixSample* sample : samples) brix->free_sample(sample);
    OVI_BrixSetVoiceLayer(nullptr);
    OVI_BrixSetFeeder(true);
    OVI_BrixSetClock(nullptr);
    OVI_SetLogSink(nullptr);
  }
  BrixSample* Wav(const std::string& bytes, const char* name = "test.wav") {
    samples.push_back(OVI_BrixSampleFromMemory(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), 0));
    return samples.back();
  }
  MemoryVoiceBuffer* Buffer(int voice) { return static_cast<MemoryVoiceBuffer*>(OVI_BrixVoiceBuffer(voice)); }
  // The device plays for ms while the feeder refills every 25 ms.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 25) {
      layer.Advance(25);
      fake_ms += 25;
      brix->update();
    }
  }
};

// 16-bit samples counting up from 1, so that a gap or a repeat shows.
std::vector<short> Ramp(int frames) {
  std::vector<short> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) out[i] = static_cast<short>(1 + i % 30000);
  return out;
}

// A WAV file whose format chunk is WAVE_FORMAT_EXTENSIBLE (40 bytes) with the given sub-format
// (1 PCM, 3 float), 16-bit.
std::string ExtensibleWav(const std::string& samples, int channels, int sub_format) {
  std::string format;
  PutLE(format, 0xFFFE, 2);
  PutLE(format, channels, 2);
  PutLE(format, 44100, 4);
  PutLE(format, 44100 * channels * 2, 4);
  PutLE(format, channels * 2, 2);
  PutLE(format, 16, 2);
  PutLE(format, 22, 2);  // the extension's size
  PutLE(format, 16, 2);  // valid bits
  PutLE(format, channels == 2 ? 3 : 4, 4);  // speaker mask
  PutLE(format, sub_format, 4);
  format += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
  std::string out = "RIFF";
  PutLE(out, static_cast<unsigned>(4 + 8 + format.size() + 8 + samples.size()), 4);
  out += "WAVEfmt ";
  PutLE(out, static_cast<unsigned>(format.size()), 4);
  out += format + "data";
  PutLE(out, static_cast<unsigned>(samples.size()), 4);
  return out + samples;
}

std::vector<short> Shorts(const std::vector<unsigned char>& bytes) {
  std::vector<short> out(bytes.size() / 2);
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

TEST(BrixRules, Attenuation) {
  struct Case {
    float master, volume;
    int expected;
  } cases[] = {
      {1, 1, 0},          {1, 0, -10000},     {1, 0.5f, -1000},  {0.5f, 0.5f, -2000}, {1, 0.25f, -2000},
      {2, 1, 0},          {1, -1, -10000},    {1, 1e-5f, -10000}, // -16609 before the clamp: refused by the device
      {0.001f, 0.001f, -10000},               {1, 0.001f, -9965},
  };
  for (const Case& c : cases) EXPECT_EQ(OVI_BrixAttenuation(c.master, c.volume), c.expected) << c.master << " x " << c.volume;
}

TEST(BrixRules, FrequencyAndPan) {
  struct Frequency {
    int rate;
    float pitch;
    int expected;
  } frequencies[] = {{44100, 1, 44100}, {44100, 3, 100000}, {22050, 2, 44100}, {44100, 0.001f, 100}, {8000, 0, 100}};
  for (const Frequency& f : frequencies) EXPECT_EQ(OVI_BrixFrequency(f.rate, f.pitch), f.expected) << f.rate << " x " << f.pitch;
  struct Pan {
    float pan;
    int expected;
  } pans[] = {{-2, -10000}, {-1, -10000}, {0, 0}, {0.5f, 5000}, {1, 10000}, {3, 10000}};
  for (const Pan& p : pans) EXPECT_EQ(OVI_BrixPan(p.pan), p.expected) << p.pan;
}

TEST(WavFiles, DamagedHeadersAreRefusedOrTrimmed) {
  std::string four_frames = Pcm16({1, 2, 3, 4});
  struct Case {
    const char* what;
    std::string file;
    bool accepted;
    int channels, bits;
    size_t data_bytes;
    const char* message;
  } cases[] = {
      {"16-bit mono", MakeWav(four_frames), true, 1, 16, 8, ""},
      {"8-bit stereo", MakeWav("abcd", {2, 22050, 8, 1, -1}), true, 2, 8, 4, ""},
      {"no channels", MakeWav(four_frames, {0, 44100, 16, 1, -1}), false, 0, 0, 0, "Channel count 0"},
      {"three channels", MakeWav(four_frames, {3, 44100, 16, 1, -1}), false, 0, 0, 0, "Channel count 3"},
      {"24 bits", MakeWav(four_frames, {1, 44100, 24, 1, -1}), false, 0, 0, 0, "Bits per sample 24"},
      {"float samples", MakeWav(four_frames, {1, 44100, 16, 3, -1}), false, 0, 0, 0, "Format tag 3"},
      {"rate 0", MakeWav(four_frames, {1, 0, 16, 1, -1}), false, 0, 0, 0, "Sample rate 0"},
      {"data beyond the file", MakeWav(four_frames, {1, 44100, 16, 1, 1000}), true, 1, 16, 8, ""},
      {"streaming writer's size", MakeWav(four_frames, {1, 44100, 16, 1, 0xFFFFFFFFLL}), true, 1, 16, 8, ""},
      {"extensible PCM", ExtensibleWav(four_frames, 2, 1), true, 2, 16, 8, ""},
      {"extensible float", ExtensibleWav(four_frames, 2, 3), false, 0, 0, 0, "Format tag 65534"},
      {"no samples", MakeWav(""), false, 0, 0, 0, "holds no samples"},
      {"half a frame only", MakeWav("x", {1, 44100, 16, 1, -1}), false, 0, 0, 0, "holds no samples"},
      {"half a frame more", MakeWav(four_frames + "x", {1, 44100, 16, 1, 9}), true, 1, 16, 8, ""},
      {"half a stereo frame", MakeWav(Pcm16({1, 2, 3}), {2, 44100, 16, 1, -1}), true, 2, 16, 4, ""},
      {"not RIFF", "RIFX" + MakeWav(four_frames).substr(4), false, 0, 0, 0, "is not RIFF"},
      {"cut in the header", MakeWav(four_frames).substr(0, 30), false, 0, 0, 0, "is not 'DATA' or 'data'"},
      {"empty", "", false, 0, 0, 0, "is not RIFF"},
  };
  for (const Case& c : cases) {
    WavInfo info;
    char error[256] = "";
    bool accepted = OVI_ParseWav(reinterpret_cast<const unsigned char*>(c.file.data()), c.file.size(), &info, error,
                                 sizeof error);
    EXPECT_EQ(accepted, c.accepted) << c.what << ": " << error;
    EXPECT_NE(strstr(error, c.message), nullptr) << c.what << ": " << error;
    if (!accepted || !c.accepted) continue;
    EXPECT_EQ(info.channels, c.channels) << c.what;
    EXPECT_EQ(info.bits, c.bits) << c.what;
    EXPECT_EQ(info.data_bytes, c.data_bytes) << c.what;
  }
}

TEST_F(Mixer, EightBitSamplesAreWidenedAndDamagedFilesReported) {
  BrixSample* eight = Wav(MakeWav(std::string("\x80\xff\x00", 3), {1, 8000, 8, 1, -1}));
  ASSERT_EQ(eight->type, BRIX_SAMPLE_PCM);
  EXPECT_EQ(eight->rate, 8000);
  EXPECT_EQ(Shorts(std::vector<unsigned char>(eight->data, eight->data + eight->data_bytes)),
            (std::vector<short>{0, 127 * 256, -128 * 256}));
  BrixSample* broken = Wav(MakeWav(Pcm16({1, 2}), {0, 44100, 16, 1, -1}), "broken.wav");
  EXPECT_EQ(broken->type, BRIX_SAMPLE_NONE);
  EXPECT_EQ(broken->channels, 0);
  EXPECT_EQ(Logged("Bad format BRIX LoadSampleWAV 'broken.wav': Channel count 0"), 1);
  EXPECT_EQ(brix->play(broken, 1, 0, 1, 0), 0);
}

TEST_F(Mixer, OggFilesAreDecodedAtLoadOrStreamed) {
  struct Case {
    int frames, channels, flags, type;
  } cases[] = {
      {50000, 2, 0, BRIX_SAMPLE_PCM},      // 200000 decoded bytes: decoded at load
      {75000, 2, 0, BRIX_SAMPLE_STREAM},   // 300000 bytes: streamed
      {10000, 1, BRIX_LOAD_STREAM, BRIX_SAMPLE_STREAM},  // asked to stream
  };
  for (const Case& c : cases) {
    std::vector<short> pcm = Sine(440, 0.5, 44100, c.frames * c.channels);
    std::string ogg = EncodeOgg(pcm, c.channels, 44100);
    BrixSample* sample = OVI_BrixSampleFromMemory("music.ogg", reinterpret_cast<const unsigned char*>(ogg.data()),
                                                  static_cast<int>(ogg.size()), c.flags);
    samples.push_back(sample);
    EXPECT_EQ(sample->type, c.type) << c.frames << " frames";
    EXPECT_EQ(sample->channels, c.channels);
    EXPECT_EQ(sample->rate, 44100);
    int decoded = c.frames * 2 * c.channels;
    EXPECT_EQ(sample->type == BRIX_SAMPLE_PCM ? sample->data_bytes : sample->decoded_bytes, decoded);
  }
}

// A tiny master x volume silences the voice instead of leaving it at its previous level, and
// play clamps the frequency as set-pitch does.
TEST_F(Mixer, TheDeviceGetsSettingsWithinItsRange) {
  BrixSample* sample = Wav(MakeWav(Pcm16(Ramp(1000))));
  int voice = brix->play(sample, 0.5f, 0.0f, 3.0f, 0);
  ASSERT_NE(voice, 0);
  EXPECT_EQ(Buffer(voice)->Read().attenuation, -1000);
  EXPECT_EQ(Buffer(voice)->Read().frequency, 100000);
  brix->set_volume(voice, 1e-5f);
  EXPECT_EQ(Buffer(voice)->Read().attenuation, -10000);
  brix->set_master_volume(0.5f);
  brix->set_volume(voice, 1.0f);
  EXPECT_EQ(Buffer(voice)->Read().attenuation, -1000);
  brix->set_pan(voice, -5.0f);
  EXPECT_EQ(Buffer(voice)->Read().pan, -10000);
  brix->set_pitch(voice, 0.5f);
  EXPECT_EQ(Buffer(voice)->Read().frequency, 22050);
}

TEST_F(Mixer, MonoAndStereoVoicesAreSeparate) {
  BrixSample* mono = Wav(MakeWav(Pcm16(Ramp(100))));
  BrixSample* stereo = Wav(MakeWav(Pcm16(Ramp(200)), {2, 44100, 16, 1, -1}));
  for (int i = 0; i < BRIX_STEREO_VOICES; ++i) ASSERT_NE(brix->play(stereo, 1, 0, 1, BRIX_PLAY_LOOP), 0) << i;
  EXPECT_EQ(brix->play(stereo, 1, 0, 1, 0), 0);
  EXPECT_EQ(Logged("BRIX out of free sound channels"), 1);
  int voice = brix->play(mono, 1, 0, 1, 0);
  ASSERT_NE(voice, 0);
  EXPECT_EQ(Buffer(voice)->Channels(), 1);
}

TEST_F(Mixer, LoopsPlayWithoutAGapAndOneShotsEnd) {
  std::vector<short> ramp = Ramp(10000);  // 0.23 s: several loops in one buffer half
  BrixSample* sample = Wav(MakeWav(Pcm16(ramp)));
  int looping = brix->play(sample, 1, 0, 1, BRIX_PLAY_LOOP);
  int once = brix->play(sample, 1, 0, 1, 0);
  MemoryVoiceBuffer* loop_buffer = Buffer(looping);
  MemoryVoiceBuffer* once_buffer = Buffer(once);
  Run(2000);
  EXPECT_EQ(brix->get_state(looping), 1);
  EXPECT_EQ(brix->get_state(once), 0);  // stopped when its bytes were played
  std::vector<short> heard = Shorts(loop_buffer->Heard());
  ASSERT_GT(heard.size(), 80000u);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], ramp[i % ramp.size()]) << "frame " << i;
  std::vector<short> once_heard = Shorts(once_buffer->Heard());
  ASSERT_GE(once_heard.size(), ramp.size());
  for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(once_heard[i], ramp[i]) << "frame " << i;
  for (size_t i = ramp.size(); i < once_heard.size(); ++i) ASSERT_EQ(once_heard[i], 0) << "frame " << i;
}

TEST_F(Mixer, StreamedOggLoopsLikeMemory) {
  std::vector<short> pcm = Sine(441, 0.5, 44100, 30000);
  std::string ogg = EncodeOgg(pcm, 1, 44100);
  BrixSample* sample = OVI_BrixSampleFromMemory("loop.ogg", reinterpret_cast<const unsigned char*>(ogg.data()),
                                                static_cast<int>(ogg.size()), BRIX_LOAD_STREAM);
  samples.push_back(sample);
  int voice = brix->play(sample, 1, 0, 1, BRIX_PLAY_LOOP);
  MemoryVoiceBuffer* buffer = Buffer(voice);
  Run(1500);
  std::vector<short> heard = Shorts(buffer->Heard());
  ASSERT_GT(heard.size(), 60000u);
  // The decoded stream repeats with the stream's own length.
  for (size_t i = 0; i + 30000 < heard.size(); i += 97) ASSERT_EQ(heard[i], heard[i + 30000]) << "frame " << i;
}

// A fade moves the attenuation by the same rule as a set volume at every step and ends exactly
// at its target.
TEST_F(Mixer, FadesFollowTheVolumeRule) {
  BrixSample* sample = Wav(MakeWav(Pcm16(Ramp(1000))));
  struct Case {
    float from, to, seconds;
    int stepped_ms;
    float expected_volume;
  } cases[] = {
      {1.0f, 0.25f, 1.0f, 500, 0.625f},
      {0.2f, 0.8f, 2.0f, 1000, 0.5f},
      {0.5f, 0.5f, 1.0f, 500, 0.5f},
  };
  for (const Case& c : cases) {
    int voice = brix->play(sample, c.from, 0, 1, BRIX_PLAY_LOOP);
    brix->fade(voice, c.to, c.seconds);
    Run(c.stepped_ms);
    EXPECT_NEAR(brix->get_volume(voice), c.expected_volume, 1e-4) << c.from << " -> " << c.to;
    EXPECT_EQ(Buffer(voice)->Read().attenuation, OVI_BrixAttenuation(1, brix->get_volume(voice)));
    Run(static_cast<int>(c.seconds * 1000));
    EXPECT_EQ(brix->get_volume(voice), c.to);
    EXPECT_EQ(Buffer(voice)->Read().attenuation, OVI_BrixAttenuation(1, c.to));
    brix->stop(voice);
  }
  int voice = brix->play(sample, 1, 0, 1, BRIX_PLAY_LOOP);
  brix->fade(voice, 0, 0.5f);
  Run(600);
  EXPECT_EQ(brix->get_state(voice), 0);  // a fade to silence stops the voice
}

TEST_F(Mixer, PausingStopsTheBufferAndResumingPlaysItOn) {
  BrixSample* sample = Wav(MakeWav(Pcm16(Ramp(1000))));
  int voice = brix->play(sample, 1, 0, 1, BRIX_PLAY_LOOP);
  brix->set_paused(voice, true);
  EXPECT_EQ(brix->get_state(voice), 2);
  EXPECT_FALSE(Buffer(voice)->Read().playing);
  brix->set_paused(voice, false);
  EXPECT_TRUE(Buffer(voice)->Read().playing);
  brix->stop(-1);
  EXPECT_EQ(brix->get_state(voice), 0);
}

std::string Link(double hertz, int channels, int rate, int frames, int serial) {
  std::vector<short> mono = Sine(hertz, 0.5, rate, frames), pcm;
  for (short v : mono)
    for (int c = 0; c < channels; ++c) pcm.push_back(v);
  return EncodeOgg(pcm, channels, rate, serial);
}

// Chained Ogg files: every link of the first's format plays, from the first, both when decoded at
// load and when streamed; a link of another format ends the sound there, with a warning.
TEST_F(Mixer, ChainedOggFilesPlayEveryLinkOfTheFirstFormat) {
  std::string first = Link(441, 1, 44100, 20000, 1), second = Link(882, 1, 44100, 24000, 2);
  BrixSample* alone = OVI_BrixSampleFromMemory("first.ogg", reinterpret_cast<const unsigned char*>(first.data()),
                                               static_cast<int>(first.size()), 0);
  BrixSample* other = OVI_BrixSampleFromMemory("second.ogg", reinterpret_cast<const unsigned char*>(second.data()),
                                               static_cast<int>(second.size()), 0);
  samples.push_back(alone);
  samples.push_back(other);
  std::vector<short> expected = Shorts(std::vector<unsigned char>(alone->data, alone->data + alone->data_bytes));
  std::vector<short> both = expected, tail = Shorts(std::vector<unsigned char>(other->data, other->data + other->data_bytes));
  both.insert(both.end(), tail.begin(), tail.end());
  struct Case {
    const char* what;
    std::string file;
    const std::vector<short>* pcm;
    int warnings;
  } cases[] = {
      {"two links", first + second, &both, 0},
      {"a stereo link", first + Link(441, 2, 44100, 20000, 3) + second, &expected, 1},
      {"a link at 22,050 Hz", first + Link(441, 1, 22050, 20000, 4), &expected, 1},
  };
  for (const Case& c : cases) {
    for (int flags : {0, static_cast<int>(BRIX_LOAD_STREAM)}) {
      log_lines.clear();
      BrixSample* sample = OVI_BrixSampleFromMemory("chain.ogg", reinterpret_cast<const unsigned char*>(c.file.data()),
                                                    static_cast<int>(c.file.size()), flags);
      samples.push_back(sample);
      ASSERT_EQ(sample->type, flags ? BRIX_SAMPLE_STREAM : BRIX_SAMPLE_PCM) << c.what;
      EXPECT_EQ(sample->rate, 44100) << c.what;
      EXPECT_EQ(sample->channels, 1) << c.what;
      EXPECT_EQ(Logged("'chain.ogg': link 2"), c.warnings) << c.what;
      std::vector<short> heard;
      if (flags) {
        EXPECT_EQ(sample->decoded_bytes, static_cast<int>(c.pcm->size() * 2)) << c.what;
        int voice = brix->play(sample, 1, 0, 1, 0);
        MemoryVoiceBuffer* buffer = Buffer(voice);
        Run(2000);
        heard = Shorts(buffer->Heard());
        heard.resize(std::min(heard.size(), c.pcm->size()));
      } else {
        heard = Shorts(std::vector<unsigned char>(sample->data, sample->data + sample->data_bytes));
      }
      ASSERT_EQ(heard.size(), c.pcm->size()) << c.what << (flags ? " streamed" : "");
      for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], (*c.pcm)[i]) << c.what << " frame " << i;
    }
  }
}

// Files that hold nothing to play are refused and reported, as damaged WAV headers are.
TEST_F(Mixer, SoundFilesWithoutSoundAreReported) {
  std::string ogg = Link(441, 1, 44100, 20000, 1);
  // The three header packets fill the first pages; the audio starts on the first page whose
  // granule position is set.
  size_t audio = 0;
  for (size_t at = 0; (at = ogg.find("OggS", at)) != std::string::npos; at += 4) {
    long long granule = 0;
    memcpy(&granule, ogg.data() + at + 6, 8);
    if (granule > 0) {
      audio = at;
      break;
    }
  }
  ASSERT_GT(audio, 0u);
  std::vector<short> six(6 * 4000, 1000);
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"headers.ogg", ogg.substr(0, audio), "Bad format BRIX LoadSampleOGG 'headers.ogg': holds no audio"},
      {"six.ogg", EncodeOgg(six, 6, 44100), "Bad format BRIX LoadSampleOGG 'six.ogg': Channel count 6 is not 1 or 2"},
      {"text.ogg", "not an Ogg file", "Bad format BRIX LoadSampleOGG 'text.ogg': not an Ogg Vorbis file"},
      {"empty.wav", MakeWav(""), "Bad format BRIX LoadSampleWAV 'empty.wav': Data chunk holds no samples"},
  };
  for (const Case& c : cases) {
    log_lines.clear();
    BrixSample* sample = OVI_BrixSampleFromMemory(c.name, reinterpret_cast<const unsigned char*>(c.file.data()),
                                                  static_cast<int>(c.file.size()), 0);
    samples.push_back(sample);
    EXPECT_EQ(sample->type, BRIX_SAMPLE_NONE) << c.name;
    EXPECT_EQ(sample->channels, 0) << c.name;
    EXPECT_EQ(Logged(c.message), 1) << c.name << ": " << (log_lines.empty() ? "" : log_lines.back());
  }
}

int produced_locked, produced_unlocked;
void CountProduce(bool locked) { ++(locked ? produced_locked : produced_unlocked); }

// The feeder decodes outside the lock, so that the main thread's calls never wait on a decode,
// and a play decodes its first half outside it, so that the feeder never waits on a play: every
// half produced for a streamed and a memory voice is produced without the lock held.
TEST_F(Mixer, TheFeederDecodesOutsideTheLock) {
  std::string ogg = Link(441, 2, 44100, 30000, 1);
  BrixSample* stream = OVI_BrixSampleFromMemory("stream.ogg", reinterpret_cast<const unsigned char*>(ogg.data()),
                                                static_cast<int>(ogg.size()), BRIX_LOAD_STREAM);
  samples.push_back(stream);
  BrixSample* memory = Wav(MakeWav(Pcm16(Ramp(30000))));
  produced_locked = produced_unlocked = 0;
  OVI_BrixSetProduceObserver(CountProduce);
  ASSERT_NE(brix->play(stream, 1, 0, 1, BRIX_PLAY_LOOP), 0);  // the first half too
  ASSERT_NE(brix->play(memory, 1, 0, 1, BRIX_PLAY_LOOP), 0);
  EXPECT_EQ(produced_unlocked, 2);
  Run(2000);
  OVI_BrixSetProduceObserver(nullptr);
  EXPECT_GT(produced_unlocked, 8);  // the stereo stream refills 4 times a second, the mono ramp twice
  EXPECT_EQ(produced_locked, 0);
}

// Without a device there is no mixer: a sample that a running mixer plays is refused, and the
// getters answer their not-running values; once the device opens, the same sample plays.
TEST(MixerLifecycle, NoDeviceMeansNoMixer) {
  StartEngine();
  OVI_BrixSetServices(&service_table);
  OVI_BrixSetFeeder(false);
  MemoryVoiceLayer layer(false);
  OVI_BrixSetVoiceLayer(&layer);
  std::string wav = MakeWav(Pcm16(Ramp(1000)));
  BrixSample* sample =
      OVI_BrixSampleFromMemory("a.wav", reinterpret_cast<const unsigned char*>(wav.data()), static_cast<int>(wav.size()), 0);
  layer.FailOpen(true);
  EXPECT_FALSE(brix->init(44100, 64, nullptr, 0));
  EXPECT_EQ(brix->play(sample, 1, 0, 1, 0), 0);
  EXPECT_EQ(brix->get_pitch(1), 1.0f);  // not running
  EXPECT_EQ(brix->get_master_volume(), 0.0f);
  layer.FailOpen(false);
  ASSERT_TRUE(brix->init(44100, 64, nullptr, 0));
  int voice = brix->play(sample, 1, 0, 1, 0);
  EXPECT_NE(voice, 0);
  EXPECT_EQ(brix->get_state(voice), 1);
  brix->shutdown();
  brix->free_sample(sample);
  OVI_BrixSetVoiceLayer(nullptr);
  OVI_BrixSetFeeder(true);
}

// The main thread plays, changes, fades and stops voices (memory and streamed, so that the
// feeder decodes outside the lock meanwhile) and frees a sample while the feeder refills them,
// and the mixer is initialised again in between: one feeder at a time, joined before the voices
// go. Run under native-tsan as well.
TEST(MixerLifecycle, MainThreadAndFeederShareTheVoices) {
  StartEngine();
  OVI_BrixSetServices(&service_table);
  MemoryVoiceLayer layer(true);
  OVI_BrixSetVoiceLayer(&layer);
  OVI_BrixSetFeeder(true);
  std::string wav = MakeWav(Pcm16(Ramp(20000)));
  std::string ogg = EncodeOgg(Sine(441, 0.5, 44100, 40000), 1, 44100);
  auto load = [](const std::string& bytes, const char* name, int flags) {
    return OVI_BrixSampleFromMemory(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()), flags);
  };
  BrixSample* sample = load(wav, "a.wav", 0);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(brix->init(44100, 64, nullptr, 0));
    ASSERT_TRUE(brix->init(44100, 64, nullptr, 0));  // again, without a shutdown between
    EXPECT_EQ(OVI_BrixFeederThreads(), 1);
    BrixSample* stream = load(ogg, "b.ogg", BRIX_LOAD_STREAM);
    for (int i = 0; i < 200; ++i) {
      int voice = brix->play(i % 4 == 1 ? stream : sample, 0.5f, 0.1f, 1.0f, i % 2 ? BRIX_PLAY_LOOP : 0);
      brix->set_volume(voice, 0.25f);
      brix->set_pan(-1, 0.5f);
      brix->fade(voice, 0.0f, 0.05f);
      if (i % 3 == 0) brix->stop(voice);
      if (i % 50 == 0) brix->set_master_volume(0.5f);
      brix->get_state(voice);
      if (i % 20 == 0) OVOS_Sleep(5);  // the feeder's passes fall among the calls
    }
    brix->free_sample(stream);  // stops its voices, waiting for a pass that decodes from it
    brix->shutdown();
    EXPECT_EQ(OVI_BrixFeederThreads(), 0);
    EXPECT_EQ(OVI_BrixFeedersRunning(), 0);
  }
  brix->free_sample(sample);
  OVI_BrixSetVoiceLayer(nullptr);
}

}  // namespace
