// The one music channel: a pending music starts when the current one has faded out; slides
// change its volume over time; the back end loops it.
#include <math.h>

#include "base/log.h"
#include "sound/sound_state.h"

namespace {

// Every function here reads and writes sound_state.music through this reference, so the assignment
// in OVI_ResetMusic replaces the shared state itself.
MusicState& music = sound_state.music;

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Replaces any slide under way. OVI_UpdateMusic then moves the volume from 'from' to 'to' over
// 'seconds': 0.8 to 0.2 over 2 s gives 0.5 after 1 s.
void BeginSlide(float from, float to, float seconds) {
  music.slide_active = true;
  music.slide_start = from;
  music.slide_target = to;
  music.slide_time = seconds;
  music.slide_elapsed = 0;
}

// The current music fades to silence and stops (a target below 0 so that it reaches 0).
void FadeOutCurrent(float seconds) {
  // The stopping flag makes a second call do nothing, so a fade-out under way is not restarted
  // from its lower volume. When this slide ends, OVI_UpdateMusic stops the music and clears
  // current.
  if (music.current && !music.stopping) {
    BeginSlide(music.volume, -0.01f, seconds);
    music.stopping = true;
  }
}

}  // namespace

void OVI_ResetMusic() { music = MusicState(); }

// A pending music wins over the current one, and a current music that is fading out counts as
// none.
Sound* OV_CALL OV_GetMusic(void) {
  if (sound_state.disabled) return nullptr;
  if (music.pending) return music.pending;
  if (music.current && !music.stopping) return music.current;
  return nullptr;
}

void OV_CALL OV_SlideMusicVolume(float target, float seconds) {
  if (sound_state.disabled) return;
  if (OVI_SoundDebugChecks()) {
    if (seconds > 10) OV_Report(LOG_WARNING, "OV_SlideMusicVolume: slide_time is suspiciously high (%g)", seconds);
    if (target < 0 || target > 1)
      OV_Report(LOG_WARNING, "OV_SlideMusicVolume: target_volume parameter out of range 0..1 (%g)", target);
  }
  target = OVI_SnapVolume(Clamp01(target));
  // While music is pending, the target only replaces the volume it will start at, and 'seconds' is
  // ignored.
  if (music.pending) {
    music.pending_volume = target;
    return;
  }
  // Skips targets within 0.01 (volume 0.5, target 0.505), but never when either is 0. A slide
  // begun while stopping leaves stopping set, so its end still stops the music.
  if (fabsf(target - music.volume) < 0.01f && target > 0 && music.volume > 0) return;
  BeginSlide(music.volume, target, seconds);
}

void OV_CALL OV_StopMusic(float fade_out) {
  // Without a requested music a second stop does nothing. Clearing pending means it never starts.
  if (sound_state.disabled || !music.requested) return;
  music.requested = false;
  if (OVI_SoundDebugChecks() && fade_out > 7)
    OV_Report(LOG_WARNING, "Fade out time in OV_StopMusic suspiciously high (%g)", fade_out);
  music.pending = nullptr;
  FadeOutCurrent(fade_out);
}

void OV_CALL OV_PlayMusic(Sound* sound, float volume, float fade_in) {
  if (sound_state.disabled || !sound) return;
  if (OVI_SoundDebugChecks()) {
    if (fade_in > 10) OV_Report(LOG_WARNING, "OV_PlayMusic: Fade in time is suspiciously high (%g)", fade_in);
    if (volume < 0 || volume > 1) OV_Report(LOG_WARNING, "OV_PlayMusic: Volume parameter out of range 0..1 (%g)", volume);
  }
  volume = Clamp01(volume);
  // The same sound, already requested and pending or audible, only slides to the new volume over 1
  // s instead of restarting.
  if (music.requested && OV_GetMusic() == sound) {
    OV_SlideMusicVolume(volume, 1.0f);
    return;
  }
  if (music.current || music.pending) OV_StopMusic(1.0f);
  // A null name or a name starting with '!' returns after the stop above, so such a sound silences
  // music without playing.
  if (!sound->name || sound->name[0] == '!') return;
  // When requested was false, OV_StopMusic returned early, so this fades out a current music;
  // otherwise stopping is already set and this does nothing.
  FadeOutCurrent(1.0f);
  // Pending music starts only once current is null, in OVI_UpdateMusic.
  music.pending = sound;
  music.pending_fade_in = fade_in;
  music.pending_volume = OVI_SnapVolume(volume);
  music.paused = false;
  music.requested = true;
}

void OV_CALL OV_PauseMusic(ov_bool paused) {
  if (sound_state.disabled) return;
  // While paused, OVI_UpdateMusic returns at once, so slides and pending starts stand still too.
  music.paused = paused != 0;
  sound_state.implementation->SetMusicPaused(paused != 0);
}

void OV_CALL OV_SetMusicLooping(ov_bool) {
  if (sound_state.disabled) return;
  OV_Report(LOG_WARNING, "SetMusicLooping is deprecated: music is always looping.");
}

void OVI_UpdateMusic(float dt) {
  float before = music.volume;
  if (music.paused) return;
  if (music.slide_active) {
    music.slide_elapsed += dt;
    // A slide time of 0 or less jumps to the target. A 2 s slide from 0.8 to 0 after 0.5 s has t =
    // 0.25, giving 0.6.
    float t = music.slide_time <= 0 ? 1.0f : Clamp01(music.slide_elapsed / music.slide_time);
    // Clamping turns the fade-out's -0.01 target into exactly 0.
    music.volume = Clamp01((1 - t) * music.slide_start + t * music.slide_target);
    if (music.slide_elapsed >= music.slide_time) {
      music.slide_active = false;
      if (music.stopping) {
        if (music.current) sound_state.implementation->StopMusic();
        music.current = nullptr;
      }
    }
  }
  // Pending music starts on the same step that the faded music is cleared.
  if (!music.current && music.pending) {
    music.volume = music.pending_volume;
    // With a fade-in it starts at 0 and slides up; otherwise it starts at pending_volume.
    if (music.pending_fade_in > 0) {
      BeginSlide(0.0f, music.pending_volume, music.pending_fade_in);
      music.volume = 0;
    }
    sound_state.implementation->PlayMusic(music.pending, music.volume);
    music.current = music.pending;
    music.pending = nullptr;
    music.stopping = false;
    // PlayMusic already got the volume, so SetMusicVolume is skipped.
    return;
  }
  // The back end hears only volumes that changed during this step.
  if (music.current && music.volume != before) sound_state.implementation->SetMusicVolume(music.volume);
}
