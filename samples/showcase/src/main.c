/* Starfall, the ORVEL showcase: a small arcade shooter built against the installed SDK alone.
   This file is the game's frame: the five callbacks, the screens (title, attract mode, play,
   pause, game over), the controls (keyboard, mouse, an XInput pad), the console command and the
   heads-up display. world.c is the play field, media.c the art, sound and shaders, store.c what is
   kept between runs.

   Command-line words (after the runtime's own switches): "autoplay" lets the autopilot play a real
   game after the title (its score counts; the game is saved when the run ends in the middle of
   it), "music=N" sets the music volume to N percent and keeps it, "wave=N" and "lives=N" are where
   a new game starts (for trying a wave out). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "showcase.h"

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

enum { SCREEN_TITLE, SCREEN_ATTRACT, SCREEN_PLAY, SCREEN_GAME_OVER };

static const float TITLE_SECONDS = 3.0f;     /* the title holds this long before the attract mode */
static const float AUTOPLAY_TITLE_SECONDS = 1.0f; /* ... and this long before the autopilot's game */
static const float ATTRACT_SECONDS = 40.0f;  /* the longest demo before the title comes back */
static const float GAME_OVER_SECONDS = 4.0f;

const EngineServices* ov;
static ProgramInterface* program;
static int screen = SCREEN_TITLE, paused, autoplay, mouse_steers;
static int first_wave = 1, first_lives = 3; /* a new game's */
static float screen_time, clock_seconds;

static const char* const screen_names[] = {"title", "attract", "play", "game over"};

static void Enter(int next) {
  screen = next;
  screen_time = 0.0f;
  paused = 0;
  ov->OV_Log("showcase: screen '%s'", screen_names[next]);
  if (next == SCREEN_TITLE) {
    Store_RequestScores();
    Media_PlayMusic(MUSIC_TITLE);
  } else if (next == SCREEN_ATTRACT || next == SCREEN_PLAY) {
    Media_PlayMusic(MUSIC_GAME);
  } else if (next == SCREEN_GAME_OVER) {
    Media_StopMusic(2.0f);
  }
}

static void StartGame(int from_save) {
  int wave = first_wave, score = 0, lives = first_lives;
  if (from_save && Store_SavedGame(&wave, &score, &lives)) ov->OV_Log("showcase: continuing the saved game");
  Store_ForgetGame();
  World_Start(wave, score, lives);
  Media_PlayEffect(EFFECT_START, 0.5f, 1.0f, 1.0f);
  Enter(SCREEN_PLAY);
}

static void SetPaused(int on) {
  if (screen != SCREEN_PLAY || paused == on) return;
  paused = on;
  Media_DuckMusic(on);
  ov->OV_Log("showcase: %s, ship at x %.0f", on ? "paused" : "resumed", World_ShipX());
}

static int PadDown(int control) { return (ov->OV_GetKeyState(OV_KEY_GAMEPAD(0, control)) & OV_KEY_STATE_DOWN_BIT) != 0; }
static int KeyDown(int key) { return (ov->OV_GetKeyState(key) & OV_KEY_STATE_DOWN_BIT) != 0; }

/* The player's controls, read each step from the key states: arrows or A/D, the pad's stick and
   pad; Space, the left mouse button or the pad's A to fire. */
static void ReadControls(void) {
  float across = ov->OV_GetAnalogValue(OV_KEY_GAMEPAD(0, OV_GAMEPAD_LEFT_THUMB_X));
  int fire = KeyDown(OV_KEY_SPACE) || KeyDown(OV_KEY_MOUSE_BUTTON_LEFT) || PadDown(OV_GAMEPAD_BUTTON_A);
  if (KeyDown(OV_KEY_LEFT) || KeyDown(OV_KEY_A) || PadDown(OV_GAMEPAD_DPAD_LEFT)) across = -1.0f;
  if (KeyDown(OV_KEY_RIGHT) || KeyDown(OV_KEY_D) || PadDown(OV_GAMEPAD_DPAD_RIGHT)) across = 1.0f;
  if (across != 0.0f) mouse_steers = 0;
  World_SetControls(across, mouse_steers ? ov->OV_GetAnalogValue(OV_KEY_MOUSE_X) : -1.0f, fire);
}

