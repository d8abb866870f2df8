// Sound instances: the engine's side of each playing or pending sound, with delayed starts,
// volume slides and fade-outs, stepped by the frame.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/log.h"
#include "sound/sound_state.h"

namespace {

// OV_PlaySoundEx reports longer delays and cuts them to this.
const float MAX_DELAY_SECONDS = OV_MAX_SOUND_DELAY_SECONDS;

// OV_PlaySoundEx returns 0 for a null sound, a null name or a name starting with '!'.
bool Playable(const Sound* sound) { return sound && sound->name && sound->name[0] != '!'; }

// Ids are positive, so 0 or less finds nothing; the scan covers only the first active slots.
SoundInstance* Find(int id) {
  if (id <= 0) return nullptr;
  for (int i = 0; i < sound_state.active; ++i)
    if (sound_state.instances[i].id == id) return &sound_state.instances[i];
  return nullptr;
}

// Swaps the freed slot with the last counted one and lowers active. The pointer passed in then
// holds the moved instance, so index loops must look at the same slot again.
void Remove(SoundInstance* instance) {
  int index = static_cast<int>(instance - sound_state.instances);
  instance->id = 0;
  instance->voice = 0;
  int last = sound_state.active - 1;
  if (index < last) {
    SoundInstance moved = sound_state.instances[last];
    sound_state.instances[last] = *instance;
    *instance = moved;
  }
  if (sound_state.active > 0) --sound_state.active;
}

// A null sound (a refused start) is finished at once, and a pending one never. A started one is
// finished only after its duration less 100 ms and once the voice has stopped: a 2.5 s sound
// started at 1000 ms is checked from 3400 ms.
bool Finished(const SoundInstance& instance, int now) {
  if (!instance.sound) return true;
  if (!instance.started) return false;
  float duration_ms = instance.sound->duration * 1000.0f - 100.0f;
  if (now - instance.start_time < duration_ms) return false;
  return !sound_state.implementation->IsVoicePlaying(instance.voice);
}

// Removes finished instances (of one sound only, when given).
void Purge(const Sound* only) {
  int now = OVI_SoundNow();
  for (int i = 0; i < sound_state.active;) {
    SoundInstance& instance = sound_state.instances[i];
    if (instance.id && (!only || instance.sound == only) && Finished(instance, now))
      Remove(&instance);  // the last one moved here: look at this slot again
    else
      ++i;
  }
}

// A free slot inside active is reused first. Only when there is none are finished instances purged
// and the whole array scanned.
SoundInstance* Allocate() {
  SoundInstance* instance = nullptr;
  for (int i = 0; i < sound_state.active && !instance; ++i)
    if (!sound_state.instances[i].id) instance = &sound_state.instances[i];
  if (!instance) {
    Purge(nullptr);
    for (int i = 0; i < SOUND_INSTANCES && !instance; ++i)
      if (!sound_state.instances[i].id) instance = &sound_state.instances[i];
  }
  if (!instance) return nullptr;
  // Clears every field left by the slot's previous occupant.
  memset(instance, 0, sizeof *instance);
  instance->id = sound_state.next_instance_id++;
  // Keeps ids positive, since 0 marks a free slot and Find rejects ids of 0 or less.
  if (sound_state.next_instance_id <= 0) sound_state.next_instance_id = 1;
  int slot = static_cast<int>(instance - sound_state.instances);
  // Active grows to cover the slot: slot 7 with active 5 makes active 8.
  if (sound_state.active < slot + 1) sound_state.active = slot + 1;
  return instance;
}

// Starts an allocated instance now; 0 when it may not start yet (the same sound started less
// than 25 ms ago, or 20 of it live).
int Start(SoundInstance* instance) {
  Sound* sound = instance->sound;
  int now = OVI_SoundNow();
  instance->volume = OVI_SnapVolume(instance->volume);
  // A last_start_time of 0 means never started. A refused start leaves it unchanged.
  if (sound->last_start_time != 0 && now - sound->last_start_time <= SOUND_RESTART_INTERVAL_MS) return 0;
  // Purging moves the last instance into a freed slot, and that may be this one: found again by
  // its id (a pending instance is never purged).
  int id = instance->id;
  Purge(sound);
  instance = Find(id);
  if (!instance) return 0;
  // Counts started instances of this sound after the purge, so only live ones count against
  // SOUND_SAME_SOUND_LIMIT.
  int live = 0;
  for (int i = 0; i < sound_state.active; ++i)
    if (sound_state.instances[i].id && sound_state.instances[i].sound == sound && sound_state.instances[i].started) ++live;
  if (live >= SOUND_SAME_SOUND_LIMIT) return 0;
  sound->last_start_time = now;
  // The voice may be 0 (the null back end returns 0); the instance still counts as started.
  instance->voice =
      sound_state.implementation->PlaySound(sound, instance->volume, instance->pan, instance->pitch, instance->loop);
  instance->start_time = now;
  instance->fading = false;
  instance->started = true;
  return instance->id;
}

// The set-volume rule of instances and fades.
void ApplyVolume(SoundInstance* instance, float volume) {
  // Changes under 0.0001 are skipped. An unstarted instance only stores the volume, which Start
  // passes to the back end.
  volume = OVI_SnapVolume(volume);
  if (fabsf(volume - instance->volume) < 0.0001f) return;
  instance->volume = volume;
  if (instance->started) sound_state.implementation->SetVoiceVolume(instance->voice, volume);
}

// The fade starts from the current volume. With stop set, the update stops and removes the
// instance when the fade ends.
void BeginFade(SoundInstance* instance, float target, float seconds, bool stop) {
  instance->fading = true;
  instance->stop_after_fade = stop;
  instance->fade_start = instance->volume;
  instance->fade_target = target;
  instance->fade_time = seconds;
  instance->fade_elapsed = 0;
}

}  // namespace

