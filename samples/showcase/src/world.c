/* Starfall's play field: the ship, its shots, the enemy waves read from the game's own data base
   (assets/data/waves.csv, the engine's CSV data-base format with ';' separators, checked by
   orvel-db during the build), explosions from the .bms sequence, and the autopilot that flies
   the ship in attract mode. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "showcase.h"

/* Fixed pools. Spawning stops at 48 enemies, so rows of one wave that together ask for more lose
   the rest. A shot is fired only while a slot is free, and a seventeenth live explosion reuses
   slot 0. */
enum { MAX_SHOTS = 24, MAX_ENEMIES = 48, MAX_BOOMS = 16, MAX_GROUPS = 32, MAX_STARS = 60 };
enum { KIND_SAUCER, KIND_DART };
enum { PATTERN_SWEEP, PATTERN_DIVE };

/* One row of the wave table. It gives the wave it belongs to, enemy kind, how many, speed in
   pixels per second, movement pattern, and the shots each enemy takes. */
typedef struct Group {
  int wave, kind, count, pattern, hits;
  float speed;
} Group;

/* phase grows with time and drives both the sweep swing and the drawn tilt. hits counts down by
   one per shot that lands. */
typedef struct Enemy {
  int alive, kind, pattern, hits;
  float x, y, speed, phase;
  float dying; /* > 0 while it burns away */
} Enemy;

typedef struct Shot {
  int alive;
  float x, y;
} Shot;

typedef struct Boom {
  float x, y, age;
} Boom;

static Group groups[MAX_GROUPS];
/* last_wave starts at 1 and only ever grows while loading, which keeps the division and modulo in
   SpawnWave defined even with an empty table. */
static int group_count, last_wave = 1;

static Shot shots[MAX_SHOTS];
static Enemy enemies[MAX_ENEMIES];
static Boom booms[MAX_BOOMS];
/* Per star: x and y as fractions of the screen (0..1), and a factor from 0.3 to 1.3 that sets fall
   speed, size and brightness. */
static float stars[MAX_STARS][3];
/* A negative ship_x means the ship is not placed yet; the next update centres it once the width is
   known. */
static float ship_x = -1.0f, fire_wait, hurt_time, shake, clock_seconds, wave_banner;
static int score, wave, lives, god_mode, need_spawn, shots_fired;
static unsigned int seed = 12345u;
/* A negative control_pointer means there is no pointer to pull the ship toward. */
static float control_across, control_pointer = -1.0f;
static int control_fire;

/* One linear congruential step on the shared seed. Bits 8 to 23 are divided by 65535, giving 0 to
   1 inclusive. The sequence starts from the same seed on every run. */
static float Random01(void) {
  seed = seed * 1103515245u + 12345u;
  return (float)((seed >> 8) & 0xffff) / 65535.0f;
}

/* Takes the next line out of text (its end cut off); null when nothing is left. */
static char* NextLine(char** text) {
  /* Cuts lines in place by writing NULs into the caller's buffer. A blank line in the middle comes
     back as an empty string; only the end of the text gives null. */
  char* line = *text;
  char* end;
  size_t length;
  if (!line || !*line) return NULL;
  end = strchr(line, '\n');
  if (end) {
    *end = '\0';
    *text = end + 1;
  } else {
    *text = line + strlen(line);
  }
  length = strlen(line);
  /* Drops a trailing carriage return, so files with CRLF endings split the same way as LF files. */
  if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
  return line;
}

