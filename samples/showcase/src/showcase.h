/* Starfall, the ORVEL showcase: what the parts of the game share. Everything the game does goes
   through the engine service table (ov); the game keeps no other tie to the engine. */
#ifndef SHOWCASE_H
#define SHOWCASE_H

#include <orvel/orvel.h>

extern const EngineServices* ov;

/* ---- media.c: art, fonts, shaders, sound, music and the post-effect pass ---- */
typedef struct Media {
  Bitmap* ship;
  Bitmap* saucer;
  Bitmap* dart;
  Bitmap* shot;
  Bitmap* nebula;    /* JPEG */
  Bitmap* boom;      /* .bms sequence made by orvel-bms */
  Font* title_font;  /* made by orvel-fontgen */
  Font* hud_font;
} Media;
extern Media media;

enum { EFFECT_SHOT, EFFECT_BOOM, EFFECT_START, EFFECT_COUNT };
enum { MUSIC_NONE, MUSIC_TITLE, MUSIC_GAME };

void Media_Load(void);
void Media_Release(void);
/* An effect panned to where it happens (x across the screen width) at a pitch (1 = as recorded). */
void Media_PlayEffect(int effect, float x, float width, float pitch);
void Media_SetVolumes(float music, float effects);
void Media_PlayMusic(int which);
void Media_StopMusic(float fade_seconds);
void Media_DuckMusic(int ducked);
/* Draws a bitmap burning away (amount 0..1) with the dissolve shader; centred at x, y. */
void Media_DrawDissolving(Bitmap* bitmap, float x, float y, float amount);
/* A rectangle in the banner shader's colour. */
void Media_DrawBanner(float x, float y, float width, float height, float red, float green, float blue);
/* The play field is drawn into a render target between these two calls; the second draws it on
   the screen with a glow pass and the screen shake. */
void Media_BeginField(float width, float height);
void Media_EndField(float width, float height, float shake);

/* ---- world.c: the play field ---- */
typedef struct WorldResult {
  int score;
  int wave;
  int lives;
  int over;  /* the last life is lost */
} WorldResult;

void World_LoadWaves(void);
void World_Start(int wave, int score, int lives);
/* One step of play; with autopilot set the game steers itself (attract mode). */
void World_Update(float seconds, float width, float height, int autopilot);
void World_Draw(float width, float height);
WorldResult World_State(void);
float World_Shake(void);
float World_ShipX(void);
int World_ShotsFired(void);
void World_SetGodMode(int on);
void World_JumpToWave(int wave);
/* The player's controls for this step: -1..1 across, the pointer's x when it steers (else < 0),
   and whether fire is held. */
void World_SetControls(float across, float pointer_x, int fire);

/* ---- store.c: settings and the saved game in the cloud, the high-score table ---- */
typedef struct Settings {
  float music;   /* 0..1 */
  float effects; /* 0..1 */
  int runs;      /* how often the game was started */
} Settings;
extern Settings settings;

void Store_Load(void);
void Store_SaveSettings(void);
void Store_SaveGame(int wave, int score, int lives);
/* True when a saved game waits; its values are copied out. */
int Store_SavedGame(int* wave, int* score, int* lives);
void Store_ForgetGame(void);
void Store_SubmitScore(int score);
void Store_RequestScores(void);
void Store_Event(const ProgramEvent* event);
/* The table as one line of markup per entry, or a line saying it is empty. */
const char* Store_ScoreTable(void);

#endif
