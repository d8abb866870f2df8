/* Starfall's media: sprites (PNG, one JPEG backdrop, the explosion as a .bms sequence made by
   orvel-bms), two fonts made by orvel-fontgen, two shaders of its own in the engine's shading
   language, the sound effects with pan and pitch, the music (streamed Ogg files, an .mpl play
   list, fades), and the post-effect pass through a render target. Everything is read from
   assets.pak and shaders.pak, made at build time. */
#include <stddef.h>
#include <stdio.h>

#include "showcase.h"

Media media;

static Sound* effects[EFFECT_COUNT];
static Sound* title_music;
static Sound* game_music; /* a play list: its tracks follow each other and loop */
static int playing_music = MUSIC_NONE;
static float music_volume = 0.6f, effects_volume = 0.8f;

static Shader* dissolve;
static int dissolve_amount = -1;
static Shader* banner;
static int banner_glow = -1;

static Bitmap* field; /* the render target the play field is drawn into */
static int field_width, field_height;

/* A sprite by name without extension (.png, .jpg, .bms are tried). A missing file still gives a
   record that draws nothing, so the game says which one is missing. */
static Bitmap* LoadSprite(const char* name, const char* extension) {
  char path[128];
  FileHandle* probe;
  snprintf(path, sizeof path, "%s%s", name, extension);
  probe = ov->OV_OpenFile(path, "rb");
  if (probe) ov->OV_CloseFile(probe);
  else ov->OV_LogLevel(OV_LOG_WARNING, "showcase: the sprite '%s' is missing", path);
  return ov->OV_LoadBitmap(name, OV_CACHE_TEXTURE);
}

void Media_Load(void) {
  media.ship = LoadSprite("assets/sprites/ship", ".png");
  media.saucer = LoadSprite("assets/sprites/saucer", ".png");
  media.dart = LoadSprite("assets/sprites/dart", ".png");
  media.shot = LoadSprite("assets/sprites/shot", ".png");
  media.nebula = LoadSprite("assets/sprites/nebula", ".jpg");
  media.boom = LoadSprite("assets/anim/boom", ".bms");
  media.title_font = ov->OV_LoadFont("assets/fonts/title.mft");
  media.hud_font = ov->OV_LoadFont("assets/fonts/hud.mft");
  ov->OV_Log("showcase: fonts %s", media.title_font && media.hud_font ? "loaded" : "missing");

  effects[EFFECT_SHOT] = ov->OV_LoadSound("assets/sfx/shot");
  effects[EFFECT_BOOM] = ov->OV_LoadSound("assets/sfx/boom");
  effects[EFFECT_START] = ov->OV_LoadSound("assets/sfx/start");
  title_music = ov->OV_LoadSound("assets/music/title");
  game_music = ov->OV_LoadSound("assets/music/game.mpl");

  /* Shaders stay loaded for the whole run; a constant's index is looked up once. */
  dissolve = ov->shaders->GetShader("shaders/dissolve.xml");
  dissolve_amount = dissolve ? ov->shaders->GetPixelConstantIndex(dissolve, "amount") : -1;
  banner = ov->shaders->GetShader("shaders/banner.xml");
  banner_glow = banner ? ov->shaders->GetPixelConstantIndex(banner, "glow") : -1;
  ov->OV_Log("showcase: shaders dissolve %s, banner %s", dissolve_amount >= 0 ? "ready" : "missing",
             banner_glow >= 0 ? "ready" : "missing");
}

void Media_Release(void) {
  int i;
  Bitmap** bitmaps[] = {&media.ship, &media.saucer, &media.dart, &media.shot, &media.nebula, &media.boom, &field};
  ov->OV_StopMusic(0.0f);
  for (i = 0; i < EFFECT_COUNT; ++i) ov->OV_ReleaseSound(effects[i]);
  ov->OV_ReleaseSound(title_music);
  ov->OV_ReleaseSound(game_music);
  for (i = 0; i < (int)(sizeof bitmaps / sizeof bitmaps[0]); ++i) {
    if (*bitmaps[i]) ov->OV_ReleaseBitmap(*bitmaps[i]);
    *bitmaps[i] = NULL;
  }
  if (media.title_font) ov->OV_ReleaseFont(media.title_font);
  if (media.hud_font) ov->OV_ReleaseFont(media.hud_font);
  media.title_font = media.hud_font = NULL;
}