void World_LoadWaves(void) {
  char text[2048];
  char* cursor = text;
  char* line;
  char* fields[8];
  int length = 0;
  /* A file in a pak reads on past its own end into the archive: read as many bytes as its size. */
  FileHandle* file = ov->OV_OpenFile("assets/data/waves.csv", "rb");
  group_count = 0;
  if (file) {
    /* The read is capped one byte short of the buffer to leave room for the terminator. Anything
       past 2047 bytes, and any rows in it, is never seen. */
    int size = file->size < (int)sizeof text - 1 ? file->size : (int)sizeof text - 1;
    length = size > 0 ? ov->OV_ReadFile(text, size, file) : 0;
    ov->OV_CloseFile(file);
  }
  /* length can be negative when the read fails; the terminator then goes at index 0. */
  text[length > 0 ? length : 0] = '\0';
  /* With nothing read, one wave of six saucers is used. last_wave keeps whatever value it already
     had. */
  if (length <= 0) {
    ov->OV_LogLevel(OV_LOG_WARNING, "showcase: the data base 'assets/data/waves.csv' is missing; one wave of saucers");
    groups[0].wave = 1;
    groups[0].kind = KIND_SAUCER;
    groups[0].count = 6;
    groups[0].speed = 90.0f;
    groups[0].pattern = PATTERN_SWEEP;
    groups[0].hits = 1;
    group_count = 1;
    return;
  }
  /* The first line is always treated as the header and skipped, whatever it holds. */
  NextLine(&cursor); /* the column names: wave;kind;count;speed;pattern;hits */
  /* At most 32 rows are kept; later rows are ignored silently. */
  while (group_count < MAX_GROUPS && (line = NextLine(&cursor)) != NULL) {
    int count = 0;
    Group* g = &groups[group_count];
    /* Empty lines and short rows leave group_count unchanged, so the same slot g is refilled by
       the next row. */
    if (!line[0]) continue;
    /* Splits at ';' in place, taking up to 8 fields. Text after the eighth separator is dropped,
       and only the first six fields are used. */
    while (count < 8) {
      fields[count++] = line;
      line = strchr(line, ';');
      if (!line) break;
      *line++ = '\0';
    }
    if (count < 6) {
      ov->OV_LogLevel(OV_LOG_WARNING, "showcase: a row of the wave data base has %d fields, not 6", count);
      continue;
    }
    g->wave = atoi(fields[0]);
    /* Matches are case-sensitive. Any kind but "dart" becomes a saucer, so "Dart" gives a saucer;
       likewise any pattern but "dive" sweeps. */
    g->kind = strcmp(fields[1], "dart") == 0 ? KIND_DART : KIND_SAUCER;
    g->count = atoi(fields[2]);
    g->speed = (float)atof(fields[3]);
    g->pattern = strcmp(fields[4], "dive") == 0 ? PATTERN_DIVE : PATTERN_SWEEP;
    /* Zero, negative or non-numeric hits become 1, so every enemy can be destroyed. */
    g->hits = atoi(fields[5]) > 0 ? atoi(fields[5]) : 1;
    if (g->wave > last_wave) last_wave = g->wave;
    ++group_count;
  }
  ov->OV_Log("showcase: %d enemy groups in %d waves from the data base", group_count, last_wave);
}

/* Fills the field with the groups of the current wave; after the last wave they come round
   again, faster. */
static void SpawnWave(float width) {
  /* round counts completed passes through the table. With last_wave 3 and wave 7: round = 6 / 3 =
     2 and table_wave = 6 % 3 + 1 = 1. Wave 7 replays table wave 1 at 1 + 0.25 × 2 = 1.5 times the
     speed. */
  int g, i, slot = 0, round = (wave - 1) / last_wave, row = 0;
  int table_wave = (wave - 1) % last_wave + 1;
  /* Clears every slot, including enemies still burning from the last wave. */
  memset(enemies, 0, sizeof enemies);
  /* A wave number with no rows spawns nothing. The next update then counts no enemies and moves
     straight to the next wave. */
  for (g = 0; g < group_count; ++g) {
    if (groups[g].wave != table_wave) continue;
    for (i = 0; i < groups[g].count && slot < MAX_ENEMIES; ++i, ++slot) {
      Enemy* e = &enemies[slot];
      e->alive = 1;
      e->kind = groups[g].kind;
      e->pattern = groups[g].pattern;
      e->hits = groups[g].hits;
      e->speed = groups[g].speed * (1.0f + 0.25f * (float)round);
      /* Spreads a group evenly across the width. With 6 enemies on 640 pixels they stand at 640 ×
         k / 7, about every 91 pixels. */
      e->x = width * (float)(i + 1) / (float)(groups[g].count + 1);
      /* Sweeping rows start on the screen; divers drop in one after another from above. */
      e->y = e->pattern == PATTERN_DIVE ? -40.0f - 50.0f * (float)i : 60.0f + 50.0f * (float)row;
      e->phase = (float)i * 0.7f;
    }
    /* row only advances for groups of this wave, so each sweeping group of the wave starts 50
       pixels below the previous one. */
    ++row;
  }
  /* The banner lasts two seconds; drawing fades it over the last one. */
  wave_banner = 2.0f;
  ov->OV_Log("showcase: wave %d", wave);
}

/* Zero or negative arguments fall back to wave 1 and 3 lives. shots_fired, clock_seconds and the
   seed carry over from earlier games. */
