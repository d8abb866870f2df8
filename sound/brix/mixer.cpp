#include "sound/brix/mixer.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "os/ov_os.h"
#include "sound/brix/memory_voices.h"
#include "sound/brix/sample_formats.h"

namespace {

struct Voice {
  int id;  // 0 = free
  int channels;
  VoiceBuffer* buffer;
  int buffer_bytes;
  int half;  // the half due to be filled next
  int last_play;
  bool playing;
  BrixSample* sample;
  bool loop;
  bool paused;
  float volume, pan, pitch;
  float fade_rate;  // volume per second; 0 = no fade
  float fade_target;
  long long bytes_left;  // -1 while looping
  long long bytes_played;
  long long read_position;  // bytes into a PCM sample
  OggVorbis_File* decoder;  // an open stream's decoder (null: none)
  OggMemory decoder_memory;
  BrixSample* entry;  // play lists: the entry playing and its index
  int entry_index;
  // The feeder produces a due half outside the lock into staging; while busy, the voice's
  // decoding state (decoder, read position, play-list entry) is the feeder's alone. A voice
  // stopped meanwhile has its stream closed by the feeder at the hand-over (close_pending), and
  // the generation, changed by every play and stop, tells the hand-over that the half is stale.
  bool busy;
  bool close_pending;
  unsigned generation;
  unsigned char* staging;  // half a buffer
};

struct Mixer {
  bool running, active;
  int rate, voice_count, bits, buffer_bytes;
  float master;
  int playing_count;
  int next_id = 1;
  VoiceLayer* layer;
  bool own_layer;
  VoiceBuffer* keep_alive;
  void* feeder;
  std::atomic<bool> quit;
  unsigned last_update;
  bool updated_once;
  int segment_start;
  bool decoding;  // the feeder is between taking due halves and handing them over
  Voice voices[BRIX_MAX_VOICES];
};

Mixer mixer;
const EngineServices* services;
VoiceLayer* chosen_layer;
bool run_feeder = true;
unsigned (*clock_function)() = nullptr;
std::atomic<int> feeders_running{0};
std::atomic<int> feeder_threads{0};  // started and not yet joined

unsigned Now() { return clock_function ? clock_function() : OVOS_Milliseconds(); }

// The one lock: made once and kept for the life of the process, so that no re-initialisation
// can meet a deleted lock.
OVOS_CriticalSection* Lock() {
  static OVOS_CriticalSection* section = OVOS_CreateCriticalSection();
  return section;
}

// Decoders of stopped voices, closed after the lock is left (closing one frees its buffers,
// which takes long enough to matter when every voice stops at once).
std::vector<OggVorbis_File*> retired_decoders;  // under the lock

void ClearDecoder(OggVorbis_File* decoder) {
  ov_clear(decoder);
  delete decoder;
}

// How long the lock was held at most (benchmarks), and how deep this thread holds it (the
// observer of tests).
std::atomic<long long> longest_hold_ns{0}, longest_work_ns{0};
thread_local int lock_depth = 0;
thread_local std::chrono::steady_clock::time_point held_since;
thread_local long long worked_since;

// The calling thread's CPU time in nanoseconds (-1 where there is no precise clock for it): a
// hold measured with it leaves out the time the holder was not running.
long long ThreadCpuNs() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  timespec now;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) return now.tv_sec * 1000000000LL + now.tv_nsec;
#endif
  return -1;
}

void RecordLongest(std::atomic<long long>& longest_ns, long long held) {
  long long longest = longest_ns.load();
  while (held > longest && !longest_ns.compare_exchange_weak(longest, held)) {
  }
}
void (*produce_observer)(bool locked) = nullptr;

void EnterLock() {
  OVOS_EnterCriticalSection(Lock());
  if (lock_depth++ == 0) {
    held_since = std::chrono::steady_clock::now();
    worked_since = ThreadCpuNs();
  }
}

void LeaveLock() {
  std::vector<OggVorbis_File*> closing;
  if (--lock_depth == 0) {
    closing.swap(retired_decoders);
    RecordLongest(longest_hold_ns, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - held_since).count());
    if (worked_since >= 0) RecordLongest(longest_work_ns, ThreadCpuNs() - worked_since);
  }
  OVOS_LeaveCriticalSection(Lock());
  for (OggVorbis_File* decoder : closing) ClearDecoder(decoder);
}

