/* What Starfall keeps between runs. Its settings and a game left unfinished go to the cloud
   (the feature SIMULATED_CLOUD in prog.xml keeps them in user://simulated.cloud; a store's
   cloud module would keep them online), as short "key=value" texts. The high-score table is the
   engine's local leaderboard (LEADERBOARDS,LOCAL_LEADERBOARDS; the category "points" in
   leaderboards/leaderboards.xml): scores are submitted, and the best five asked for, whose answer
   arrives as an event. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "showcase.h"

#define CATEGORY "points"
#define TABLE_SIZE 5

Settings settings = {0.6f, 0.8f, 0};

static int saved_wave, saved_score, saved_lives, has_saved_game;
static char table[1024] = "|aaaaaa|no scores yet|ffffff|";

/* The value of key in a "key=value" text, or fallback. */
static float Value(const char* text, const char* key, float fallback) {
  char pattern[32];
  const char* at;
  snprintf(pattern, sizeof pattern, "%s=", key);
  for (at = strstr(text, pattern); at; at = strstr(at + 1, pattern))
    if (at == text || at[-1] == '\n') return (float)atof(at + strlen(pattern));
  return fallback;
}

/* A cloud file as a text, or 0 when it is not stored. */
static int ReadCloud(const char* name, char* text, int size) {
  ByteBuffer* buffer = ov->cloud->Read(name);
  int length;
  if (!buffer) return 0;
  length = buffer->size < size - 1 ? buffer->size : size - 1;
  memcpy(text, buffer->data, (size_t)(length > 0 ? length : 0));
  text[length > 0 ? length : 0] = '\0';
  ov->OV_FreeBuffer(buffer);
  return 1;
}

static void WriteCloud(const char* name, const char* text) {
  if (!ov->cloud->Write(name, text, (int)strlen(text)))
    ov->OV_LogLevel(OV_LOG_WARNING, "showcase: the cloud did not store '%s'", name);
}

void Store_Load(void) {
  char text[256];
  if (!ov->cloud->IsAvailable()) ov->OV_LogLevel(OV_LOG_WARNING, "showcase: no cloud service; nothing is kept");
  if (ReadCloud("settings", text, sizeof text)) {
    settings.music = Value(text, "music", settings.music);
    settings.effects = Value(text, "effects", settings.effects);
    settings.runs = (int)Value(text, "runs", 0.0f);
    ov->OV_Log("showcase: settings from the cloud: music %d%%, effects %d%%, %d runs before", (int)(settings.music * 100.0f + 0.5f),
               (int)(settings.effects * 100.0f + 0.5f), settings.runs);
  } else {
    ov->OV_Log("showcase: no settings in the cloud yet, using the defaults");
  }
  ++settings.runs;
  Store_SaveSettings();
  if (ReadCloud("savegame", text, sizeof text)) {
    saved_wave = (int)Value(text, "wave", 0.0f);
    saved_score = (int)Value(text, "score", 0.0f);
    saved_lives = (int)Value(text, "lives", 0.0f);
    has_saved_game = saved_wave > 0 && saved_lives > 0;
    if (has_saved_game)
      ov->OV_Log("showcase: a saved game waits in the cloud: wave %d, score %d, %d lives", saved_wave, saved_score,
                 saved_lives);
  }
  ov->leaderboards->Login(0);
  Store_RequestScores();
}

void Store_SaveSettings(void) {
  char text[128];
  snprintf(text, sizeof text, "music=%.2f\neffects=%.2f\nruns=%d\n", settings.music, settings.effects, settings.runs);
  WriteCloud("settings", text);
}

void Store_SaveGame(int wave, int score, int lives) {
  char text[128];
  snprintf(text, sizeof text, "wave=%d\nscore=%d\nlives=%d\n", wave, score, lives);
  WriteCloud("savegame", text);
  saved_wave = wave;
  saved_score = score;
  saved_lives = lives;
  has_saved_game = 1;
  ov->OV_Log("showcase: game saved in the cloud: wave %d, score %d, %d lives", wave, score, lives);
}

int Store_SavedGame(int* wave, int* score, int* lives) {
  if (!has_saved_game) return 0;
  *wave = saved_wave;
  *score = saved_score;
  *lives = saved_lives;
  return 1;
}

void Store_ForgetGame(void) {
  if (!has_saved_game) return;
  has_saved_game = 0;
  ov->cloud->Remove("savegame");
}

void Store_SubmitScore(int score) {
  LeaderboardScore entry;
  if (score <= 0) return;
  memset(&entry, 0, sizeof entry);
  entry.score = score;
  ov->leaderboards->SubmitScore(0, entry, CATEGORY);
  ov->OV_Log("showcase: score %d submitted", score);
}

void Store_RequestScores(void) {
  if (!ov->leaderboards->RequestScores(1, TABLE_SIZE, OV_LEADERBOARD_GLOBAL, CATEGORY))
    ov->OV_LogLevel(OV_LOG_WARNING, "showcase: the high-score table cannot be asked for");
}

void Store_Event(const ProgramEvent* event) {
  int i, count, used = 0;
  const LeaderboardScore* scores;
  if (event->type != OV_EVENT_LEADERBOARD) return;
  if (event->word[OV_WORD_RESULT] != OV_RESULT_SUCCESS) {
    ov->OV_LogLevel(OV_LOG_WARNING, "showcase: the high-score table is unavailable");
    return;
  }
  count = event->word[OV_WORD_LEADERBOARD_COUNT];
  ov->OV_Log("showcase: %d high scores kept", event->word[OV_WORD_LEADERBOARD_TOTAL]);
  /* The entries travel as an address in an event word, which holds one in the 32-bit engine. */
  if (sizeof(void*) != sizeof(int) || count <= 0) return;
  scores = (const LeaderboardScore*)(size_t)(unsigned)event->word[OV_WORD_LEADERBOARD_SCORES];
  table[0] = '\0';
  for (i = 0; i < count && i < TABLE_SIZE && scores; ++i) {
    ov->OV_Log("showcase: high score #%d %d (%s)", scores[i].rank, scores[i].score, scores[i].display_name);
    used += snprintf(table + used, sizeof table - (size_t)used, "%s|ffd060|%d.|ffffff| %7d  |88ccff|%.20s|ffffff|",
                     i ? "\n" : "", scores[i].rank, scores[i].score, scores[i].display_name);
    if (used >= (int)sizeof table) break;
  }
}

const char* Store_ScoreTable(void) { return table; }