void World_Start(int first_wave, int first_score, int first_lives) {
  int i;
  wave = first_wave > 0 ? first_wave : 1;
  score = first_score;
  lives = first_lives > 0 ? first_lives : 3;
  ship_x = -1.0f;
  fire_wait = hurt_time = shake = 0.0f;
  memset(shots, 0, sizeof shots);
  memset(booms, 0, sizeof booms);
  memset(enemies, 0, sizeof enemies);
  for (i = 0; i < MAX_STARS; ++i) {
    stars[i][0] = Random01();
    stars[i][1] = Random01();
    stars[i][2] = 0.3f + Random01();
  }
  wave_banner = 0.0f;
  need_spawn = 1; /* the first wave is placed by the first update, which knows the width */
}

WorldResult World_State(void) {
  WorldResult r;
  r.score = score;
  r.wave = wave;
  r.lives = lives;
  /* The game counts as over once lives reach zero or below. */
  r.over = lives <= 0;
  return r;
}

float World_Shake(void) { return shake; }
float World_ShipX(void) { return ship_x; }
int World_ShotsFired(void) { return shots_fired; }
void World_SetGodMode(int on) { god_mode = on; }
void World_JumpToWave(int next) {
  wave = next > 0 ? next : 1;
  /* The new wave is placed by the next update. Until then the old enemies remain. */
  need_spawn = 1;
}

void World_SetControls(float across, float pointer_x, int fire) {
  control_across = across;
  control_pointer = pointer_x;
  control_fire = fire;
}

static void Explode(float x, float y, float width, float pitch) {
  int i;
  /* Takes the first slot that is unused (age 0) or finished (0.55 seconds or older). When all are
     busy, the oldest is not searched for; slot 0 is overwritten. */
  for (i = 0; i < MAX_BOOMS; ++i)
    if (booms[i].age <= 0.0f || booms[i].age >= 0.55f) break;
  if (i == MAX_BOOMS) i = 0;
  booms[i].x = x;
  booms[i].y = y;
  /* A small positive age marks the slot as live, since an age of 0 means free. */
  booms[i].age = 0.001f;
  Media_PlayEffect(EFFECT_BOOM, x, width, pitch);
}

/* The autopilot: steer below the lowest enemy that is not about to hit the ship, away from any
   that is, and keep firing. */
static void Autopilot(float width, float height) {
  int i, target = -1;
  /* best keeps the largest y, so the target is the enemy lowest on the screen. target -2 marks a
     dodge, so the aim below is not overwritten. */
  float best = -1e9f, aim = width * 0.5f, ship_y = height - 60.0f;
  for (i = 0; i < MAX_ENEMIES; ++i) {
    const Enemy* e = &enemies[i];
    /* Skips enemies that are burning, and divers still waiting above the top edge. */
    if (!e->alive || e->dying > 0.0f || e->y < 0.0f) continue;
    /* An enemy within 120 pixels above the ship's line and 70 pixels to either side is a threat.
       The ship aims 120 pixels away from its side. */
    if (e->y > ship_y - 120.0f && fabsf(e->x - ship_x) < 70.0f) {
      aim = e->x < ship_x ? ship_x + 120.0f : ship_x - 120.0f; /* dodge */
      target = -2;
      break;
    }
    if (e->y > best) {
      best = e->y;
      target = i;
    }
  }
  /* Adds a ±10 pixel wobble so the ship does not sit exactly under its target. */
  if (target >= 0) aim = enemies[target].x + 10.0f * sinf(clock_seconds * 3.0f);
  /* An 8 pixel dead zone: inside it the ship stops rather than flipping direction each frame. */
  control_across = aim > ship_x + 8.0f ? 1.0f : aim < ship_x - 8.0f ? -1.0f : 0.0f;
  /* Overwrites whatever the player set this frame; the pointer pull is switched off and fire is
     held down. */
  control_pointer = -1.0f;
  control_fire = 1;
}