class Guard {
 public:
  Guard() { EnterLock(); }
  ~Guard() { LeaveLock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// The lock, taken when the feeder is not decoding: for the entries that touch the decoding state
// of voices other than one they just took (freeing a sample, play-list transitions, resuming
// every voice). They wait for the feeder's pass to hand over, at most one pass of decoding.
class IdleGuard {
 public:
  IdleGuard();
  ~IdleGuard() { LeaveLock(); }
  IdleGuard(const IdleGuard&) = delete;
  IdleGuard& operator=(const IdleGuard&) = delete;
};

IdleGuard::IdleGuard() {
  for (;;) {
    EnterLock();
    if (!mixer.decoding) return;
    LeaveLock();
    OVOS_Sleep(1);
  }
}

void Trace(const char* format, ...) {
  if (!services || !services->OV_Log) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  services->OV_Log("%s", text);
}

const char* DeviceErrorText(long code) {
  switch (static_cast<unsigned long>(code) & 0xffffffffUL) {
    case 0x80004001UL: return "Function not supported";
    case 0x80004002UL: return "Unsupported interface\n-- Is DirectX 5.0 or later installed?";
    case 0x8007000EUL: return "Out of memory";
    case 0x80070057UL: return "Invalid parameter";
    case 0x8878000AUL: return "Audio device in use";
    case 0x8878001EUL: return "Control requested is not available";
    case 0x88780032UL: return "Invalid call for the current state";
    case 0x88780046UL: return "Caller doesn't have priority";
    case 0x88780064UL: return "Unsupported audio format";
    case 0x88780078UL: return "No audio device found";
    case 0x88780096UL: return "Mixing buffer was lost";
    default: return nullptr;
  }
}

void ReportDeviceError(const char* step, long code) {
  char text[1024];
  if (const char* known = DeviceErrorText(code))
    snprintf(text, sizeof text, "%s: %s", step, known);
  else
    snprintf(text, sizeof text, "%s: Unknown DirectSound error: 0x%lx", step, static_cast<unsigned long>(code) & 0xffffffffUL);
  Trace("BRIX DirectSound error: '%s'\n", text);
}

Voice* Find(int id) {
  if (id <= 0) return nullptr;
  for (int i = 0; i < mixer.voice_count; ++i)
    if (mixer.voices[i].id == id) return &mixer.voices[i];
  return nullptr;
}

// Calls visit for the voice with this id, or for every voice in use when id is -1.
template <typename Visit>
void ForVoices(int id, Visit visit) {
  if (id == -1) {
    for (int i = 0; i < mixer.voice_count; ++i)
      if (mixer.voices[i].id) visit(mixer.voices[i]);
  } else if (Voice* voice = Find(id)) {
    visit(*voice);
  }
}

void ApplyVolume(Voice& voice) {
  if (voice.buffer) voice.buffer->SetVolume(OVI_BrixAttenuation(mixer.master, voice.volume));
}

long long SampleLength(const BrixSample* sample) {
  switch (sample->type) {
    case BRIX_SAMPLE_PCM: return sample->data_bytes;
    case BRIX_SAMPLE_STREAM: return sample->decoded_bytes;
    case BRIX_SAMPLE_PLAY_LIST: return -1;
    default: return 0;
  }
}

// Closes the voice's stream now: by whoever owns the voice's decoding state outside the lock (the
// feeder producing a half, a play producing its first one).
void CloseStream(Voice& voice) {
  if (voice.decoder) ClearDecoder(voice.decoder);
  voice.decoder = nullptr;
  voice.read_position = 0;
}

// The same under the lock: the decoder is closed when the lock is left.
void RetireStream(Voice& voice) {
  if (voice.decoder) retired_decoders.push_back(voice.decoder);
  voice.decoder = nullptr;
  voice.read_position = 0;
}

bool OpenStream(Voice& voice, const BrixSample* sample) {
  CloseStream(voice);
  voice.decoder = new OggVorbis_File;
  if (!OVI_OpenOgg(voice.decoder, &voice.decoder_memory, sample->data, sample->data_bytes)) {
    delete voice.decoder;  // a failed open leaves nothing to clear
    voice.decoder = nullptr;
  }
  return voice.decoder != nullptr;
}

// Reads up to bytes of one sample's PCM at the voice's position; a looping read wraps to the
// start. Returns the bytes written (fewer at the end of a sample that does not loop).
int ReadSample(Voice& voice, const BrixSample* sample, unsigned char* out, int bytes, bool loop) {
  int done = 0;
  if (sample->type == BRIX_SAMPLE_PCM) {
    if (sample->data_bytes <= 0) return 0;
    while (done < bytes) {
      if (voice.read_position >= sample->data_bytes) {
        if (!loop) break;
        voice.read_position = 0;
      }
      int count = static_cast<int>(sample->data_bytes - voice.read_position);
      if (count > bytes - done) count = bytes - done;
      memcpy(out + done, sample->data + voice.read_position, count);
      voice.read_position += count;
      done += count;
    }
  } else if (sample->type == BRIX_SAMPLE_STREAM) {
    if (!voice.decoder && !OpenStream(voice, sample)) return 0;
    bool rewound = false;
    while (done < bytes) {
      int got = OVI_ReadOgg(voice.decoder, out + done, bytes - done, sample->links);
      done += got;
      if (got > 0) rewound = false;
      if (done >= bytes) break;
      // The end of the stream: a loop starts again (once without progress ends the read).
      if (!loop || rewound || ov_pcm_seek(voice.decoder, 0) != 0) break;
      rewound = true;
    }
  }
  return done;
}

// Writes bytes of the voice's sound into out, silence where there is none. The sample and the
// loop flag are passed in: the feeder reads them under the lock and decodes after leaving it.
void Produce(Voice& voice, BrixSample* sample, bool loop, unsigned char* out, int bytes) {
  if (produce_observer) produce_observer(lock_depth > 0);
  int done = 0;
  if (sample->type == BRIX_SAMPLE_PLAY_LIST && sample->entry_count > 0) {
    int empty_reads = 0;
    if (!voice.entry) {
      voice.entry_index %= sample->entry_count;
      voice.entry = sample->entries[voice.entry_index];
    }
    while (done < bytes && empty_reads < 3) {
      int got = ReadSample(voice, voice.entry, out + done, bytes - done, false);
      done += got;
      empty_reads = got > 0 ? 0 : empty_reads + 1;
      if (done >= bytes) break;
      // The entry ended: the next one, wrapping to the first.
      CloseStream(voice);
      voice.entry_index = (voice.entry_index + 1) % sample->entry_count;
      voice.entry = sample->entries[voice.entry_index];
      if (voice.entry->type == BRIX_SAMPLE_STREAM) OpenStream(voice, voice.entry);
    }
  } else if (sample->type == BRIX_SAMPLE_PCM || sample->type == BRIX_SAMPLE_STREAM) {
    done = ReadSample(voice, sample, out, bytes, loop);
  }
  if (done < bytes) memset(out + done, 0, bytes - done);
}

void FillHalf(Voice& voice, int half) {
  unsigned char* data = voice.buffer->Lock();
  if (!data) {
    ReportDeviceError("Lock", 0);
    return;
  }
  int half_bytes = voice.buffer_bytes / 2;
  Produce(voice, voice.sample, voice.loop, data + half * half_bytes, half_bytes);
  voice.buffer->Unlock(data);
  voice.half = 1 - half;
}

// Copies a half produced outside the lock into the device buffer.
void HandOver(Voice& voice, int half, const unsigned char* pcm) {
  unsigned char* data = voice.buffer->Lock();
  if (!data) {
    ReportDeviceError("Lock", 0);
    return;
  }
  int half_bytes = voice.buffer_bytes / 2;
  memcpy(data + half * half_bytes, pcm, half_bytes);
  voice.buffer->Unlock(data);
  voice.half = 1 - half;
}

void StopVoice(Voice& voice) {
  if (!voice.id) return;
  ++voice.generation;
  if (voice.busy) {
    voice.close_pending = true;  // the feeder is decoding with it
  } else {
    RetireStream(voice);
    voice.entry = nullptr;
  }
  if (voice.sample) --voice.sample->use_count;
  if (voice.playing && --mixer.playing_count < 1) {
    mixer.playing_count = 0;
    if (mixer.keep_alive) mixer.keep_alive->Play();
  }
  if (voice.buffer) voice.buffer->Stop();
  voice.id = 0;
  voice.sample = nullptr;
  voice.playing = false;
  voice.fade_rate = 0;
}

// The half of the buffer that the play cursor has left and that is due to be filled, or -1;
// counts what was played since the last look, and stops a voice whose bytes have all been played.
int DueHalf(Voice& voice) {
  int play, write;
  if (!voice.buffer->GetPositions(&play, &write)) return -1;
  int advance = play - voice.last_play;
  if (advance < 0) advance += voice.buffer_bytes;
  voice.bytes_played += advance;
  voice.last_play = play;
  if (!voice.loop) {
    voice.bytes_left -= advance;
    if (voice.bytes_left < 1) {
      StopVoice(voice);
      return -1;
    }
  }
  int half_bytes = voice.buffer_bytes / 2;
  int due = play < half_bytes ? 1 : 0;
  return due == voice.half && (write < half_bytes) == (play < half_bytes) ? due : -1;
}

// Tops up the half of the buffer that the play cursor has left, under the lock (a voice being
// started, or resumed after the device lost it).
void Refill(Voice& voice) {
  if (!voice.sample || !voice.id || !voice.buffer) return;
  if (!voice.playing) {
    FillHalf(voice, voice.half);
    return;
  }
  int due = DueHalf(voice);
  if (due >= 0) FillHalf(voice, due);
}

void SetLoop(Voice& voice, bool loop) {
  if (voice.loop == loop) return;
  voice.loop = loop;
  if (loop) {
    voice.bytes_left = -1;
  } else if (voice.sample) {
    long long length = SampleLength(voice.sample);
    if (length > 0) voice.bytes_left = length - voice.bytes_played % length;
  }
}

void ReleaseBuffers() {
  for (int i = 0; i < BRIX_MAX_VOICES; ++i) {
    Voice& voice = mixer.voices[i];
    StopVoice(voice);
    if (voice.buffer) mixer.layer->DeleteBuffer(voice.buffer);
    voice.buffer = nullptr;
    free(voice.staging);
    voice.staging = nullptr;
  }
  if (mixer.keep_alive) mixer.layer->DeleteBuffer(mixer.keep_alive);
  mixer.keep_alive = nullptr;
}

void FeederThread(void*) {
  ++feeders_running;
  while (!mixer.quit.load()) {
    OVI_BrixMixer()->update();
    if (mixer.quit.load()) break;
    OVOS_Sleep(BRIX_FEED_PERIOD_MS);
  }
  --feeders_running;
}

// ---- The table's entries.

void Shutdown() {
  // The feeder is stopped and joined before anything it touches goes.
  void* feeder = nullptr;
  {
    Guard guard;
    mixer.running = mixer.active = false;
    mixer.quit = true;
    feeder = mixer.feeder;
    mixer.feeder = nullptr;
  }
  if (feeder) {
    OVOS_WaitThread(feeder, 0xffffffffu);
    OVOS_CloseThread(feeder);
    --feeder_threads;
  }
  Guard guard;
  if (mixer.layer) {
    ReleaseBuffers();
    mixer.layer->Close();
    if (mixer.own_layer) delete mixer.layer;
  }
  mixer.layer = nullptr;
  mixer.playing_count = 0;
}

bool Init(int rate, int channels, void* window, int flags) {
  (void)flags;
  // Whatever ran before is stopped first (its feeder joined), so one feeder runs at a time.
  Shutdown();
  Guard guard;
  mixer.voice_count = channels < BRIX_MAX_VOICES ? channels : BRIX_MAX_VOICES;
  mixer.rate = rate;
  mixer.buffer_bytes = rate * 4 / 2;
  mixer.master = 1.0f;
  mixer.bits = 16;
  mixer.playing_count = 0;
  mixer.quit = false;
  mixer.updated_once = false;
  mixer.segment_start = 0;
  mixer.decoding = false;
  mixer.own_layer = chosen_layer == nullptr;
  mixer.layer = chosen_layer;
  if (!mixer.layer) {
#ifdef _WIN32
    mixer.layer = OVI_CreateDirectSoundLayer();
#else
    mixer.layer = new MemoryVoiceLayer(true);
#endif
  }
  if (!mixer.layer->Open(window, rate, ReportDeviceError)) {
    if (mixer.own_layer) delete mixer.layer;
    mixer.layer = nullptr;
    return false;
  }
  for (int i = 0; i < mixer.voice_count; ++i) {
    Voice& voice = mixer.voices[i];
    memset(static_cast<void*>(&voice), 0, sizeof voice);
    voice.channels = i >= mixer.voice_count - BRIX_STEREO_VOICES ? 2 : 1;
    voice.buffer_bytes = mixer.buffer_bytes;
    voice.buffer = mixer.layer->CreateBuffer(voice.channels, rate, mixer.buffer_bytes);
    voice.staging = static_cast<unsigned char*>(malloc(mixer.buffer_bytes / 2));
    if (!voice.buffer || !voice.staging) {
      ReportDeviceError("CreateSoundBuffer", 0);
      ReleaseBuffers();
      mixer.layer->Close();
      if (mixer.own_layer) delete mixer.layer;
      mixer.layer = nullptr;
      return false;
    }
  }
  // The keep-alive buffer plays silence while no voice plays, so the device stays awake.
  mixer.keep_alive = mixer.layer->CreateBuffer(2, rate, mixer.buffer_bytes);
  if (mixer.keep_alive) {
    if (unsigned char* data = mixer.keep_alive->Lock()) {
      memset(data, 0, mixer.buffer_bytes);
      mixer.keep_alive->Unlock(data);
    } else {
      ReportDeviceError("Lock", 0);
    }
    mixer.keep_alive->Play();
  }
  mixer.running = mixer.active = true;
  if (run_feeder) {
    mixer.feeder = OVOS_StartThread(FeederThread, nullptr);
    if (mixer.feeder) ++feeder_threads;
  }
  return true;
}

void SetWindow(void* window) {
  Guard guard;
  if (mixer.running) mixer.layer->SetWindow(window);
}

void SetMasterVolume(float volume) {
  Guard guard;
  if (!mixer.running) return;
  mixer.master = volume < 0 ? 0 : volume > 1 ? 1 : volume;
  ForVoices(-1, [](Voice& voice) { ApplyVolume(voice); });
}

float GetMasterVolume() {
  Guard guard;
  return mixer.running ? mixer.master : 0;
}

BrixSample* NewSample(const char* name, int flags) {
  BrixSample* sample = static_cast<BrixSample*>(calloc(1, sizeof(BrixSample)));
  sample->name = strdup(name ? name : "");
  sample->flags = flags;
  return sample;
}

void Report(const char* name, const char* why) {
  if (services && services->OV_Report) services->OV_Report(1, "Bad format BRIX LoadSampleWAV '%s': %s", name, why);
}

bool LoadWav(BrixSample* sample, const unsigned char* file, int size) {
  WavInfo info;
  char error[256];
  if (!OVI_ParseWav(file, static_cast<size_t>(size), &info, error, sizeof error)) {
    Report(sample->name, error);
    return false;
  }
  size_t bytes;
  sample->data = OVI_WavToPcm16(file, info, &bytes);
  if (!sample->data || bytes > 0x7fffffff) return false;
  sample->type = BRIX_SAMPLE_PCM;
  sample->channels = info.channels;
  sample->bits = 16;
  sample->rate = info.rate;
  sample->data_bytes = static_cast<int>(bytes);
  return true;
}

void ReportOgg(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportOgg(const char* name, const char* format, ...) {
  if (!services || !services->OV_Report) return;
  char why[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(why, sizeof why, format, arguments);
  va_end(arguments);
  services->OV_Report(1, "Bad format BRIX LoadSampleOGG '%s': %s", name, why);
}

bool LoadOgg(BrixSample* sample, const unsigned char* file, int size) {
  OggVorbis_File decoder;
  OggMemory memory;
  if (!OVI_OpenOgg(&decoder, &memory, file, static_cast<size_t>(size))) {
    ReportOgg(sample->name, "not an Ogg Vorbis file.");
    return false;
  }
  vorbis_info* info = ov_info(&decoder, 0);
  bool usable = false;
  long long frames = 0;
  if (!info) {
    ReportOgg(sample->name, "not an Ogg Vorbis file.");
  } else if (info->channels < 1 || info->channels > 2) {
    ReportOgg(sample->name, "Channel count %d is not 1 or 2 as expected.", info->channels);
  } else if (info->rate < 1 || info->rate > 384000) {
    ReportOgg(sample->name, "Sample rate %ld is out of range.", info->rate);
  } else {
    // A chained file plays up to its first link of another format (a voice has one).
    int links = OVI_OggLinks(&decoder);
    for (int i = 0; i < links; ++i) {
      ogg_int64_t link_frames = ov_pcm_total(&decoder, i);
      if (link_frames > 0) frames += link_frames;
    }
    if (links < ov_streams(&decoder)) {
      vorbis_info* other = ov_info(&decoder, links);
      if (services && services->OV_LogLevel)
        services->OV_LogLevel(OV_LOG_WARNING,
                              "BRIX LoadSampleOGG '%s': link %d has %d channels at %ld Hz, unlike the first (%d at %ld "
                              "Hz): the sound ends before it.",
                              sample->name, links + 1, other ? other->channels : 0, other ? other->rate : 0L,
                              info->channels, info->rate);
    }
    sample->links = links;
    if (frames <= 0)
      ReportOgg(sample->name, "holds no audio.");
    else if (frames * 2 * info->channels > 0x7fffffff)
      ReportOgg(sample->name, "decodes to more than 2 GB.");
    else
      usable = true;
  }
  if (!usable) {
    ov_clear(&decoder);
    return false;
  }
  sample->channels = info->channels;
  sample->bits = 16;
  sample->rate = static_cast<int>(info->rate);
  long long decoded = frames * 2 * info->channels;
  bool stream = (sample->flags & BRIX_LOAD_STREAM) || (sample->flags == 0 && decoded > BRIX_DECODE_AT_LOAD_LIMIT);
  if (stream) {
    // Kept compressed; each voice playing it decodes as it goes.
    sample->type = BRIX_SAMPLE_STREAM;
    sample->data = static_cast<unsigned char*>(malloc(size ? size : 1));
    memcpy(sample->data, file, size);
    sample->data_bytes = size;
    sample->decoded_bytes = static_cast<int>(decoded);
  } else {
    sample->type = BRIX_SAMPLE_PCM;
    sample->data = static_cast<unsigned char*>(calloc(1, decoded));
    sample->data_bytes = OVI_ReadOgg(&decoder, sample->data, static_cast<int>(decoded), sample->links);
  }
  ov_clear(&decoder);
  return true;
}

bool EndsWith(const char* name, const char* ending) {
  size_t n = strlen(name), e = strlen(ending);
  if (n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char c = name[n - e + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

void ClearFailed(BrixSample* sample) {
  free(sample->data);
  sample->data = nullptr;
  sample->type = BRIX_SAMPLE_NONE;
  sample->channels = sample->bits = sample->rate = sample->data_bytes = sample->decoded_bytes = 0;
}

BrixSample* LoadSample(const char* name, int flags) {
  BrixSample* sample = NewSample(name, flags);
  if (flags & BRIX_LOAD_CONTAINER) {
    sample->type = BRIX_SAMPLE_PLAY_LIST;
    Trace("BRIX sample '%s' NULL created ok.", sample->name);
    return sample;
  }
  if (!services || !services->OV_OpenFile) return sample;
  bool loaded = false;
  if (FileHandle* file = services->OV_OpenFile(name, "rb")) {
    int size = file->size > 0 ? file->size : 0;
    unsigned char* bytes = static_cast<unsigned char*>(malloc(size ? size : 1));
    int read = services->OV_ReadFile(bytes, size, file);
    services->OV_CloseFile(file);
    if (read == size) {
      loaded = EndsWith(name, ".ogg") ? LoadOgg(sample, bytes, size) : LoadWav(sample, bytes, size);
    }
    free(bytes);
  }
  if (!loaded) {
    ClearFailed(sample);
    Trace("BRIX Loading sample '%s' failed.", sample->name);
  }
  return sample;
}

void FreeSample(BrixSample* sample) {
  if (!sample) return;
  {
    IdleGuard guard;  // not while the feeder decodes from it
    for (int i = 0; i < mixer.voice_count; ++i)
      if (mixer.voices[i].id && (mixer.voices[i].sample == sample || mixer.voices[i].entry == sample))
        StopVoice(mixer.voices[i]);
  }
  for (int i = 0; i < sample->entry_count; ++i) FreeSample(sample->entries[i]);
  free(sample->data);
  free(sample->name);
  free(sample);
}

// Takes a free voice under the lock, produces its first half without it (opening a stream's
// decoder and decoding are the slow part; the voice is busy meanwhile, so the feeder leaves it
// alone), and starts the device buffer under the lock.
int Play(BrixSample* sample, float volume, float pan, float pitch, int flags) {
  Voice* voice = nullptr;
  unsigned generation = 0;
  int half_bytes = 0;
  {
    Guard guard;
    if (!mixer.running || !sample) return 0;
    for (int i = 0; i < mixer.voice_count && !voice; ++i)
      if (!mixer.voices[i].id && !mixer.voices[i].busy && mixer.voices[i].buffer &&
          mixer.voices[i].channels == sample->channels)
        voice = &mixer.voices[i];
    if (!voice) {
      Trace("BRIX out of free sound channels, not playing '%s'..", sample->name);
      return 0;
    }
    voice->id = mixer.next_id++;
    if (mixer.next_id <= 0) mixer.next_id = 1;
    generation = ++voice->generation;
    voice->fade_rate = 0;
    voice->fade_target = 1;
    RetireStream(*voice);
    voice->sample = sample;
    voice->volume = volume;
    voice->pan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
    voice->pitch = pitch;
    // A play list starts again with its first entry after the last: it always loops.
    voice->loop = (flags & BRIX_PLAY_LOOP) != 0 || sample->type == BRIX_SAMPLE_PLAY_LIST;
    voice->bytes_left = voice->loop ? -1 : SampleLength(sample);
    voice->half = 0;
    voice->last_play = 0;
    voice->playing = false;
    voice->paused = false;
    voice->bytes_played = 0;
    voice->entry = nullptr;
    voice->entry_index = mixer.segment_start;
    voice->busy = true;
    half_bytes = voice->buffer_bytes / 2;
  }
  if (sample->type == BRIX_SAMPLE_STREAM) OpenStream(*voice, sample);
  if (sample->type == BRIX_SAMPLE_PLAY_LIST && sample->entry_count > 0) {
    voice->entry_index %= sample->entry_count;
    voice->entry = sample->entries[voice->entry_index];
    if (voice->entry->type == BRIX_SAMPLE_STREAM) OpenStream(*voice, voice->entry);
  }
  Produce(*voice, sample, voice->loop, voice->staging, half_bytes);
  Guard guard;
  voice->busy = false;
  if (voice->generation != generation || !voice->id) {
    // Stopped meanwhile (a shutdown): its stream is closed here.
    voice->close_pending = false;
    RetireStream(*voice);
    voice->entry = nullptr;
    return 0;
  }
  HandOver(*voice, 0, voice->staging);
  ApplyVolume(*voice);
  voice->buffer->SetPosition(0);
  voice->buffer->SetFrequency(OVI_BrixFrequency(sample->rate, pitch));
  voice->buffer->SetPan(OVI_BrixPan(voice->pan));
  voice->buffer->Play();
  ++mixer.playing_count;
  voice->playing = true;
  ++sample->use_count;
  if (mixer.keep_alive) mixer.keep_alive->Stop();
  return voice->id;
}

void SetPitch(int id, float pitch) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [pitch](Voice& voice) {
    voice.pitch = pitch;
    if (voice.sample) voice.buffer->SetFrequency(OVI_BrixFrequency(voice.sample->rate, pitch));
  });
}

void SetVolume(int id, float volume) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [volume](Voice& voice) {
    voice.volume = volume;
    ApplyVolume(voice);
  });
}

void SetPan(int id, float pan) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [pan](Voice& voice) {
    voice.pan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
    voice.buffer->SetPan(OVI_BrixPan(voice.pan));
  });
}

void SetLoopEntry(int id, bool loop) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [loop](Voice& voice) { SetLoop(voice, loop); });
}

