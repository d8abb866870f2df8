// The engine's sound API: 512 named, reference-counted sound records; 256 instances of playing
// or pending sounds with their fades and delayed starts; the one music channel; the master
// volume; and the choice of the back end (the software mixer, or the null sound when there is no
// device, sound is disabled or the run is headless). Every operation runs on the main thread; the
// back end may run a thread of its own.
#pragma once

#include <string>
#include <vector>

#include "base/asset_watch.h"
#include "orvel/orvel.h"

class SoundImplementation;

enum {
  SOUND_SLOTS = OV_MAX_SOUNDS,
  SOUND_REFERENCE_CAP = OV_MAX_REFERENCE_COUNT,
  SOUND_INSTANCES = OV_MAX_SOUND_INSTANCES,
  SOUND_KIND = 2,
  SOUND_SAME_SOUND_LIMIT = OV_MAX_SAME_SOUND_INSTANCES,    // live instances of one sound
  SOUND_RESTART_INTERVAL_MS = 24, // a sound starts again only after this long
};

// Fills the sound and music slots of the service table (62-84).
void OVI_FillSoundSlots(EngineServices* table);

Sound* OV_CALL OV_GetSound(const char* name);
Sound* OV_CALL OV_GetSoundEx(const char* name, int flags);
Sound* OV_CALL OV_LoadSound(const char* name);
void OV_CALL OV_ReleaseSound(Sound* sound);
void OV_CALL OV_SetSoundVolume(float volume);
int OV_CALL OV_PlaySound(Sound* sound, float volume, float pan, float pitch);
int OV_CALL OV_PlaySoundEx(Sound* sound, float volume, float pan, float pitch, ov_bool loop, float delay);
void OV_CALL OV_StopSound(int id);
void OV_CALL OV_SetSoundPan(int id, float pan);
void OV_CALL OV_SetSoundInstanceVolume(int id, float volume);
void OV_CALL OV_PauseSound(int id, ov_bool paused);
void OV_CALL OV_SetSoundLooping(int id, ov_bool loop);
void OV_CALL OV_SetSoundPitch(int id, float pitch);
ov_bool OV_CALL OV_IsSoundPlaying(int id);
Sound* OV_CALL OV_GetPlayingSound(int id);
void OV_CALL OV_SlideSoundVolume(int id, float target, float seconds);
void OV_CALL OV_FadeOutSound(int id, float seconds);
void OV_CALL OV_PlayMusic(Sound* music, float volume, float fade_in);
void OV_CALL OV_StopMusic(float fade_out);
void OV_CALL OV_PauseMusic(ov_bool paused);
void OV_CALL OV_SetMusicLooping(ov_bool loop);
Sound* OV_CALL OV_GetMusic(void);
void OV_CALL OV_SlideMusicVolume(float target, float seconds);

// Core initialisation: the back end, or the null sound when sound is disabled, the run is
// headless or no back end starts.
bool OVI_StartSound();
// After a video re-initialisation: the back end is shut down and made again with the new
// parameters, and the loaded sounds are loaded into it again.
void OVI_ReinitializeSound();
// Shutdown: the back end stops and the null sound takes its place.
void OVI_StopSound();
// The frame: pending starts, fades and the music (seconds is not used: the sound keeps its own
// millisecond clock, so a stalled frame changes nothing but the next step's length).
void OVI_UpdateSound(float seconds);

// The back end in use (never null: the null sound before start-up and after shutdown).
SoundImplementation* OVI_SoundImplementation();
// Tests: the back end to use from now on, initialised; null puts back the null sound.
bool OVI_UseSoundImplementation(SoundImplementation* implementation);
// Tests: the millisecond clock of the sound API (null: the engine's time).
void OVI_SetSoundClock(int (*clock)());
// Back to empty tables and the null sound (engine state reset).
void OVI_ResetSounds();
// Loads a sound again after its file changed (hot reload): into a record of its own first, then
// in place of the old sample (whose voices stop; music playing it starts again). A file that does
// not load leaves the sound as it was.
HotReloadResult OVI_HotReloadSound(Sound* sound, const char* name);

// The sound records below the high-water count; memory statistics and the resource listing.
int OVI_SoundSlotsUsed();
Sound* OVI_SoundSlot(int index);
int OVI_ActiveSoundInstances();
// The sound-channel overlay's lines, finished instances purged first: "%d / %d" (active count,
// 256), then "#%d - '%s'" (id and sound name) for each active instance; none when no instance is
// active.
std::vector<std::string> OVI_SoundChannelLines();
// Bytes of sample data held, counting sounds of at most 4 MB (larger ones are taken as music).
double OVI_SoundMemory();
// The "Sound #%.3d ..." lines of the resource listing; returns the bytes counted.
double OVI_ListSounds();