void World_Update(float seconds, float width, float height, int autopilot) {
  int i, j, remaining = 0;
  float ship_y = height - 60.0f;
  clock_seconds += seconds;
  if (ship_x < 0.0f) ship_x = width * 0.5f;
  if (need_spawn) {
    need_spawn = 0;
    SpawnWave(width);
  }
  /* After game over nothing moves, but a pending spawn still happens first. */
  if (lives <= 0) return;
  if (autopilot) Autopilot(width, height);

  /* The ship: keys and the pad's stick push it, the mouse pulls it to the pointer. */
  if (control_pointer >= 0.0f) ship_x += (control_pointer - ship_x) * (seconds * 12.0f > 1.0f ? 1.0f : seconds * 12.0f);
  /* A full stick or key push moves the ship 380 pixels per second. */
  ship_x += control_across * 380.0f * seconds;
  if (ship_x < 24.0f) ship_x = 24.0f;
  if (ship_x > width - 24.0f) ship_x = width - 24.0f;
  /* fire_wait keeps falling while fire is not held, so the first shot after a pause leaves at
     once. The 0.2 second wait allows five shots per second. */
  fire_wait -= seconds;
  if (control_fire && fire_wait <= 0.0f) {
    i = 0;
    while (i < MAX_SHOTS && shots[i].alive) ++i; /* a free shot */
    if (i < MAX_SHOTS) {
      shots[i].alive = 1;
      shots[i].x = ship_x;
      shots[i].y = ship_y - 24.0f;
      fire_wait = 0.2f;
      ++shots_fired;
      Media_PlayEffect(EFFECT_SHOT, ship_x, width, 0.9f + 0.2f * Random01());
    }
  }
  for (i = 0; i < MAX_SHOTS; ++i)
    if (shots[i].alive && (shots[i].y -= 640.0f * seconds) < -20.0f) shots[i].alive = 0;

  for (i = 0; i < MAX_ENEMIES; ++i) {
    Enemy* e = &enemies[i];
    if (!e->alive) continue;
    /* dying rises by 2.2 per second from 0.001 and reaches 1 after about 0.45 seconds, when the
       slot frees. Burning enemies are not counted in remaining. */
    if (e->dying > 0.0f) {
      if ((e->dying += seconds * 2.2f) >= 1.0f) e->alive = 0;
      continue;
    }
    /* Enemies killed this frame are still counted. The next wave spawns on the first frame when
       every enemy is burning or gone, and SpawnWave's clear cuts short any burn still running. */
    ++remaining;
    e->phase += seconds;
    if (e->pattern == PATTERN_SWEEP) {
      /* Sweepers sink at 35% of their speed while swinging sideways. Divers fall at full speed
         and, once on screen, drift toward the ship at 30%. */
      e->y += e->speed * 0.35f * seconds;
      e->x += cosf(e->phase * 1.4f) * e->speed * seconds;
    } else {
      e->y += e->speed * seconds;
      if (e->y > 0.0f) e->x += (ship_x > e->x ? 1.0f : -1.0f) * e->speed * 0.3f * seconds;
    }
    if (e->x < 20.0f) e->x = 20.0f;
    if (e->x > width - 20.0f) e->x = width - 20.0f;
    /* Enemies that leave the bottom come back from the top, so a wave only ends by shooting it. */
    if (e->y > height + 30.0f) e->y = -40.0f; /* round again from the top */
    for (j = 0; j < MAX_SHOTS; ++j) {
      /* A hit needs the shot within 18 pixels on both axes. The break lets one enemy take at most
         one shot per frame. */
      if (!shots[j].alive || fabsf(shots[j].x - e->x) > 18.0f || fabsf(shots[j].y - e->y) > 18.0f) continue;
      shots[j].alive = 0;
      if (--e->hits <= 0) {
        e->dying = 0.001f;
        score += e->kind == KIND_DART ? 150 : 100;
        Explode(e->x, e->y, width, e->kind == KIND_DART ? 1.3f : 1.0f);
      }
      break;
    }
    /* Enemies killed this frame are excluded. While hurt_time runs, for 2 seconds after a hit, no
       enemy can hurt the ship. A collision costs a life and destroys the enemy without scoring. */
    if (e->dying <= 0.0f && hurt_time <= 0.0f && !god_mode && fabsf(e->x - ship_x) < 28.0f &&
        fabsf(e->y - ship_y) < 26.0f) {
      e->dying = 0.001f;
      --lives;
      hurt_time = 2.0f;
      shake = 10.0f;
      Explode(ship_x, ship_y, width, 0.7f);
      ov->OV_Log("showcase: ship hit, %d lives left", lives);
    }
  }
  for (i = 0; i < MAX_BOOMS; ++i)
    if (booms[i].age > 0.0f) booms[i].age += seconds;
  for (i = 0; i < MAX_STARS; ++i) {
    stars[i][1] += stars[i][2] * 0.12f * seconds;
    if (stars[i][1] > 1.0f) stars[i][1] -= 1.0f;
  }
  if (hurt_time > 0.0f) hurt_time -= seconds;
  /* Shake starts at 10 and falls by 30 per second, so it lasts about a third of a second. */
  shake = shake > 0.0f ? shake - 30.0f * seconds : 0.0f;
  wave_banner = wave_banner > seconds ? wave_banner - seconds : 0.0f;
  /* Also reached when SpawnWave placed nothing, which skips empty waves one per frame. */
  if (remaining == 0) {
    ++wave;
    SpawnWave(width);
  }
}