void SetPaused(int id, bool paused) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [paused](Voice& voice) {
    if (voice.paused == paused) return;
    voice.paused = paused;
    if (paused)
      voice.buffer->Stop();
    else
      voice.buffer->Play();
  });
}

template <typename Result, typename Read>
Result Get(int id, Result absent, Read read) {
  Guard guard;
  if (!mixer.running) return Result();
  Voice* voice = Find(id);
  return voice ? read(*voice) : absent;
}

float GetPitch(int id) {
  {
    Guard guard;
    if (!mixer.running) return 1;
  }
  return Get<float>(id, 0, [](Voice& v) { return v.pitch; });
}
float GetVolume(int id) { return Get<float>(id, 0, [](Voice& v) { return v.volume; }); }
float GetPan(int id) { return Get<float>(id, 0, [](Voice& v) { return v.pan; }); }
bool GetLoop(int id) { return Get<bool>(id, false, [](Voice& v) { return v.loop; }); }
bool GetPaused(int id) { return Get<bool>(id, false, [](Voice& v) { return v.paused; }); }
BrixSample* GetSample(int id) { return Get<BrixSample*>(id, nullptr, [](Voice& v) { return v.sample; }); }
int GetState(int id) { return Get<int>(id, 0, [](Voice& v) { return v.paused ? 2 : 1; }); }