float OVI_SnapVolume(float volume) {
  // Written as !(v >= 0.001) so that NaN also becomes 0. For example, 0.0005 gives 0 and 0.9995
  // gives 1.
  if (!(volume >= 0.001f)) return 0.0f;
  if (volume > 0.999f) return 1.0f;
  return volume;
}

// Ids become 0 (free); next_instance_id is kept, so old ids are not handed out again at once.
void OVI_ClearSoundInstances() {
  memset(sound_state.instances, 0, sizeof sound_state.instances);
  sound_state.active = 0;
}

int OVI_ActiveSoundInstances() { return sound_state.active; }

std::vector<std::string> OVI_SoundChannelLines() {
  std::vector<std::string> lines;
  if (sound_state.active == 0) return lines;
  // Purges first so that only live instances are listed. Names are cut to 500 characters to fit
  // the 600-byte line.
  Purge(nullptr);
  char line[600];
  snprintf(line, sizeof line, "%d / %d", sound_state.active, static_cast<int>(SOUND_INSTANCES));
  lines.push_back(line);
  for (int i = 0; i < sound_state.active; ++i) {
    const SoundInstance& instance = sound_state.instances[i];
    const char* name = instance.sound && instance.sound->name ? instance.sound->name : "";
    snprintf(line, sizeof line, "#%d - '%.500s'", instance.id, name);
    lines.push_back(line);
  }
  return lines;
}

int OV_CALL OV_PlaySoundEx(Sound* sound, float volume, float pan, float pitch, ov_bool loop, float delay) {
  if (sound_state.disabled || !Playable(sound)) return 0;
  SoundInstance* instance = Allocate();
  if (!instance) return 0;
  instance->sound = sound;
  // Volume, pan and pitch are stored raw; Start snaps the volume.
  instance->volume = volume;
  instance->pan = pan;
  instance->pitch = pitch;
  instance->loop = loop != 0;
  if (delay > 0) {
    if (delay > MAX_DELAY_SECONDS) {
      OV_Report(LOG_WARNING, "Trying to play sound '%s' with too long delay %.1fs (warning triggers at %.0fs)",
                sound->name, delay, static_cast<double>(MAX_DELAY_SECONDS));
      delay = MAX_DELAY_SECONDS;
    }
    // For example, a 0.25 s delay at 1000 ms starts after 1250 ms, in OVI_UpdateSoundInstances.
    // The id is returned at once.
    instance->start_time = OVI_SoundNow() + static_cast<int>(delay * 1000.0f);
    return instance->id;
  }
  // Kept because Start's purge may move the instance to another slot.
  int allocated = instance->id;
  int id = Start(instance);
  if (!id) {
    // Refused: purged later (found by id, since the start's purge may have moved it).
    if (SoundInstance* refused = Find(allocated)) refused->sound = nullptr;
  }
  return id;
}

int OV_CALL OV_PlaySound(Sound* sound, float volume, float pan, float pitch) {
  return OV_PlaySoundEx(sound, volume, pan, pitch, 0, 0.0f);
}

void OV_CALL OV_StopSound(int id) {
  if (sound_state.disabled) return;
  SoundInstance* instance = Find(id);
  if (!instance) return;
  // A pending instance has no voice and is only removed.
  if (instance->started) sound_state.implementation->StopVoice(instance->voice);
  Remove(instance);
}

void OV_CALL OV_SetSoundPan(int id, float pan) {
  if (sound_state.disabled) return;
  if (SoundInstance* instance = Find(id)) {
    // Stored even for a pending instance, so Start uses it.
    instance->pan = pan;
    if (instance->started) sound_state.implementation->SetVoicePan(instance->voice, pan);
  }
}

void OV_CALL OV_SetSoundInstanceVolume(int id, float volume) {
  if (sound_state.disabled) return;
  if (SoundInstance* instance = Find(id)) ApplyVolume(instance, volume);
}

