// The seam between the engine's sound API and an audio back end. A back end includes this header,
// the operating-system layer and the public interface, never the core's state: what it needs of
// the engine is in SoundHost. The virtual operations keep their order (slot 0 is the destructor);
// a voice is a positive handle chosen by the back end, 0 meaning none.
#pragma once

#include "orvel/orvel.h"

// What a sound back end is given of the engine; valid from Initialize until Shutdown.
struct SoundHost {
  // Logging, reporting (OV_Report) and the file operations the back end reads samples with.
  const EngineServices* services;
  // The main window (an HWND on Windows; null when there is none).
  void* window;
};

// Every deprecated slot answers this.
enum { SOUND_DEPRECATED_RESULT = 555 };

class SoundImplementation {
 public:
  virtual ~SoundImplementation() {}
  virtual const char* GetName() = 0;
  virtual bool Initialize(const SoundHost* host, const VideoParameters* video) = 0;
  virtual bool OnWindowChanged(const SoundHost*) { return true; }
  virtual void Shutdown() = 0;
  virtual bool LoadSound(Sound* sound, const char* path) = 0;
  virtual void UnloadSound(Sound* sound) = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual int PlaySoundOnce(Sound* sound, float volume, float pan, float pitch) = 0;
  virtual int PlaySound(Sound* sound, float volume, float pan, float pitch, bool loop) {
    int voice = PlaySoundOnce(sound, volume, pan, pitch);
    if (loop) SetVoiceLooping(voice, true);
    return voice;
  }
  virtual void StopVoice(int voice) = 0;
  virtual void SetVoicePan(int voice, float pan) = 0;
  virtual void SetVoiceVolume(int voice, float volume) = 0;
  virtual void SetVoicePaused(int voice, bool paused) = 0;
  virtual void SetVoiceLooping(int voice, bool loop) = 0;
  virtual void SetVoicePitch(int voice, float pitch) = 0;
  virtual bool IsVoicePlaying(int voice) = 0;
  virtual int Deprecated17(int, int, int) { return Deprecated(); }
  virtual void PlayMusic(Sound* music, float volume) = 0;
  virtual void StopMusic() = 0;
  virtual int Deprecated20(int) { return SOUND_DEPRECATED_RESULT; }
  virtual int Deprecated21() { return Deprecated(); }
  virtual int Deprecated22() { return Deprecated(); }
  virtual int Deprecated23() { return Deprecated(); }
  virtual int Deprecated24() { return Deprecated(); }
  virtual int Deprecated25() { return Deprecated(); }
  virtual int Deprecated26() { return Deprecated(); }
  virtual void SetMusicPaused(bool paused) = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual void Spare29() = 0;
  virtual void Spare30() = 0;
  virtual void Spare31() = 0;

 protected:
  // The host of the running back end (null before Initialize); the deprecated slots report
  // through it.
  const SoundHost* host_ = nullptr;

 private:
  int Deprecated() {
    if (host_ && host_->services && host_->services->OV_Report)
      host_->services->OV_Report(1, "Calling deprecated Sound Imp method!");
    return SOUND_DEPRECATED_RESULT;
  }
};

// Accepts everything and plays nothing: no device, sound disabled, or a headless run.
class SoundImplementationNull : public SoundImplementation {
 public:
  const char* GetName() override { return "SoundImp Null"; }
  bool Initialize(const SoundHost* host, const VideoParameters*) override {
    host_ = host;
    return true;
  }
  void Shutdown() override {}
  bool LoadSound(Sound*, const char*) override { return true; }
  void UnloadSound(Sound*) override {}
  void SetMasterVolume(float) override {}
  int PlaySoundOnce(Sound*, float, float, float) override { return 0; }
  void StopVoice(int) override {}
  void SetVoicePan(int, float) override {}
  void SetVoiceVolume(int, float) override {}
  void SetVoicePaused(int, bool) override {}
  void SetVoiceLooping(int, bool) override {}
  void SetVoicePitch(int, float) override {}
  bool IsVoicePlaying(int) override { return false; }
  void PlayMusic(Sound*, float) override {}
  void StopMusic() override {}
  void SetMusicPaused(bool) override {}
  void SetMusicVolume(float) override {}
  void Spare29() override {}
  void Spare30() override {}
  void Spare31() override {}
};

// The back ends, as rows of a table (sound/sound_back_ends.cpp): the first supported row that
// initialises is used, the null implementation otherwise.
struct SoundBackEnd {
  const char* name;
  SoundImplementation* (*create)();  // the back end's one object, made on the first call
  bool (*is_supported)();
};
const SoundBackEnd* OVI_SoundBackEnds(int* count);

// The software mixer's row (sound/brix), declared here so that the table names it without
// including the back end.
SoundImplementation* OVI_CreateBrixSound();