void Stop(int id) {
  Guard guard;
  if (!mixer.running) return;
  ForVoices(id, [](Voice& voice) { StopVoice(voice); });
}

void FadeVoice(Voice& voice, float target, float seconds, bool whole_range) {
  if (voice.volume < 0.001f && target == 0) {
    StopVoice(voice);
    return;
  }
  if (seconds >= 0.001f) {
    if (target == voice.volume || (target > 0.001f && fabsf(target - voice.volume) < 0.01f)) return;
    voice.fade_target = target;
    float distance = whole_range ? (target > voice.volume ? 1.0f : -1.0f) : target - voice.volume;
    voice.fade_rate = distance / seconds;
  } else if (target >= 0.001f) {
    voice.fade_rate = 0;
    voice.volume = target;
    ApplyVolume(voice);
  } else {
    StopVoice(voice);
  }
}

void Fade(int id, float target, float seconds) {
  Guard guard;
  if (!mixer.running) return;
  if (Voice* voice = Find(id)) FadeVoice(*voice, target, seconds, false);
}

// One step of a fade; the volume follows the same rule as a set volume, so the fade ends at its
// target without a jump.
void StepFade(Voice& voice, float dt) {
  voice.volume += voice.fade_rate * dt;
  bool rising = voice.fade_rate > 0;
  if (rising ? voice.volume >= voice.fade_target : voice.volume <= voice.fade_target) {
    voice.fade_rate = 0;
    if (!rising && voice.fade_target <= 0) {
      Trace("#%d '%s' hit lower target, stopping", voice.id, voice.sample ? voice.sample->name : "");
      StopVoice(voice);
      return;
    }
    voice.volume = voice.fade_target;
  }
  ApplyVolume(voice);
}

