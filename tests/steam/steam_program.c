/* A program library for the Steam module under the real runtime: ORVEL_D3D9.exe loads it with
   pellum.dll and the stand-in steam_api.dll beside it. It logs what reaches it
   ("steam_program: ..."), and the first word of its command line chooses what it does:
     play      after the login, unlock ACH_WIN, set and read the statistic "wins", submit a score
               once the board answers and read it back through the leaderboards; quit when the
               score came back
     nosteam   log the login event and the named functions' answers; quit
     pending   submit a score and ask for scores, then quit as soon as the stand-in has seen the
               upload and the request for a player's name (both left unfinished: the stand-in
               fails the uploads and never gives names)
     purchases log the purchases-ready event (kind 32) and quit when it came
   Every run quits after frames=N updates at the latest (default 3000); the quit and the
   program's shutdown log the engine clock ("steam_program: quit at T", "... shutdown at T"). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <orvel/orvel.h>

#define EXPORT __declspec(dllexport)

static ProgramInterface* program;
static const EngineServices* ov;
static int updates, boards_answered, submitted, read_back, quitting, purchases_ready;

static int Has(const char* word) {
  const char* line = program->video.command_line;
  return line && strstr(line, word) != NULL;
}

static const char* Text(int word) {
  const char* text = (const char*)(intptr_t)word;
  return text ? text : "(null)";
}

/* The stand-in's own record of the calls it answered (it is the steam_api.dll of this folder). */
static int StandInSaw(const char* call) {
  typedef const char* (*CallLog)(void);
  HMODULE steam = GetModuleHandleA("steam_api.dll");
  CallLog log = steam ? (CallLog)(void (*)(void))GetProcAddress(steam, "StandIn_CallLog") : NULL;
  const char* calls = log ? log() : NULL;
  return calls && strstr(calls, call) != NULL;
}

static void Quit(const char* why) {
  if (quitting) return;
  quitting = 1;
  ov->OV_Log("steam_program: quit at %d (%s)", ov->OV_GetTime(), why);
  ov->OV_Quit();
}

static void SubmitScore(int score) {
  LeaderboardScore entry;
  memset(&entry, 0, sizeof entry);
  entry.score = score;
  entry.data[0] = 7;
  entry.data_length = sizeof entry.data;
  ov->leaderboards->SubmitScore(0, entry, "Highscores");
  ov->OV_Log("steam_program: submitted %d", score);
}

static void LogNamedFunctions(void) {
  const char* names[] = {"GetPlayerOnlineID", "GetServerTime", "OpenStoreWithAppId", "GameCenter"};
  const char* arguments[] = {NULL, NULL, "12345", "IsAvailable"};
  int i;
  for (i = 0; i < 4; ++i) {
    const char* answer = ov->OV_CallExtension(names[i], arguments[i]);
    ov->OV_Log("steam_program: %s=%s", names[i], answer ? answer : "(null)");
  }
  ov->OV_Log("steam_program: RequestScores=%d", ov->leaderboards->RequestScores(1, 10, 0, "Highscores"));
  ov->OV_Log("steam_program: GetStatInt=%d", ov->achievements->GetStatInt("wins"));
  ov->achievements->Unlock(1, "ACH_WIN");
}

static ov_bool OV_CALL Init(void) {
  ov = program->ov;
  ov->OV_Log("steam_program: init");
  return 1;
}

static void OV_CALL Update(float seconds) {
  const char* limit = strstr(program->video.command_line, "frames=");
  int frames = limit ? atoi(limit + 7) : 3000;
  (void)seconds;
  ++updates;
  if (Has("nosteam")) {
    LogNamedFunctions();
    Quit("done");
  } else if (Has("play")) {
    if (updates == 1) {
      ov->achievements->Unlock(1, "ACH_WIN");
      ov->OV_Log("steam_program: SetStatInt=%d", ov->achievements->SetStatInt("wins", 5));
      ov->OV_Log("steam_program: GetStatInt=%d", ov->achievements->GetStatInt("wins"));
    }
    /* Downloads are dropped until the board is known: ask again until one answers. */
    if (!read_back && updates % 10 == 1) ov->leaderboards->RequestScores(1, 10, 0, "Highscores");
    if (boards_answered && !submitted) {
      submitted = 1;
      SubmitScore(4242);
    }
    if (read_back) Quit("read back");
  } else if (Has("purchases")) {
    if (purchases_ready) Quit("purchases ready");
  } else if (Has("pending")) {
    if (updates % 10 == 1) ov->leaderboards->RequestScores(1, 10, 0, "Highscores");
    if (updates % 10 == 5 && !submitted) {
      submitted = 1;
      SubmitScore(77);
    }
    if (StandInSaw("UploadLeaderboardScore") && StandInSaw("RequestUserInformation")) Quit("work pending");
  }
  if (updates >= frames) Quit("frame limit");
}

static void OV_CALL Render(float seconds) { (void)seconds; }

static void Scores(const ProgramEvent* event) {
  const LeaderboardScore* scores = (const LeaderboardScore*)(intptr_t)event->word[7];
  int i, count = event->word[6];
  ov->OV_Log("steam_program: scores %d of %d for %s", count, event->word[3], Text(event->word[2]));
  boards_answered = 1;
  for (i = 0; scores && i < count; ++i) {
    ov->OV_Log("steam_program: score %d rank %d player %s name %s data %d", scores[i].score, scores[i].rank,
               scores[i].player_id, scores[i].display_name, scores[i].data[0]);
    if (submitted && scores[i].score == 4242) read_back = 1;
  }
}

static int OV_CALL Event(ProgramEvent event) {
  ov = program->ov; /* the login event comes at start-up, before init */
  if (event.type == OV_EVENT_LOGIN)
    ov->OV_Log("steam_program: login %d %s %s", event.word[0], Text(event.word[1]), Text(event.word[2]));
  else if (event.type == OV_EVENT_LEADERBOARD && event.word[0])
    Scores(&event);
  else if (event.type == OV_EVENT_LEADERBOARD)
    ov->OV_Log("steam_program: scores failed %s", Text(event.word[1]));
  else if (event.type == OV_EVENT_PURCHASES_READY) {
    ++purchases_ready;
    ov->OV_Log("steam_program: purchases ready %d", event.word[0]);
  }
  return 0;
}

static void OV_CALL Shutdown(void) { ov->OV_Log("steam_program: shutdown at %d", ov->OV_GetTime()); }

EXPORT ov_bool OV_CALL OV_GetProgramInterface(ProgramInterface* record, int version) {
  (void)version;
  program = record;
  record->api_version = OV_INTERFACE_VERSION;
  strcpy(record->id, "steam_program");
  strcpy(record->title, "Steam Program");
  record->video.width = 320;
  record->video.height = 240;
  record->video.windowed = 1;
  record->init = Init;
  record->update = Update;
  record->render = Render;
  record->event = Event;
  record->shutdown = Shutdown;
  return 1;
}
