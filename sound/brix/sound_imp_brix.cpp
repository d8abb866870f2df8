/*
 * Maps the engine's sound interface onto the BRIX mixer obtained from OVI_BrixMixer. Initialize
 * must run first: it keeps the host, whose services the loaders and log calls use, and opens the
 * mixer at 44100 Hz with 64 voices. Loading turns a path into a BrixSample held in Sound::sample:
 * a play list for .mpl, otherwise a mixer load. Playback calls pass that sample and the mixer's
 * voice numbers straight through. music_voice_ keeps the voice PlayMusic started so the music
 * calls can reach it.
 */
#include "sound/brix/sound_imp_brix.h"

#include <stdlib.h>
#include <string.h>

namespace {

// LOG_SYSTEM_LEVEL is the level given to OV_LogLevel for lifecycle messages.
enum { OUTPUT_RATE = 44100, VOICES = 64, LOG_SYSTEM_LEVEL = 3 };

bool EndsWith(const char* text, const char* ending) {
  size_t n = strlen(text), e = strlen(ending);
  // n >= e keeps text + n - e inside the string. The match is case-sensitive, so ".MP3" does not
  // match ".mp3".
  return n >= e && strcmp(text + n - e, ending) == 0;
}

}  // namespace

SoundImplementation* OVI_CreateBrixSound() {
  // A function-local static: one back end for the process, built on the first call.
  static SoundImpBRIX brix;
  return &brix;
}

bool SoundImpBRIX::Initialize(const SoundHost* host, const VideoParameters*) {
  music_voice_ = 0;
  host_ = host;
  OVI_BrixSetServices(host->services);
  // host is kept for the file and log calls made later, so it must outlive the back end. The
  // result is the mixer's init result.
  return mixer_->init(OUTPUT_RATE, VOICES, host->window, 0);
}

bool SoundImpBRIX::OnWindowChanged(const SoundHost* host) {
  // Logs through the host kept by Initialize, not the one passed in.
  host_->services->OV_LogLevel(LOG_SYSTEM_LEVEL, "SoundImplementation BRIX acknowledging window change.");
  mixer_->set_window(host->window);
  return true;
}

void SoundImpBRIX::Shutdown() {
  // host_ is still null if Initialize never ran, so the log is skipped.
  if (host_) host_->services->OV_LogLevel(LOG_SYSTEM_LEVEL, "SoundImplementation BRIX Shutdown.");
  mixer_->shutdown();
  music_voice_ = 0;
}

// A play list: one sample path a line (a byte-order mark at the start and blanks at the end of a
// line are not part of it); empty lines and lines starting with a space or a tab are skipped. The
// entries stream; the first entry that loads sets the format (channels, bits and rate, since the
// voice plays every entry at one frequency), and a later entry of another format is left out.
BrixSample* SoundImpBRIX::LoadPlayList(const char* path) {
  const EngineServices* ov = host_->services;
  // The container is made first, so a list whose file cannot be opened is still returned;
  // LoadSound then refuses it for having no entries.
  BrixSample* list = mixer_->load_sample(path, BRIX_LOAD_CONTAINER);
  // A nonzero channel count means LoadSound judges the list by its entry count rather than by
  // channels.
  list->channels = 2;
  FileHandle* file = ov->OV_OpenFile(path, "rb");
  if (!file) return list;
  // A negative size reads as an empty file.
  int size = file->size > 0 ? file->size : 0;
  char* text = static_cast<char*>(malloc(size + 1));
  int read = ov->OV_ReadFile(text, size, file);
  ov->OV_CloseFile(file);
  if (read < 0) read = 0;
  // Terminates after what was actually read, which can be less than size.
  text[read] = 0;
  int start = read >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  char line[512];
  int length = 0;
  // The loop runs to i == read with a made-up '\n', so a last line without a newline still ends.
  for (int i = start; i <= read; ++i) {
    char c = i < read ? text[i] : '\n';
    // CR, LF and NUL each end a line. A CRLF therefore also yields an empty line, which is
    // skipped.
    if (c != '\r' && c != '\n' && c != 0) {
      // Longer lines are cut at 511 characters, leaving room for the terminator.
      if (length < 511) line[length++] = c;
      continue;
    }
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
    line[length] = 0;
    bool skipped = length == 0 || line[0] == ' ' || line[0] == '\t';
    length = 0;
    if (skipped) continue;
    BrixSample* entry = mixer_->load_sample(line, BRIX_LOAD_STREAM);
    // A channel count of 0 means the entry did not load.
    if (!entry->channels) {
      ov->OV_LogLevel(OV_LOG_WARNING, "Play list '%s': '%s' did not load and is left out.", path, line);
      mixer_->free_sample(entry);
      continue;
    }
    // Entries past BRIX_MAX_PLAY_LIST are loaded and then freed, without a message.
    if (list->entry_count >= BRIX_MAX_PLAY_LIST) {
      mixer_->free_sample(entry);
      continue;
    }
    if (list->entry_count == 0) {
      list->channels = entry->channels;
      list->bits = entry->bits;
      list->rate = entry->rate;
    } else if (entry->channels != list->channels || entry->bits != list->bits || entry->rate != list->rate) {
      ov->OV_Log("Sample format of '%s' differs from the first play list sample.\n", line);
      mixer_->free_sample(entry);
      continue;
    }
    // The entry stays loaded and is held by the list.
    list->entries[list->entry_count++] = entry;
  }
  free(text);
  return list;
}