// One pass of the feeder. Under the lock: the fades step and the halves that are due are taken.
// Without it: each due half is produced into its voice's staging buffer (decoding a stream is the
// slow part). Then, under the lock one voice at a time, each half goes into its device buffer
// unless the voice was stopped or started again meanwhile.
void Update() {
  struct Due {
    Voice* voice;
    BrixSample* sample;
    bool loop;
    int half;
    unsigned generation;
  } due[BRIX_MAX_VOICES];
  int count = 0;
  int half_bytes = 0;
  {
    Guard guard;
    if (!mixer.running) return;
    unsigned now = Now();
    if (!mixer.updated_once) {
      mixer.updated_once = true;
      mixer.last_update = now;
    }
    float dt = static_cast<float>(now - mixer.last_update) / 1000.0f;
    mixer.last_update = now;
    half_bytes = mixer.buffer_bytes / 2;
    for (int i = 0; i < mixer.voice_count; ++i) {
      Voice& voice = mixer.voices[i];
      if (!voice.buffer || !voice.id || !voice.playing || voice.busy) continue;
      if (voice.fade_rate != 0) {
        if (dt <= 0) continue;
        StepFade(voice, dt);
        if (!voice.id) continue;
      }
      if (!voice.sample) continue;
      int half = DueHalf(voice);
      if (half < 0) continue;
      voice.busy = true;
      due[count++] = {&voice, voice.sample, voice.loop, half, voice.generation};
    }
    if (count == 0) return;
    mixer.decoding = true;
  }
  for (int i = 0; i < count; ++i) Produce(*due[i].voice, due[i].sample, due[i].loop, due[i].voice->staging, half_bytes);
  for (int i = 0; i < count; ++i) {
    Guard guard;
    Voice& voice = *due[i].voice;
    voice.busy = false;
    if (voice.close_pending) {
      voice.close_pending = false;
      RetireStream(voice);
      voice.entry = nullptr;
    }
    if (voice.generation == due[i].generation && voice.id) HandOver(voice, due[i].half, voice.staging);
    if (i == count - 1) mixer.decoding = false;
  }
}

