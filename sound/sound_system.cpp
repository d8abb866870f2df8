// Choosing, starting, re-creating and stopping the sound back end; the frame's sound step.
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/threads.h"
#include "platform/ov_window.h"
#include "sound/sound_state.h"

SoundState sound_state;

namespace {

SoundImplementationNull null_sound;
SoundHost host;

bool Always() { return true; }

// In order of preference; the null sound is what remains when none starts.
const SoundBackEnd back_ends[] = {
    {"brix", OVI_CreateBrixSound, Always},
};

SoundImplementation* Current() { return sound_state.implementation ? sound_state.implementation : &null_sound; }

const SoundHost* Host() {
  host.services = &service_table;
  host.window = OVI_WindowHandle();
  return &host;
}

void InstallNull() {
  null_sound.Initialize(Host(), nullptr);
  sound_state.implementation = &null_sound;
}

bool Disabled() { return core.program && core.program->video.no_sound; }

// Every loaded sample goes back to the back end that made it before that back end stops.
void UnloadAll() {
  for (int i = 0; i < sound_state.count; ++i) {
    Sound& s = sound_state.table[i];
    if (s.name && s.sample) Current()->UnloadSound(&s);
    s.sample = nullptr;
  }
}

void ReloadAll() {
  for (int i = 0; i < sound_state.count; ++i) {
    Sound& s = sound_state.table[i];
    if (!s.name || s.name[0] == '!' || !(s.load_state & 4)) continue;
    if (!OVI_ResolveSound(&s)) OV_LogLevel(LOG_WARNING, "Unable to reload sound '%s'", s.name);
  }
}

}  // namespace

HotReloadResult OVI_HotReloadSound(Sound* sound, const char* name) {
  {
    MutexGuard lock(MUTEX_GET_SOUND);
    if (!sound->name || strcmp(sound->name, name) != 0 || sound->name[0] == '!' || !(sound->load_state & 4))
      return HOT_RELOAD_SKIPPED;
  }
  // Loaded into a record of its own: a file that does not load leaves the sound as it is.
  Sound trial = {};
  trial.name = sound->name;
  if (!OVI_ResolveSound(&trial, sound)) {
    free(trial.file);
    return HOT_RELOAD_FAILED;
  }
  // The old sample's voices stop with it; music playing it starts again with the new one.
  MusicState& music = sound_state.music;
  bool playing_music = music.current == sound && !music.stopping;
  Current()->UnloadSound(sound);
  sound->sample = trial.sample;
  sound->data_size = trial.data_size;
  sound->duration = trial.duration;
  if (trial.file) {
    free(sound->file);
    sound->file = trial.file;
  }
  if (playing_music) {
    Current()->PlayMusic(sound, music.volume);
    if (music.paused) Current()->SetMusicPaused(true);
  }
  return HOT_RELOAD_DONE;
}

namespace {

// Steps 3 to 5 of the selection: a back end from the table, initialised, or the null sound.
void CreateBackEnd() {
  OV_LogLevel(LOG_SYSTEM, "SoundImplementation Library: '%s'", core.sound_implementation);
  OVI_ClearSoundInstances();
  sound_state.music.last_update = OVI_SoundNow();  // the first step is not the time since 0
  SoundImplementation* chosen = nullptr;
  if (!core.headless) {
    for (const SoundBackEnd& row : back_ends) {
      if (!row.is_supported()) continue;
      SoundImplementation* candidate = row.create();
      if (candidate && candidate->Initialize(Host(), &core.current)) {
        chosen = candidate;
        break;
      }
    }
  }
  if (!chosen) {
    OV_LogLevel(LOG_WARNING, "No Sound Implementation available.");
    InstallNull();
    return;
  }
  sound_state.implementation = chosen;
  OV_LogLevel(LOG_SYSTEM, "SoundImplementation initialized.");
  chosen->SetMasterVolume(sound_state.master_volume);
}

// The music that was playing starts again on the new back end, paused when it was paused (the
// music update stands still while paused, so music playing then could be neither slid nor
// stopped).
void RestartMusic() {
  MusicState& music = sound_state.music;
  if (music.current && !music.stopping) {
    Current()->PlayMusic(music.current, music.volume);
    if (music.paused) Current()->SetMusicPaused(true);
  } else {
    music.current = nullptr;
  }
}

}  // namespace

const SoundBackEnd* OVI_SoundBackEnds(int* count) {
  *count = static_cast<int>(sizeof back_ends / sizeof back_ends[0]);
  return back_ends;
}

int OVI_SoundNow() { return sound_state.clock ? sound_state.clock() : OV_GetTime(); }
bool OVI_SoundDebugChecks() { return core.developer_mode; }
SoundImplementation* OVI_SoundImplementation() { return Current(); }

bool OVI_StartSound() {
  sound_state.disabled = Disabled();
  sound_state.implementation = &null_sound;
  if (sound_state.disabled) {
    OV_LogLevel(LOG_SYSTEM, "Sounds disabled. Null Sound Implementation in use.");
    InstallNull();
    return true;
  }
  CreateBackEnd();
  return true;
}

void OVI_ReinitializeSound() {
  sound_state.disabled = Disabled();
  UnloadAll();
  Current()->Shutdown();
  if (sound_state.disabled) {
    OV_LogLevel(LOG_SYSTEM, "Sounds disabled. Null Sound Implementation in use.");
    OVI_ClearSoundInstances();
    InstallNull();
  } else {
    CreateBackEnd();
  }
  ReloadAll();
  RestartMusic();
}

void OVI_StopSound() {
  OV_Log("Releasing Sound Implementation.");
  Current()->Shutdown();
  InstallNull();
}

void OVI_UpdateSound(float) {
  if (sound_state.disabled) return;
  OVI_UpdateSoundInstances();
}

bool OVI_UseSoundImplementation(SoundImplementation* implementation) {
  UnloadAll();
  Current()->Shutdown();
  OVI_ClearSoundInstances();
  sound_state.music.last_update = OVI_SoundNow();
  if (!implementation || !implementation->Initialize(Host(), &core.current)) {
    InstallNull();
    return implementation == nullptr;
  }
  sound_state.implementation = implementation;
  implementation->SetMasterVolume(sound_state.master_volume);
  ReloadAll();
  return true;
}

void OVI_SetSoundClock(int (*clock)()) { sound_state.clock = clock; }

void OVI_ResetSounds() {
  UnloadAll();
  Current()->Shutdown();
  for (Sound& s : sound_state.table) {
    free(s.name);
    free(s.file);
  }
  int (*clock)() = sound_state.clock;
  sound_state = SoundState();
  sound_state.clock = clock;
  InstallNull();
}