bool SoundImpBRIX::LoadSound(Sound* sound, const char* path) {
  const EngineServices* ov = host_->services;
  // Drops any sample this Sound already holds, so loading again into it does not keep the old one.
  UnloadSound(sound);
  // An .mp3 path succeeds once the file opens, and leaves sound->sample null, so PlaySound returns
  // 0 for it.
  if (EndsWith(path, ".mp3")) {
    FileHandle* file = ov->OV_OpenFile(path, "rb");
    if (!file) return false;
    ov->OV_CloseFile(file);
    ov->OV_Report(1, "SoundImplementation BRIX pretending it can load mp3.");
    return true;
  }
  BrixSample* sample = EndsWith(path, ".mpl") ? LoadPlayList(path) : mixer_->load_sample(path, 0);
  if (!sample->channels || (sample->type == BRIX_SAMPLE_PLAY_LIST && sample->entry_count == 0)) {
    // A failed load keeps nothing: the engine tries the next file name.
    mixer_->free_sample(sample);
    return false;
  }
  // Size for the duration: a PCM sample's data bytes, a stream's decoded bytes, and 0 for a play
  // list, whose duration is then 0.
  long long bytes = sample->type == BRIX_SAMPLE_PCM      ? sample->data_bytes
                    : sample->type == BRIX_SAMPLE_STREAM ? sample->decoded_bytes
                                                         : 0;
  sound->sample = sample;
  sound->data_size = static_cast<int>(bytes);
  // Seconds = bytes / bytes per sample / rate / channels: 176400 bytes of 16-bit stereo at 44100
  // Hz give 176400 / 2 / 44100 / 2 = 1.0.
  sound->duration = sample->bits && sample->rate && sample->channels
                        ? static_cast<float>(static_cast<double>(bytes) / (sample->bits / 8) / sample->rate / sample->channels)
                        : 0.0f;
  return true;
}

void SoundImpBRIX::UnloadSound(Sound* sound) {
  // Does nothing for an empty Sound; LoadSound relies on this for its first load.
  if (!sound->sample) return;
  mixer_->free_sample(static_cast<BrixSample*>(sound->sample));
  sound->sample = nullptr;
}

void SoundImpBRIX::SetMasterVolume(float volume) { mixer_->set_master_volume(volume); }

int SoundImpBRIX::PlaySoundOnce(Sound* sound, float volume, float pan, float pitch) {
  return PlaySound(sound, volume, pan, pitch, false);
}

int SoundImpBRIX::PlaySound(Sound* sound, float volume, float pan, float pitch, bool loop) {
  // 0 serves as "no voice", the same value music_voice_ holds when there is no music.
  if (!sound || !sound->sample) return 0;
  return mixer_->play(static_cast<BrixSample*>(sound->sample), volume, pan, pitch, loop ? BRIX_PLAY_LOOP : 0);
}

void SoundImpBRIX::StopVoice(int voice) { mixer_->stop(voice); }
void SoundImpBRIX::SetVoicePan(int voice, float pan) { mixer_->set_pan(voice, pan); }
void SoundImpBRIX::SetVoiceVolume(int voice, float volume) { mixer_->set_volume(voice, volume); }
void SoundImpBRIX::SetVoicePaused(int voice, bool paused) { mixer_->set_paused(voice, paused); }
void SoundImpBRIX::SetVoiceLooping(int voice, bool loop) { mixer_->set_loop(voice, loop); }
void SoundImpBRIX::SetVoicePitch(int voice, float pitch) { mixer_->set_pitch(voice, pitch); }
// Any mixer state above 0 counts as playing.
bool SoundImpBRIX::IsVoicePlaying(int voice) { return mixer_->get_state(voice) > 0; }

// Started looping: a music shorter than half a buffer would otherwise have its first fill end in
// silence before the loop is switched on.
void SoundImpBRIX::PlayMusic(Sound* music, float volume) { music_voice_ = PlaySound(music, volume, 0.0f, 1.0f, true); }

void SoundImpBRIX::StopMusic() {
  StopVoice(music_voice_);
  // Cleared so that a later SetMusicPaused does nothing.
  music_voice_ = 0;
}

void SoundImpBRIX::SetMusicPaused(bool paused) {
  if (music_voice_) SetVoicePaused(music_voice_, paused);
}

void SoundImpBRIX::SetMusicVolume(float volume) { SetVoiceVolume(music_voice_, volume); }