void World_Draw(float width, float height) {
  int i;
  float one = 1.0f, angle = 0.0f, ship_y = height - 60.0f;
  float cx = width * 0.5f, cy = height * 0.5f;
  /* The larger of the two ratios against 320 × 240 is used, so the nebula scales by whichever axis
     needs more. */
  float scale = width / 320.0f > height / 240.0f ? width / 320.0f : height / 240.0f;
  ov->OV_Clear(0.02f, 0.02f, 0.08f);
  ov->OV_SetColor(&one, &one, &one);
  ov->OV_DrawBitmapTransformed(media.nebula, &cx, &cy, &angle, &scale);
  for (i = 0; i < MAX_STARS; ++i) {
    /* From the star's factor of 0.3 to 1.3, size runs from 0.6 to 2.6 pixels and brightness from
       0.62 to 1.02. */
    float x = stars[i][0] * width, y = stars[i][1] * height, size = stars[i][2] * 2.0f, bright = 0.5f + stars[i][2] * 0.4f;
    ov->OV_SetColor(&bright, &bright, &bright);
    ov->OV_DrawRectangle(&x, &y, &size, &size);
  }
  ov->OV_SetColor(&one, &one, &one);
  for (i = 0; i < MAX_SHOTS; ++i) {
    float scale_shot = 1.0f;
    if (shots[i].alive) ov->OV_DrawBitmapTransformed(media.shot, &shots[i].x, &shots[i].y, &angle, &scale_shot);
  }
  for (i = 0; i < MAX_ENEMIES; ++i) {
    const Enemy* e = &enemies[i];
    Bitmap* sprite = e->kind == KIND_DART ? media.dart : media.saucer;
    if (!e->alive) continue;
    /* dying, from 0 to 1, is passed as the dissolve progress. */
    if (e->dying > 0.0f) Media_DrawDissolving(sprite, e->x, e->y, e->dying);
    else {
      /* Darts spin continuously; saucers rock by ±0.15 around upright. */
      float tilt = e->kind == KIND_DART ? e->phase * 2.0f : 0.15f * sinf(e->phase * 3.0f), unit = 1.0f;
      ov->OV_DrawBitmapTransformed(sprite, &e->x, &e->y, &tilt, &unit);
    }
  }
  if (lives > 0) {
    /* Just after a hit the ship blinks half transparent while nothing can hurt it. */
    float unit = 1.0f, alpha = hurt_time > 0.0f && fmodf(hurt_time, 0.2f) < 0.1f ? 0.5f : 1.0f;
    ov->OV_SetAlpha(&alpha);
    ov->OV_DrawBitmapTransformed(media.ship, &ship_x, &ship_y, &angle, &unit);
    ov->OV_SetAlpha(&one);
  }
  /* Explosions: one bitmap, the sequence's frame chosen before each draw. */
  ov->OV_SetBlendMode(OV_BLEND_ADD);
  for (i = 0; i < MAX_BOOMS; ++i) {
    float unit = 1.2f;
    if (booms[i].age <= 0.0f || booms[i].age >= 0.55f) continue;
    /* The frame is age × 16, so over the 0.55 second life it runs from 0 to 8. */
    ov->OV_SetBitmapFrame(media.boom, (int)(booms[i].age * 16.0f));
    ov->OV_DrawBitmapTransformed(media.boom, &booms[i].x, &booms[i].y, &angle, &unit);
  }
  /* Explosions are drawn additively; alpha blending is restored before the banner. */
  ov->OV_SetBlendMode(OV_BLEND_ALPHA);
  if (wave_banner > 0.0f && media.title_font) {
    /* Full alpha for the banner's first second, then it fades with the time left. */
    float alpha = wave_banner > 1.0f ? 1.0f : wave_banner;
    ov->OV_SetAlpha(&alpha);
    ov->OV_SetTextFlags(OV_TEXT_ALIGN_HCENTER | OV_TEXT_ALIGN_VCENTER);
    ov->OV_DrawText(media.title_font, &cx, &cy, "WAVE %d", wave);
    ov->OV_SetTextFlags(0);
    ov->OV_SetAlpha(&one);
  }
}
