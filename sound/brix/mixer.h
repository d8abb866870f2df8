// The BRIX mixer: up to 256 voices, each a looping device buffer (sound/brix/voice_layer.h)
// that a feeder thread refills in halves every 25 ms from 16-bit PCM in memory, from Ogg Vorbis
// decoded while playing, or from a play list of such files. The device mixes the voices. Reached
// through a C-style table (the mixer table, version 1); every entry does nothing (or returns 0)
// while the mixer is not running. Every change to a voice, from the caller's thread or the
// feeder, happens under the mixer's one lock.
#pragma once

#include "orvel/orvel.h"
#include "sound/brix/voice_layer.h"

enum {
  BRIX_MAX_VOICES = 256,
  BRIX_STEREO_VOICES = 24,  // the last 24 voices are stereo, the others mono
  BRIX_MAX_PLAY_LIST = 64,
  BRIX_FEED_PERIOD_MS = 25,
  BRIX_DECODE_AT_LOAD_LIMIT = 256000,  // an Ogg file decoding to more streams

  BRIX_SAMPLE_NONE = 0,
  BRIX_SAMPLE_PCM = 1,
  BRIX_SAMPLE_STREAM = 2,
  BRIX_SAMPLE_PLAY_LIST = 3,

  BRIX_LOAD_STREAM = 1,
  BRIX_LOAD_CONTAINER = 8,

  BRIX_PLAY_LOOP = 1,
};

struct BrixSample {
  char* name;
  int use_count;  // voices playing it
  int type;
  int flags;
  int channels;
  int bits;
  int rate;
  unsigned char* data;  // PCM, or the compressed file of a stream
  int data_bytes;
  int decoded_bytes;  // PCM bytes a stream decodes to
  int links;          // Ogg: the leading links of a chained file that play (one format)
  BrixSample* entries[BRIX_MAX_PLAY_LIST];
  int entry_count;
};

struct BrixMixer {
  int version;
  bool (*init)(int rate, int channels, void* window, int flags);
  void (*shutdown)();
  void (*set_window)(void* window);
  void (*trace)(const char* format, ...);
  void (*set_master_volume)(float volume);
  float (*get_master_volume)();
  BrixSample* (*load_sample)(const char* name, int flags);
  void (*free_sample)(BrixSample* sample);
  int (*play)(BrixSample* sample, float volume, float pan, float pitch, int flags);
  void (*set_pitch)(int voice, float pitch);  // voice -1: every voice (also below)
  void (*set_volume)(int voice, float volume);
  void (*set_pan)(int voice, float pan);
  void (*set_loop)(int voice, bool loop);
  void (*set_paused)(int voice, bool paused);
  float (*get_pitch)(int voice);
  float (*get_volume)(int voice);
  float (*get_pan)(int voice);
  bool (*get_loop)(int voice);
  bool (*get_paused)(int voice);
  BrixSample* (*get_sample)(int voice);
  int (*get_state)(int voice);  // 0 no such voice, 1 playing, 2 paused
  void (*play_segment)(int voice, BrixSample* play_list, int segment, int transition);
  void (*stop)(int voice);
  void (*fade)(int voice, float target, float seconds);
  void (*update)();
  void (*set_active)(bool active);
};

const BrixMixer* OVI_BrixMixer();

// Where the mixer reads files and reports (the engine's service table), and which voice layer
// init opens (null: DirectSound in the Windows build, memory buffers with the real clock in the
// native build). Set before init.
void OVI_BrixSetServices(const EngineServices* services);
void OVI_BrixSetVoiceLayer(VoiceLayer* layer);
// Whether the feeder thread runs after init (tests drive update themselves when it does not).
void OVI_BrixSetFeeder(bool run);
// The millisecond clock of fades (null: the system's).
void OVI_BrixSetClock(unsigned (*clock)());
// The device buffer of a voice, null when there is no such voice (tests read its settings).
VoiceBuffer* OVI_BrixVoiceBuffer(int voice);
// How many feeder threads are inside their loop (at most one).
int OVI_BrixFeedersRunning();
// How many feeder threads were started and not yet joined (one while the mixer runs with its
// feeder): counted when they are made, so a second one shows before it has run at all.
int OVI_BrixFeederThreads();
// The longest time any thread held the mixer's lock, in milliseconds, since the last reset: by
// the clock, and in the holding thread's CPU time (which leaves out the time the holder was
// preempted on a busy machine; -1 where the system has no precise per-thread clock).
double OVI_BrixLongestLockHold(bool reset);
double OVI_BrixLongestLockWork(bool reset);
// Tests: called each time a voice's sound is produced (decoded or copied), with whether the
// calling thread holds the mixer's lock.
void OVI_BrixSetProduceObserver(void (*observer)(bool locked));

// A sample from a file already in memory (name ends in ".ogg": Ogg Vorbis, else WAV); failures
// are reported like a file's and give a sample of type 0. Free with the table's free_sample.
BrixSample* OVI_BrixSampleFromMemory(const char* name, const unsigned char* data, int size, int flags);

// The rules the mixer hands the device, as pure functions: the attenuation of master x volume
// in hundredths of a decibel (each halving -10 dB, clamped to the device's range), the
// frequency of a sample rate at a pitch (100..100000 Hz) and the pan (-10000..10000).
int OVI_BrixAttenuation(float master, float volume);
int OVI_BrixFrequency(int rate, float pitch);
int OVI_BrixPan(float pan);