static void ChangeMusicVolume(float volume) {
  settings.music = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
  Media_SetVolumes(settings.music, settings.effects);
  Store_SaveSettings();
  ov->OV_Log("showcase: music volume %d%%", (int)(settings.music * 100.0f + 0.5f));
}

static ov_bool OV_CALL Init(void) {
  const char* line = program->video.command_line ? program->video.command_line : "";
  const char* music = strstr(line, "music=");
  const char* wave = strstr(line, "wave=");
  const char* lives = strstr(line, "lives=");
  ov = program->ov;
  autoplay = strstr(line, "autoplay") != NULL;
  if (wave && atoi(wave + 5) > 0) first_wave = atoi(wave + 5);
  if (lives && atoi(lives + 6) > 0) first_lives = atoi(lives + 6);
  ov->OV_Log("showcase: Starfall %s starts at %dx%d%s", program->version, program->video.width, program->video.height,
             autoplay ? ", the autopilot plays" : "");
  ov->OV_AddConsoleCommand("starfall", "starfall god | wave N | music N: invincibility, a jump to a wave, the music volume in percent");
  Media_Load();
  World_LoadWaves();
  Store_Load();
  Media_SetVolumes(settings.music, settings.effects);
  if (music) ChangeMusicVolume((float)atof(music + 6) / 100.0f);
  World_Start(1, 0, 3);
  Enter(SCREEN_TITLE);
  return 1;
}

static void OV_CALL Update(float seconds) {
  WorldResult state;
  static int console_was_open;
  clock_seconds += seconds;
  /* The console open holds the game: a game in play pauses (and stays paused when it closes),
     the attract mode waits. */
  if (program->video.console_open != console_was_open) {
    console_was_open = program->video.console_open;
    ov->OV_Log("showcase: console %s", console_was_open ? "open, the game holds" : "closed");
  }
  if (console_was_open) {
    SetPaused(1);
    if (screen == SCREEN_ATTRACT || screen == SCREEN_PLAY) return;
  }
  screen_time += seconds;
  switch (screen) {
    case SCREEN_TITLE:
      if (screen_time >= (autoplay ? AUTOPLAY_TITLE_SECONDS : TITLE_SECONDS)) {
        if (autoplay) StartGame(0);
        else {
          World_Start(1, 0, 3);
          Enter(SCREEN_ATTRACT);
        }
      }
      break;
    case SCREEN_ATTRACT:
      World_Update(seconds, (float)program->video.width, (float)program->video.height, 1);
      if (World_State().over || screen_time >= ATTRACT_SECONDS) Enter(SCREEN_TITLE);
      break;
    case SCREEN_PLAY:
      if (paused) break;
      if (!autoplay) ReadControls();
      World_Update(seconds, (float)program->video.width, (float)program->video.height, autoplay);
      state = World_State();
      if (state.over) {
        ov->OV_Log("showcase: game over at wave %d with %d points", state.wave, state.score);
        Store_SubmitScore(state.score);
        Enter(SCREEN_GAME_OVER);
      }
      break;
    case SCREEN_GAME_OVER:
      if (screen_time >= GAME_OVER_SECONDS) Enter(SCREEN_TITLE);
      break;
    default: break;
  }
}

/* A line of text centred on x at y in a font. */
static void Centred(Font* font, float x, float y, const char* text) {
  ov->OV_SetTextFlags(OV_TEXT_ALIGN_HCENTER);
  ov->OV_DrawText(font, &x, &y, "%s", text);
  ov->OV_SetTextFlags(0);
}