void SetActive(bool active) {
  IdleGuard guard;
  if (!mixer.running || mixer.active == active) return;
  mixer.active = active;
  for (int i = 0; i < mixer.voice_count; ++i) {
    Voice& voice = mixer.voices[i];
    if (!voice.buffer) continue;
    if (!active) {
      voice.buffer->Stop();
    } else if (voice.id && !voice.paused) {
      voice.buffer->Restore();
      voice.buffer->Play();
      Refill(voice);
    }
  }
}

// Starts the play list on a new voice taking over from the old one; the new voice's id, or 0.
int StartOver(Voice& old, BrixSample* list, float volume, bool keep_position) {
  BrixSample* old_entry = old.entry;
  long long old_read = old.read_position;
  ogg_int64_t old_pcm = old.decoder ? ov_pcm_tell(old.decoder) : 0;
  long long old_played = old.bytes_played;
  int id = Play(list, volume, old.pan, 1.0f, 0);
  Voice* fresh = Find(id);
  if (!fresh) return 0;
  if (keep_position && old_entry) {
    fresh->entry = old_entry;
    for (int i = 0; i < list->entry_count; ++i)
      if (list->entries[i] == old_entry) fresh->entry_index = i;
    if (old_entry->type == BRIX_SAMPLE_STREAM) {
      if (OpenStream(*fresh, old_entry)) ov_pcm_seek(fresh->decoder, old_pcm);
    } else {
      fresh->read_position = old_read;
    }
    fresh->bytes_played = old_played;
    fresh->half = 0;
    FillHalf(*fresh, 0);
  }
  return id;
}

