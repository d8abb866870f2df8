/* A program library for the lifecycle tests. It logs every callback ("probe: ..."), and the
   words of the command line choose what it does:
     frames=N     quit in the N-th update (default 3)
     stall        sleep 5 s in the first update
     unbalanced   push a world transform without popping it in the first render
     reinit       ask for 800x600 in the first update
     worker       a named thread posts events of types 100..104 in order
     extensions   log the answers of some extension calls and configured values in init
     files        write user://probe/note.txt, read it back and list it in init
     leaderboards ask the leaderboards for scores of the categories "points" and "laps" in the first
                  update, log each answer ("probe: scores ...") and quit when both came (after
                  15 s at the latest)
     input        log each input event with the state of its key ("probe: input ..."), refuse the
                  first close request and accept the second; updates and renders stay quiet
     paint        clear render N to red, green, blue (N = 1, 2, 3; grey after) and draw a white
                  80 x 60 rectangle at 40, 30 over it
     refuseinit   answer false from init (the run goes on)
     post         post input events itself, as a player would cause them: key A down in update 1,
                  the mouse to 30, 40 in update 2, key A up in update 3 (for recording sessions);
                  every update logs the state of key A
     hotreload    draw pic.png at 20, 20, a 40 x 40 square with shaders/probe.xml at 100, 20 and
                  "HHHH" in fonts/probe.mft at 20, 80, load the sound "beep"; log "probe: ready"
                  in render 3, each ASSET_RELOADED event with what the program then reads (the
                  text's width, the product value "speed", the sound's duration), and quit once a
                  file res://quit.now exists
   The variants v1359, getinterface and noexport build the same program with interface version
   1359, exporting only OV_GetInterface, or exporting neither interface function. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <orvel/orvel.h>

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

#ifndef PROBE_VERSION
#define PROBE_VERSION OV_INTERFACE_VERSION
#endif

static ProgramInterface record_storage;
static ProgramInterface* program;
static const EngineServices* ov;
static int updates;
static int renders;
static int answers, started_at;
static Bitmap* picture;
static Shader* square_shader;
static Font* probe_font;
static Sound* beep;

static int Has(const char* word) {
  const char* line = program->video.command_line;
  return line && strstr(line, word) != NULL;
}

static void OV_CALL Worker(void* argument) {
  ProgramEvent event;
  int type;
  (void)argument;
  for (type = 100; type <= 104; ++type) {
    ov->OV_InitEvent(&event, type);
    event.word[0] = type * 10;
    ov->OV_PostEvent(&event);
  }
}

static ov_bool OV_CALL Init(void) {
  ov = program->ov;
  ov->OV_Log("probe: init");
  if (Has("worker")) ov->OV_CreateThread("probe worker", Worker, NULL, 0);
  if (Has("extensions")) {
    const char* language = ov->OV_CallExtension("GetLanguage", NULL);
    const char* platform = ov->OV_CallExtension("PlatformInfo", "PlatformId");
    const char* features = ov->OV_CallExtension("ProgramInfo", "Features");
    const char* product = ov->OV_CallExtension("GetProductValue", "store_url");
    ov->OV_Log("probe: GetLanguage=%s", language ? language : "(null)");
    ov->OV_Log("probe: PlatformId=%s", platform ? platform : "(null)");
    ov->OV_Log("probe: Features=%s", features ? features : "(null)");
    ov->OV_Log("probe: store_url=%s", product ? product : "(null)");
    ov->OV_Log("probe: id=%s title=%s frame_time=%d SHOW_INFO=%d", program->id, program->title,
               program->video.frame_time_ms, ov->OV_HasFeature("SHOW_INFO"));
#ifdef _WIN32
    {
      typedef void* (*GetRenderer)(void);
      GetRenderer get = (GetRenderer)(void (*)(void))GetProcAddress(GetModuleHandleA(NULL), "ORVEL_RendImp_GetInterface");
      void* first = get ? get() : NULL;
      ov->OV_Log("probe: renderer export %s", first && get() == first ? "answers one object" : "missing");
    }
#endif
  }
  /* The window's part of the extension call: on Windows, and in the native desktop runtime. */