static void DrawTitle(float w, float h) {
  float one = 1.0f, angle = 0.0f, cx = w * 0.5f, cy = h * 0.5f, y;
  float scale = w / 320.0f > h / 240.0f ? w / 320.0f : h / 240.0f;
  float wrap = 0.0f, x;
  int wave, score, lives;
  char line[160];
  ov->OV_Clear(0.02f, 0.02f, 0.08f);
  ov->OV_SetColor(&one, &one, &one);
  ov->OV_DrawBitmapTransformed(media.nebula, &cx, &cy, &angle, &scale);
  /* The banner behind the title, in the game's own untextured shader. */
  Media_DrawBanner(0.0f, h * 0.12f, w, 96.0f, 0.12f, 0.18f, 0.50f);
  ov->OV_SetColor(&one, &one, &one);
  ov->OV_SetTextWrapWidth(&wrap);
  if (media.title_font) Centred(media.title_font, cx, h * 0.12f + 14.0f, "STARFALL");
  if (!media.hud_font) return;
  Centred(media.hud_font, cx, h * 0.12f + 68.0f, "an |ffd060|ORVEL|ffffff| showcase");
  y = h * 0.40f;
  Centred(media.hud_font, cx, y, "|88ccff|HIGH SCORES|ffffff|");
  x = cx - 110.0f;
  y += 30.0f;
  ov->OV_DrawText(media.hud_font, &x, &y, "%s", Store_ScoreTable());
  y = h * 0.78f;
  if ((int)(clock_seconds * 2.0f) % 2 == 0)
    Centred(media.hud_font, cx, y, "Press |ffd060|Enter|ffffff|, click, or |ffd060|Start|ffffff| on the pad to play");
  if (Store_SavedGame(&wave, &score, &lives)) {
    snprintf(line, sizeof line, "|ffd060|C|ffffff| continues the saved game: wave %d, %d points, %d lives", wave, score,
             lives);
    Centred(media.hud_font, cx, y + 28.0f, line);
  }
  snprintf(line, sizeof line, "Music %d%% (|ffd060|M|ffffff| changes it)   |aaaaaa|Tab: console   Esc: quit|ffffff|",
           (int)(settings.music * 100.0f + 0.5f));
  Centred(media.hud_font, cx, h - 34.0f, line);
}

static void DrawHud(float w, float h) {
  float x = 44.0f, y = 6.0f, zero = 0.0f, bar = 32.0f, dark = 0.04f, blue = 0.12f, one = 1.0f;
  WorldResult state = World_State();
  char lives[200] = "";
  int i, used = 0;
  (void)h;
  ov->OV_SetColor(&dark, &dark, &blue);
  ov->OV_DrawRectangle(&zero, &zero, &w, &bar);
  ov->OV_SetColor(&one, &one, &one);
  if (!media.hud_font) return;
  /* Inline images in the markup: one small ship per life (the bitmap stays loaded meanwhile). */
  for (i = 0; i < state.lives && i < 5; ++i)
    used += snprintf(lives + used, sizeof lives - (size_t)used, "|img src='assets/sprites/ship' scale=0.45|");
  ov->OV_DrawText(media.hud_font, &x, &y, "SCORE |ffd060|%d|ffffff|    WAVE |ffd060|%d|ffffff|    %s", state.score,
                  state.wave, lives);
  if (screen == SCREEN_ATTRACT && (int)(clock_seconds * 2.0f) % 2 == 0) {
    x = w * 0.5f;
    y = h * 0.75f;
    Centred(media.hud_font, x, y, "DEMO  -  press |ffd060|Enter|ffffff| to play");
  }
}

static void OV_CALL Render(float seconds) {
  float w = (float)program->video.width, h = (float)program->video.height, one = 1.0f, cx = w * 0.5f;
  (void)seconds;
  if (screen == SCREEN_TITLE) {
    DrawTitle(w, h);
    return;
  }
  Media_BeginField(w, h);
  World_Draw(w, h);
  Media_EndField(w, h, World_Shake());
  DrawHud(w, h);
  ov->OV_SetColor(&one, &one, &one);
  if (screen == SCREEN_GAME_OVER && media.title_font) {
    Centred(media.title_font, cx, h * 0.38f, "GAME OVER");
    if (media.hud_font) Centred(media.hud_font, cx, h * 0.38f + 60.0f, "Your score goes into the high-score table");
  }
  if (paused && media.title_font) {
    Centred(media.title_font, cx, h * 0.38f, "PAUSED");
    if (media.hud_font)
      Centred(media.hud_font, cx, h * 0.38f + 60.0f,
              "|ffd060|P|ffffff| resumes   |ffd060|Q|ffffff| saves the game and leaves   |ffd060|Tab|ffffff| console");
  }
}