void PlaySegment(int id, BrixSample* list, int segment, int transition) {
  IdleGuard guard;
  if (!mixer.running) return;
  static int last_seen = 0;
  if (id != last_seen) {
    Trace("new SAMPLE %X start seg %d trans %d !\n", id, segment, transition);
    last_seen = id;
  }
  Voice* voice = Find(id);
  if (!voice) return;
  if (!voice->sample) voice->sample = list;
  if (!list || list->type != BRIX_SAMPLE_PLAY_LIST || list->entry_count == 0) return;
  if (transition & 4) {
    mixer.segment_start = segment;
    float volume = voice->volume, pan = voice->pan;
    int fresh_id = Play(list, volume, pan, 1.0f, 0);
    mixer.segment_start = 0;
    StopVoice(*voice);
    if (Voice* fresh = Find(fresh_id)) fresh->id = id;
    return;
  }
  float seconds = 0;
  bool keep_position = false;
  if ((transition & 136) == 136) {
    seconds = 5, keep_position = true;
  } else if (transition & 32) {
    seconds = 5;
  } else if (transition & 8) {
    seconds = 1;
  }
  if (seconds > 0) {
    int fresh_id = StartOver(*voice, list, 0.001f, keep_position);
    Voice* fresh = Find(fresh_id);
    voice = Find(id);
    if (!fresh || !voice) return;
    // The caller's id now names the new voice.
    fresh->id = id;
    voice->id = fresh_id;
    FadeVoice(*fresh, 1.0f, seconds, true);
    FadeVoice(*voice, 0.0f, seconds, true);
    return;
  }
  voice->sample = list;
  voice->entry_index = 0;
}