#ifdef _WIN32
  if (Has("extensions")) {
#else
  if (Has("window_extension")) {
#endif
    {
      char native[300] = "";
      const char* clip;
      const char* path = ov->OV_CallExtension("GetNativeOSPath", "user://probe/x.txt");
      if (path) strncpy(native, path, sizeof native - 1);
      ov->OV_CallExtension("Clipboard_SetText", "orvel clip");
      clip = ov->OV_CallExtension("Clipboard_GetText", NULL);
      ov->OV_Log("probe: clipboard=%s", clip ? clip : "(null)");
      path = ov->OV_CallExtension("ConvertNativeOSPathToStaticPath", native);
      ov->OV_Log("probe: path back=%s", path ? path : "(null)");
    }
#ifdef _WIN32
    {
      ov->OV_Log("probe: user name %s", ov->OV_CallExtension("GetUserName", NULL)[0] ? "known" : "empty");
      ov->OV_Log("probe: SystemInfo=%s", ov->OV_CallExtension("SystemInfo", NULL));
      ov->OV_Log("probe: OS=%s", ov->OV_CallExtension("PlatformInfo", "OS"));
      ov->OV_CallExtension("Accounts", "Logout,now");
    }
#endif
  }
  if (Has("files")) {
    char back[32] = {0};
    FileHandle* file;
    FileList* list;
    ov->OV_CreateDirectory("user://probe");
    file = ov->OV_OpenFile("user://probe/note.txt", "w");
    ov->OV_WriteFile("saved", 5, file);
    ov->OV_CloseFile(file);
    file = ov->OV_OpenFile("user://probe/note.txt", "rb");
    ov->OV_ReadFile(back, file ? file->size : 0, file);
    ov->OV_CloseFile(file);
    ov->OV_Log("probe: read back '%s'", back);
    list = ov->OV_FindFiles("res://", "prog.*", 0);
    ov->OV_Log("probe: found %d %s", list->count, list->count ? list->names[0] : "");
    ov->OV_FreeFileList(list);
    ov->OV_DeleteFile("user://probe/note.txt");
  }
  if (Has("hotreload")) {
    const char* speed = ov->OV_GetProductValue("speed");
    picture = ov->OV_GetBitmap("pic.png");
    square_shader = ov->shaders->GetShader("shaders/probe.xml");
    probe_font = ov->OV_GetFont("fonts/probe.mft");
    beep = ov->OV_LoadSound("beep");
    ov->OV_Log("probe: width %.0f speed %s duration %.2f", probe_font ? ov->OV_GetTextWidth(probe_font, "HHHH") : -1.0f,
               speed ? speed : "(none)", beep ? beep->duration : -1.0f);
  }
  return Has("refuseinit") ? 0 : 1;
}

/* The hot-reload picture: the bitmap, the shader's square and the text over black. */
static void DrawReloadable(void) {
  float one = 1.0f, zero = 0.0f, x = 20.0f, y = 20.0f, square_x = 100.0f, side = 40.0f, text_y = 80.0f;
  ov->OV_Clear(zero, zero, zero);
  ov->OV_SetColor(&one, &one, &one);
  if (picture) ov->OV_DrawBitmap(picture, &x, &y);
  if (square_shader) {
    ov->shaders->SetShader(square_shader);
    ov->OV_DrawRectangle(&square_x, &y, &side, &side);
    ov->shaders->SetShader(NULL);
  }
  if (probe_font) ov->OV_DrawText(probe_font, &x, &text_y, "HHHH");
  if (renders == 3) ov->OV_Log("probe: ready");
}

static void QuitWhenAsked(void) {
  FileHandle* file = updates % 5 == 0 ? ov->OV_OpenFile("res://quit.now", "rb") : NULL;
  if (!file) return;
  ov->OV_CloseFile(file);
  ov->OV_Quit();
}

