/* The sample's sound: a click effect panned to where the pointer is, and music that fades in
   and loops until the program ends. The files are made at build time (make_sounds.py). */
#include "sound.h"

static const EngineServices* ov;
static Sound* click;
static Sound* music;

void HelloSoundInit(const EngineServices* services) {
  ov = services;
  click = ov->OV_LoadSound("sfx/click");
  music = ov->OV_LoadSound("music/loop");
  ov->OV_PlayMusic(music, 0.6f, 2.0f);
  ov->OV_Log("hello: sound %s, music %s", click && click->sample ? "loaded" : "missing",
             music && music->sample ? "loaded" : "missing");
}

void HelloSoundClick(float x, float width) {
  float pan = width > 0.0f ? 2.0f * x / width - 1.0f : 0.0f;
  if (click) ov->OV_PlaySound(click, 0.8f, pan, 1.0f);
}

void HelloSoundShutdown(void) {
  ov->OV_StopMusic(0.0f);
  ov->OV_ReleaseSound(click);
  ov->OV_ReleaseSound(music);
}
