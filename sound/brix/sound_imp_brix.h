// SoundImpBRIX: the sound back end over the BRIX mixer (sound/brix/mixer.h). Sounds are samples
// of the mixer; music is one looping voice.
#pragma once

#include "sound/brix/mixer.h"
#include "sound/sound_implementation.h"

// Engine sound back end whose sample and voice operations forward to one BRIX mixer; voice numbers
// are the mixer's own.
class SoundImpBRIX : public SoundImplementation {
 public:
  const char* GetName() override { return "Tarnwick Brix Mixer"; }
  bool Initialize(const SoundHost* host, const VideoParameters* video) override;
  bool OnWindowChanged(const SoundHost* host) override;
  void Shutdown() override;
  bool LoadSound(Sound* sound, const char* path) override;
  void UnloadSound(Sound* sound) override;
  void SetMasterVolume(float volume) override;
  int PlaySoundOnce(Sound* sound, float volume, float pan, float pitch) override;
  int PlaySound(Sound* sound, float volume, float pan, float pitch, bool loop) override;
  void StopVoice(int voice) override;
  void SetVoicePan(int voice, float pan) override;
  void SetVoiceVolume(int voice, float volume) override;
  void SetVoicePaused(int voice, bool paused) override;
  void SetVoiceLooping(int voice, bool loop) override;
  void SetVoicePitch(int voice, float pitch) override;
  bool IsVoicePlaying(int voice) override;
  void PlayMusic(Sound* music, float volume) override;
  void StopMusic() override;
  void SetMusicPaused(bool paused) override;
  void SetMusicVolume(float volume) override;
  // Empty overrides of the interface's spare slots.
  void Spare29() override {}
  void Spare30() override {}
  void Spare31() override {}

  // The voice PlayMusic started, or 0 when there is none.
  int MusicVoice() const { return music_voice_; }

 private:
  BrixSample* LoadPlayList(const char* path);
  // Set from OVI_BrixMixer when the object is built; the mixer is not owned here.
  const BrixMixer* mixer_ = OVI_BrixMixer();
  // Set by PlayMusic, and reset to 0 by Initialize, StopMusic and Shutdown.
  int music_voice_ = 0;
};