/* "starfall god", "starfall wave N", "starfall music N". */
static void ConsoleCommand(const char* line) {
  if (strncmp(line, "starfall", 8) != 0) return;
  line += 8;
  while (*line == ' ') ++line;
  if (strncmp(line, "god", 3) == 0) {
    static int god;
    god = !god;
    World_SetGodMode(god);
    ov->OV_Log("showcase: invincibility %s", god ? "on" : "off");
  } else if (strncmp(line, "wave ", 5) == 0) {
    World_JumpToWave(atoi(line + 5));
  } else if (strncmp(line, "music ", 6) == 0) {
    ChangeMusicVolume((float)atof(line + 6) / 100.0f);
  } else {
    ov->OV_Log("showcase: starfall god | wave N | music N");
  }
}

static void KeyPressed(int key) {
  int start = key == OV_KEY_RETURN || key == OV_KEY_GAMEPAD(0, OV_GAMEPAD_BUTTON_START) ||
              key == OV_KEY_GAMEPAD(0, OV_GAMEPAD_BUTTON_A);
  if (screen == SCREEN_TITLE || screen == SCREEN_ATTRACT) {
    if (start) StartGame(0);
    else if (key == OV_KEY_C && screen == SCREEN_TITLE) StartGame(1);
    else if (key == OV_KEY_M) ChangeMusicVolume(settings.music >= 0.95f ? 0.0f : settings.music + 0.2f);
    else if (key == OV_KEY_ESCAPE) {
      if (screen == SCREEN_ATTRACT) Enter(SCREEN_TITLE);
      else ov->OV_Quit();
    }
  } else if (screen == SCREEN_PLAY) {
    if (key == OV_KEY_P || key == OV_KEY_ESCAPE || key == OV_KEY_GAMEPAD(0, OV_GAMEPAD_BUTTON_START)) SetPaused(!paused);
    else if (key == OV_KEY_Q && paused) {
      WorldResult state = World_State();
      Store_SaveGame(state.wave, state.score, state.lives);
      Enter(SCREEN_TITLE);
    }
  } else if (screen == SCREEN_GAME_OVER && start) {
    Enter(SCREEN_TITLE);
  }
}

static int OV_CALL Event(ProgramEvent event) {
  /* Events can come before init (the video parameter check, event 16). */
  ov = program->ov;
  Store_Event(&event);
  switch (event.type) {
    case OV_EVENT_KEY_PRESSED:
      if (OV_WORD_LOW_BYTE(event.word[OV_WORD_KEY_CHANGED])) KeyPressed(event.word[OV_WORD_KEY_CODE]);
      break;
    case OV_EVENT_POINTER_MOVED: mouse_steers = 1; break;
    case OV_EVENT_POINTER_PRESSED:
      if (screen == SCREEN_TITLE || screen == SCREEN_ATTRACT) StartGame(0);
      break;
    case OV_EVENT_CONSOLE_LINE:
      /* The line travels as an address in an event word, which holds one in the 32-bit engine. */
      if (sizeof(void*) == sizeof(int) && event.word[OV_WORD_CONSOLE_LINE])
        ConsoleCommand((const char*)(size_t)(unsigned)event.word[OV_WORD_CONSOLE_LINE]);
      break;
    case OV_EVENT_FOCUS_CHANGED:
      if (OV_WORD_LOW_BYTE(event.word[OV_WORD_FOCUS]) == OV_FOCUS_LOST) SetPaused(1);
      break;
    default: break;
  }
  return 0;
}

static void OV_CALL Shutdown(void) {
  /* A game left in the middle is kept to continue, and its score counts. */
  if (screen == SCREEN_PLAY) {
    WorldResult state = World_State();
    Store_SaveGame(state.wave, state.score, state.lives);
    Store_SubmitScore(state.score);
  }
  Media_Release();
  /* What the session changed, so that a replayed session can be compared with its recording. */
  ov->OV_Log("showcase: state: screen '%s'%s, ship at x %.0f, %d shots fired, score %d", screen_names[screen],
             paused ? " (paused)" : "", World_ShipX(), World_ShotsFired(), World_State().score);
  ov->OV_Log("showcase: shut down after %.1f seconds", clock_seconds);
}

EXPORT ov_bool OV_CALL OV_GetProgramInterface(ProgramInterface* record, int version) {
  if (version != OV_INTERFACE_VERSION) return 0;
  program = record;
  record->api_version = OV_INTERFACE_VERSION;
  record->video.width = 800;
  record->video.height = 600;
  record->video.windowed = 1;
  record->init = Init;
  record->update = Update;
  record->render = Render;
  record->event = Event;
  record->shutdown = Shutdown;
  return 1;
}
