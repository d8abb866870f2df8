// The sound API's private state, shared by the files of sound/ and nothing else.
#pragma once

#include "orvel/orvel.h"
#include "sound/sound_implementation.h"
#include "sound/sounds.h"

struct SoundInstance {
  int id;  // 0 = free
  int voice;
  Sound* sound;    // null: to be purged
  int start_time;  // engine ms; for a pending instance the time it starts
  bool started;
  float volume, pan, pitch;
  bool fading, stop_after_fade;
  float fade_start, fade_target, fade_time, fade_elapsed;
  bool loop;
};

struct MusicState {
  Sound* pending;
  float pending_fade_in;
  float pending_volume;
  Sound* current;
  bool slide_active;
  float slide_target, slide_start, slide_time, slide_elapsed;
  float volume;
  bool stopping;
  bool paused;
  bool requested;
  int last_update;  // ms
};

struct SoundState {
  SoundImplementation* implementation;
  bool disabled;  // the program's no-sound byte: every operation but 62-65 does nothing
  float master_volume = 1.0f;
  Sound table[SOUND_SLOTS];
  int count;
  SoundInstance instances[SOUND_INSTANCES];
  int active;
  int next_instance_id = 1;
  MusicState music;
  int (*clock)();
};

extern SoundState sound_state;

int OVI_SoundNow();
bool OVI_SoundDebugChecks();
// Volumes below 0.001 become 0 and above 0.999 become 1.
float OVI_SnapVolume(float volume);
// Loads the record's file through the back end (".wav", ".ogg", ".mp3" after a name without an
// extension); false when none loads.
// watched: the record whose files these are (a hot reload loads into a trial record first).
bool OVI_ResolveSound(Sound* sound, Sound* watched = nullptr);
void OVI_ClearSoundInstances();
void OVI_UpdateSoundInstances();
void OVI_UpdateMusic(float dt);
void OVI_ResetMusic();
