// The sound and music slots of the service table (62-84).
#include "sound/sounds.h"

// Copies the address of each public sound and music function into its field of the given table.
// Running it again changes nothing, and fields not named here keep what they held.
void OVI_FillSoundSlots(EngineServices* table) {
  table->OV_GetSound = OV_GetSound;
  table->OV_GetSoundEx = OV_GetSoundEx;
  table->OV_LoadSound = OV_LoadSound;
  table->OV_ReleaseSound = OV_ReleaseSound;
  table->OV_SetSoundVolume = OV_SetSoundVolume;
  table->OV_PlaySound = OV_PlaySound;
  table->OV_PlaySoundEx = OV_PlaySoundEx;
  table->OV_StopSound = OV_StopSound;
  table->OV_SetSoundPan = OV_SetSoundPan;
  table->OV_SetSoundInstanceVolume = OV_SetSoundInstanceVolume;
  table->OV_PauseSound = OV_PauseSound;
  table->OV_SetSoundLooping = OV_SetSoundLooping;
  table->OV_SetSoundPitch = OV_SetSoundPitch;
  table->OV_IsSoundPlaying = OV_IsSoundPlaying;
  table->OV_GetPlayingSound = OV_GetPlayingSound;
  table->OV_SlideSoundVolume = OV_SlideSoundVolume;
  table->OV_FadeOutSound = OV_FadeOutSound;
  table->OV_PlayMusic = OV_PlayMusic;
  table->OV_StopMusic = OV_StopMusic;
  table->OV_PauseMusic = OV_PauseMusic;
  table->OV_SetMusicLooping = OV_SetMusicLooping;
  table->OV_GetMusic = OV_GetMusic;
  table->OV_SlideMusicVolume = OV_SlideMusicVolume;
}