void Media_PlayEffect(int effect, float x, float width, float pitch) {
  float pan = width > 0.0f ? 2.0f * x / width - 1.0f : 0.0f;
  if (effect < 0 || effect >= EFFECT_COUNT || !effects[effect]) return;
  ov->OV_PlaySound(effects[effect], effects_volume, pan * 0.8f, pitch);
}

void Media_SetVolumes(float music, float effect_level) {
  music_volume = music;
  effects_volume = effect_level;
  ov->OV_SetSoundVolume(1.0f);
  if (playing_music != MUSIC_NONE) ov->OV_SlideMusicVolume(music_volume, 0.3f);
}

void Media_PlayMusic(int which) {
  Sound* music = which == MUSIC_TITLE ? title_music : game_music;
  if (which == playing_music) return;
  playing_music = which;
  /* The music playing fades out over a second first; the new one fades in. */
  ov->OV_PlayMusic(music, music_volume, which == MUSIC_TITLE ? 1.0f : 2.0f);
  ov->OV_Log("showcase: music '%s'", which == MUSIC_TITLE ? "title" : "game play list");
}

void Media_StopMusic(float fade_seconds) {
  playing_music = MUSIC_NONE;
  ov->OV_StopMusic(fade_seconds);
}

void Media_DuckMusic(int ducked) {
  if (playing_music != MUSIC_NONE) ov->OV_SlideMusicVolume(ducked ? music_volume * 0.25f : music_volume, 0.4f);
}

void Media_DrawDissolving(Bitmap* bitmap, float x, float y, float amount) {
  float angle = 0.0f, scale = 1.0f;
  float constant[4];
  constant[0] = amount;
  constant[1] = constant[2] = constant[3] = 0.0f;
  if (dissolve_amount >= 0) {
    ov->shaders->SetShader(dissolve);
    ov->shaders->SetPixelConstant(dissolve, dissolve_amount, 1, constant);
  } else {
    /* Without the shader the sprite fades instead. */
    float alpha = 1.0f - amount;
    ov->OV_SetAlpha(&alpha);
  }
  ov->OV_DrawBitmapTransformed(bitmap, &x, &y, &angle, &scale);
  if (dissolve_amount >= 0) ov->shaders->SetShader(NULL);
  else {
    float one = 1.0f;
    ov->OV_SetAlpha(&one);
  }
}

void Media_DrawBanner(float x, float y, float width, float height, float red, float green, float blue) {
  float glow[4], white = 1.0f;
  glow[0] = red;
  glow[1] = green;
  glow[2] = blue;
  glow[3] = 1.0f;
  if (banner_glow >= 0) {
    /* The shader takes its colour from the constant alone: the vertex colour stays white, so a
       shader that did not compile (the engine's default shader draws instead) shows as white. */
    ov->shaders->SetShader(banner);
    ov->shaders->SetPixelConstant(banner, banner_glow, 1, glow);
    ov->OV_SetColor(&white, &white, &white);
  } else {
    ov->OV_SetColor(&red, &green, &blue);
  }
  ov->OV_DrawRectangle(&x, &y, &width, &height);
  if (banner_glow >= 0) ov->shaders->SetShader(NULL);
}

void Media_BeginField(float width, float height) {
  int w = (int)width, h = (int)height;
  if (!field || w != field_width || h != field_height) {
    /* The same name gives the same bitmap back, resized (one more reference, so drop the old). */
    Bitmap* target = ov->OV_CreateBitmap("starfall_field", w, h, OV_BITMAP_RENDER_TARGET);
    if (field) ov->OV_ReleaseBitmap(field);
    field = target;
    field_width = w;
    field_height = h;
  }
  if (field) ov->OV_PushRenderTarget(field);
}

void Media_EndField(float width, float height, float shake) {
  float x = shake, y = -shake * 0.5f, one = 1.0f, glow = 0.22f;
  float cx = width * 0.5f + shake, cy = height * 0.5f, angle = 0.0f, scale = 1.012f;
  if (!field) return;
  ov->OV_PopRenderTarget();
  ov->OV_SetColor(&one, &one, &one);
  ov->OV_SetAlpha(&one);
  ov->OV_SetBlendMode(OV_BLEND_OPAQUE);
  ov->OV_DrawBitmap(field, &x, &y);
  /* The glow: the same picture a little larger, added faintly over itself. */
  ov->OV_SetBlendMode(OV_BLEND_ADD);
  ov->OV_SetAlpha(&glow);
  ov->OV_DrawBitmapTransformed(field, &cx, &cy, &angle, &scale);
  ov->OV_SetAlpha(&one);
  ov->OV_SetBlendMode(OV_BLEND_ALPHA);
}