void OV_CALL OV_PauseSound(int id, ov_bool paused) {
  if (sound_state.disabled) return;
  SoundInstance* instance = Find(id);
  if (instance && instance->started) sound_state.implementation->SetVoicePaused(instance->voice, paused != 0);
}

void OV_CALL OV_SetSoundLooping(int id, ov_bool loop) {
  if (sound_state.disabled) return;
  if (SoundInstance* instance = Find(id)) {
    instance->loop = loop != 0;
    if (instance->started) sound_state.implementation->SetVoiceLooping(instance->voice, loop != 0);
  }
}

void OV_CALL OV_SetSoundPitch(int id, float pitch) {
  if (sound_state.disabled) return;
  if (SoundInstance* instance = Find(id)) {
    instance->pitch = pitch;
    if (instance->started) sound_state.implementation->SetVoicePitch(instance->voice, pitch);
  }
}

ov_bool OV_CALL OV_IsSoundPlaying(int id) {
  if (sound_state.disabled) return 0;
  SoundInstance* instance = Find(id);
  if (!instance || !instance->sound) return 0;
  // Pending and looping instances count as playing without asking the back end. A finished
  // one-shot is removed below, so its id becomes unknown.
  if (!instance->started || instance->loop) return 1;
  if (sound_state.implementation->IsVoicePlaying(instance->voice)) return 1;
  Remove(instance);
  return 0;
}

Sound* OV_CALL OV_GetPlayingSound(int id) {
  if (sound_state.disabled) return nullptr;
  SoundInstance* instance = Find(id);
  if (!instance) return nullptr;
  // Read first, because OV_IsSoundPlaying may remove the instance and leave another in this slot.
  Sound* sound = instance->sound;
  return OV_IsSoundPlaying(id) ? sound : nullptr;
}

void OV_CALL OV_FadeOutSound(int id, float seconds) {
  if (sound_state.disabled) return;
  SoundInstance* instance = Find(id);
  if (!instance) return;
  // A pending instance is dropped at once instead of fading.
  if (!instance->started) {
    Remove(instance);
    return;
  }
  BeginFade(instance, 0.0f, seconds, true);
}

void OV_CALL OV_SlideSoundVolume(int id, float target, float seconds) {
  if (sound_state.disabled) return;
  // A target near 0 becomes a fade-out that stops the instance.
  if (target < 0.0001f) {
    OV_FadeOutSound(id, seconds);
    return;
  }
  SoundInstance* instance = Find(id);
  if (!instance) return;
  target = OVI_SnapVolume(target);
  // A fade that ends in a stop cannot be turned into a plain slide.
  if (fabsf(target - instance->volume) < 0.0001f || (instance->fading && instance->stop_after_fade)) return;
  if (!instance->started)
    instance->volume = target;
  else
    BeginFade(instance, target, seconds, false);
}

void OV_CALL OV_SetSoundVolume(float volume) {
  if (sound_state.disabled) return;
  volume = OVI_SnapVolume(volume);
  // Snapped first, so the back end is told only about real changes.
  if (volume == sound_state.master_volume) return;
  sound_state.master_volume = volume;
  sound_state.implementation->SetMasterVolume(volume);
}

void OVI_UpdateSoundInstances() {
  int now = OVI_SoundNow();
  // Time is measured from the music's last_update, which CreateBackEnd sets. Within the same
  // millisecond instances are skipped, but the music still steps with dt 0.
  float dt = (now - sound_state.music.last_update) / 1000.0f;
  if (dt < 0) dt = 0;
  if (dt > 0) {
    for (int i = 0; i < sound_state.active; ++i) {
      SoundInstance* instance = &sound_state.instances[i];
      if (!instance->id || !instance->sound) continue;
      if (!instance->started) {
        // Strictly after start_time.
        if (instance->start_time < now) Start(instance);  // a refused start is tried next frame
        continue;
      }
      if (!instance->fading) continue;
      instance->fade_elapsed += dt;
      if (instance->fade_elapsed >= instance->fade_time) {
        // Exactly the target, however close the last step came.
        float target = OVI_SnapVolume(instance->fade_target);
        if (target != instance->volume) {
          instance->volume = target;
          sound_state.implementation->SetVoiceVolume(instance->voice, target);
        }
        instance->fading = false;
        if (instance->stop_after_fade) {
          sound_state.implementation->StopVoice(instance->voice);
          Remove(instance);
          --i;  // the last instance moved into this slot
        }
        continue;
      }
      // Here fade_elapsed is positive and below fade_time, so the division is safe. A fade from 1
      // to 0.2 over 2 s after 0.5 s has t = 0.25, giving 0.8.
      float t = instance->fade_elapsed / instance->fade_time;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      ApplyVolume(instance, (1 - t) * instance->fade_start + t * instance->fade_target);
    }
  }
  OVI_UpdateMusic(dt);
  // Set after the music step, so both steps see the same dt.
  sound_state.music.last_update = now;
}