static void OV_CALL Update(float seconds) {
  const char* limit = strstr(program->video.command_line, "frames=");
  int frames = limit ? atoi(limit + 7) : 3;
  ++updates;
  if (!Has("input") && !Has("leaderboards") && !Has("hotreload")) ov->OV_Log("probe: update %.3f", seconds);
  if (updates == 1 && Has("stall")) ov->OV_Sleep(5000);
  if (updates == 1 && Has("reinit")) {
    VideoParameters wanted = program->video;
    wanted.width = 800;
    wanted.height = 600;
    wanted.windowed = 1;
    ov->ReinitializeWithParameters(wanted);
  }
  if (Has("post") || Has("-replay")) {
    ProgramEvent event;
    if (updates <= 3 && Has("post")) {
      ov->OV_InitEvent(&event, updates == 2 ? OV_EVENT_POINTER_MOVED : updates == 1 ? OV_EVENT_KEY_PRESSED
                                                                                    : OV_EVENT_KEY_RELEASED);
      if (updates == 2) {
        event.word[OV_WORD_POINTER_X] = 30;
        event.word[OV_WORD_POINTER_Y] = 40;
      } else {
        event.word[OV_WORD_KEY_CODE] = OV_KEY_A;
      }
      ov->OV_PostEvent(&event);
    }
    ov->OV_Log("probe: key A %d mouse %d,%d", ov->OV_GetKeyState(OV_KEY_A), ov->OV_GetKeyState(OV_KEY_MOUSE_X),
               ov->OV_GetKeyState(OV_KEY_MOUSE_Y));
  }
  if (Has("hotreload")) {
    QuitWhenAsked();
    return;
  }
  if (Has("leaderboards")) {
    if (updates == 1) {
      started_at = ov->OV_GetTime();
      ov->leaderboards->RequestScores(1, 5, OV_LEADERBOARD_GLOBAL, "points");
      ov->leaderboards->RequestScores(1, 5, OV_LEADERBOARD_GLOBAL, "laps");
    }
    if (answers == 2 || ov->OV_GetTime() - started_at > 15000) ov->OV_Quit();
    return;
  }
  if (updates >= frames) ov->OV_Quit();
}

static void OV_CALL Render(float seconds) {
  (void)seconds;
  ++renders;
  if (!Has("input") && !Has("leaderboards") && !Has("hotreload")) ov->OV_Log("probe: render");
  if (Has("hotreload")) DrawReloadable();
  if (renders == 1 && Has("unbalanced")) ov->OV_PushTransform(NULL);
  if (Has("paint")) {
    static const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    const float* colour = colours[renders <= 3 ? renders - 1 : 3];
    float one = 1.0f, x = 40.0f, y = 30.0f, width = 80.0f, height = 60.0f;
    ov->OV_Clear(colour[0], colour[1], colour[2]);
    ov->OV_SetColor(&one, &one, &one);
    ov->OV_DrawRectangle(&x, &y, &width, &height);
  }
}

static int closes;

/* The state of the key an input event is about, as the program reads it. */
static int KeyOf(const ProgramEvent* event) {
  switch (event->type) {
    case OV_EVENT_KEY_PRESSED:
    case OV_EVENT_KEY_RELEASED: return event->word[0];
    case OV_EVENT_POINTER_PRESSED:
    case OV_EVENT_POINTER_RELEASED: return event->word[3] & 0xffff;
    case OV_EVENT_WHEEL: return 507;
    default: return 0;
  }
}

