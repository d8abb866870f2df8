// Slots whose subsystem is not built yet: each holds a placeholder of the slot's exact type
// (core/base/slots.h), so a program calling it gets 0, false or null and one log line. When a
// subsystem arrives, its block below moves into that subsystem's own fill function, next to the
// code that implements the slots.
#include "core/base/slots.h"
#include "core/service_table.h"

void OVI_FillPendingSlots(EngineServices* table) {
  // Fonts and text (19-23, 125-127, 132, 138-140).
  PLACEHOLDER(table, OV_GetFont);
  PLACEHOLDER(table, OV_LoadFont);
  PLACEHOLDER(table, OV_RecreateFontAtlas);
  PLACEHOLDER(table, OV_ReleaseFont);
  PLACEHOLDER(table, OV_SaveFont);
  PLACEHOLDER(table, OV_SetTextFlags);
  PLACEHOLDER(table, OV_SetTextWrapWidth);
  PLACEHOLDER(table, OV_SetTextScale);
  PLACEHOLDER(table, OV_DrawText);
  PLACEHOLDER(table, OV_GetTextSize);
  PLACEHOLDER(table, OV_GetTextWidth);
  PLACEHOLDER(table, OV_GetTextHeight);

  // Sound and music (62-84).
  PLACEHOLDER(table, OV_GetSound);
  PLACEHOLDER(table, OV_GetSoundEx);
  PLACEHOLDER(table, OV_LoadSound);
  PLACEHOLDER(table, OV_ReleaseSound);
  PLACEHOLDER(table, OV_SetSoundVolume);
  PLACEHOLDER(table, OV_PlaySound);
  PLACEHOLDER(table, OV_PlaySoundEx);
  PLACEHOLDER(table, OV_StopSound);
  PLACEHOLDER(table, OV_SetSoundPan);
  PLACEHOLDER(table, OV_SetSoundInstanceVolume);
  PLACEHOLDER(table, OV_PauseSound);
  PLACEHOLDER(table, OV_SetSoundLooping);
  PLACEHOLDER(table, OV_SetSoundPitch);
  PLACEHOLDER(table, OV_IsSoundPlaying);
  PLACEHOLDER(table, OV_GetPlayingSound);
  PLACEHOLDER(table, OV_SlideSoundVolume);
  PLACEHOLDER(table, OV_FadeOutSound);
  PLACEHOLDER(table, OV_PlayMusic);
  PLACEHOLDER(table, OV_StopMusic);
  PLACEHOLDER(table, OV_PauseMusic);
  PLACEHOLDER(table, OV_SetMusicLooping);
  PLACEHOLDER(table, OV_GetMusic);
  PLACEHOLDER(table, OV_SlideMusicVolume);

  // Bitmap frames (106): frame sequences come with the texture atlases.
  PLACEHOLDER(table, OV_SetBitmapFrame);
}