const BrixMixer table = {
    1,          Init,      Shutdown,       SetWindow,   Trace,       SetMasterVolume, GetMasterVolume,
    LoadSample, FreeSample, Play,          SetPitch,    SetVolume,   SetPan,          SetLoopEntry,
    SetPaused,  GetPitch,  GetVolume,      GetPan,      GetLoop,     GetPaused,       GetSample,
    GetState,   PlaySegment, Stop,         Fade,        Update,      SetActive,
};

}  // namespace

const BrixMixer* OVI_BrixMixer() { return &table; }

void OVI_BrixSetServices(const EngineServices* table_of_services) { services = table_of_services; }
void OVI_BrixSetVoiceLayer(VoiceLayer* layer) { chosen_layer = layer; }
void OVI_BrixSetFeeder(bool run) { run_feeder = run; }
void OVI_BrixSetClock(unsigned (*clock)()) { clock_function = clock; }
VoiceBuffer* OVI_BrixVoiceBuffer(int id) {
  Guard guard;
  Voice* voice = Find(id);
  return voice ? voice->buffer : nullptr;
}

int OVI_BrixFeedersRunning() { return feeders_running.load(); }
int OVI_BrixFeederThreads() { return feeder_threads.load(); }

double OVI_BrixLongestLockHold(bool reset) {
  long long ns = reset ? longest_hold_ns.exchange(0) : longest_hold_ns.load();
  return static_cast<double>(ns) / 1e6;
}

double OVI_BrixLongestLockWork(bool reset) {
  if (ThreadCpuNs() < 0) return -1;
  long long ns = reset ? longest_work_ns.exchange(0) : longest_work_ns.load();
  return static_cast<double>(ns) / 1e6;
}

void OVI_BrixSetProduceObserver(void (*observer)(bool locked)) { produce_observer = observer; }

BrixSample* OVI_BrixSampleFromMemory(const char* name, const unsigned char* data, int size, int flags) {
  BrixSample* sample = NewSample(name, flags);
  bool loaded = EndsWith(sample->name, ".ogg") ? LoadOgg(sample, data, size) : LoadWav(sample, data, size);
  if (!loaded) ClearFailed(sample);
  return sample;
}

int OVI_BrixAttenuation(float master, float volume) {
  float v = master * volume;
  if (!(v > 0)) return VOICE_ATTENUATION_MIN;
  if (v >= 1) return VOICE_ATTENUATION_MAX;
  int attenuation = static_cast<int>(3321.928f * log10f(v));
  return attenuation < VOICE_ATTENUATION_MIN ? VOICE_ATTENUATION_MIN : attenuation;
}

int OVI_BrixFrequency(int rate, float pitch) {
  double hertz = static_cast<double>(rate) * pitch;
  if (!(hertz >= static_cast<double>(VOICE_FREQUENCY_MIN))) return VOICE_FREQUENCY_MIN;
  if (hertz > static_cast<double>(VOICE_FREQUENCY_MAX)) return VOICE_FREQUENCY_MAX;
  return static_cast<int>(hertz);
}

int OVI_BrixPan(float pan) {
  if (!(pan > -1)) return VOICE_PAN_LEFT;
  if (pan > 1) return VOICE_PAN_RIGHT;
  return static_cast<int>(pan * 10000);
}