static int OV_CALL Event(ProgramEvent event) {
#ifdef _WIN32
  if (event.type == OV_EVENT_ACCOUNTS) {
    program->ov->OV_Log("probe: accounts %s", (const char*)(intptr_t)event.word[1]);
    return 0;
  }
#endif
  if (event.type == OV_EVENT_EXTENSION && Has("hotreload") && sizeof(void*) == sizeof(int)) {
    const char* name = (const char*)(intptr_t)event.word[OV_WORD_EXTENSION_NAME];
    if (name && strcmp(name, OV_EXTENSION_ASSET_RELOADED) == 0) {
      const char* asset = (const char*)(intptr_t)event.word[OV_WORD_EXTENSION_TEXT];
      const char* kind = (const char*)(intptr_t)event.word[OV_WORD_EXTENSION_ASSET_KIND];
      const char* speed = program->ov->OV_GetProductValue("speed");
      program->ov->OV_Log("probe: reloaded %s %s width %.0f speed %s duration %.2f", kind, asset,
                          program->ov->OV_GetTextWidth(probe_font, "HHHH"), speed ? speed : "(none)",
                          beep ? beep->duration : -1.0f);
      return 0;
    }
  }
  if (event.type == OV_EVENT_LEADERBOARD && Has("leaderboards")) {
    /* The texts and the scores travel as addresses in event words, which hold one only in the
       32-bit runtime; natively the answer is logged without them. */
    const char* category = "?";
    const char* reason = "";
    const char* order = "unread";
    ++answers;
    if (sizeof(void*) == sizeof(int)) {
      const LeaderboardScore* scores = (const LeaderboardScore*)(intptr_t)event.word[7];
      int i, rising = 1, falling = 1;
      for (i = 1; scores && i < event.word[6]; ++i) {
        if (scores[i].score < scores[i - 1].score) rising = 0;
        if (scores[i].score > scores[i - 1].score) falling = 0;
      }
      order = rising ? "rising" : falling ? "falling" : "unordered";
      if (event.word[2]) category = (const char*)(intptr_t)event.word[2];
      if (event.word[1]) reason = (const char*)(intptr_t)event.word[1];
    }
    program->ov->OV_Log("probe: scores %s %s %d of %d %s%s", event.word[0] ? "ok" : "failed", category, event.word[6],
                        event.word[3], order, reason);
    return 0;
  }
  if (!Has("input")) {
    program->ov->OV_Log("probe: event %d %d", event.type, event.word[0]);
    return 0;
  }
  if (event.type == OV_EVENT_CLOSE_REQUESTED) {
    ++closes;
    program->ov->OV_Log("probe: close %s", closes == 1 ? "refused" : "accepted");
    return closes == 1 ? OV_REFUSE_CLOSE : 0;
  }
  if (event.type == OV_EVENT_SCREEN_SIZE) {
    program->ov->OV_Log("probe: screen %dx%d windowed %d", event.word[0] & 0xffff, (event.word[0] >> 16) & 0xffff,
                        program->video.windowed);
    return 0;
  }
  program->ov->OV_Log("probe: input %d %d %d %d %d state %d", event.type, event.word[0], event.word[1], event.word[2],
                      event.word[3], program->ov->OV_GetKeyState(KeyOf(&event)));
  return 0;
}

static void OV_CALL Shutdown(void) { ov->OV_Log("probe: shutdown"); }

static void Fill(ProgramInterface* record) {
  program = record;
  record->api_version = PROBE_VERSION;
  strcpy(record->id, "probe");
  strcpy(record->title, "Probe");
  record->video.width = 320;
  record->video.height = 240;
  record->video.windowed = 1;
  record->init = Init;
  record->update = Update;
  record->render = Render;
  record->event = Event;
  record->shutdown = Shutdown;
}

#if defined(PROBE_NO_EXPORT)
/* The interface function as a C++ file without extern "C" would give it: under another name. */
EXPORT ov_bool OV_CALL probe_GetProgramInterface(ProgramInterface* record, int version) {
  (void)version;
  Fill(record);
  return 1;
}
#elif defined(PROBE_GET_INTERFACE_ONLY)
EXPORT ProgramInterface* OV_CALL OV_GetInterface(void) {
  Fill(&record_storage);
  return &record_storage;
}
#else
EXPORT ov_bool OV_CALL OV_GetProgramInterface(ProgramInterface* record, int version) {
  (void)version;
  Fill(record);
  return 1;
}
#endif
