/* A game to start from: a sprite that the arrow keys move, a line of text, Escape to quit.
   Everything it uses comes through the engine service table (program->ov); the names of keys,
   events and other values are in <orvel/ov_constants.h>, the calls in docs/api.md of the SDK. */
#include <orvel/orvel.h>

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

static ProgramInterface* program;
static Bitmap* sprite;
static Font* font;
static float sprite_x = 100.0f, sprite_y = 100.0f;

static ov_bool OV_CALL Init(void) {
  const EngineServices* ov = program->ov;
  /* assets/ is packed into assets.pak at build time; names below it are read from the archive. */
  sprite = ov->OV_GetBitmap("assets/sprite");
  font = ov->OV_LoadFont("assets/fonts/ui.mft");
  ov->OV_Log("game: started, sprite %s, font %s", sprite ? "loaded" : "missing", font ? "loaded" : "missing");
  return 1;
}

static void OV_CALL Update(float seconds) {
  const EngineServices* ov = program->ov;
  float step = 200.0f * seconds; /* pixels per second */
  if (ov->OV_GetKeyState(OV_KEY_LEFT) & OV_KEY_STATE_DOWN_BIT) sprite_x -= step;
  if (ov->OV_GetKeyState(OV_KEY_RIGHT) & OV_KEY_STATE_DOWN_BIT) sprite_x += step;
  if (ov->OV_GetKeyState(OV_KEY_UP) & OV_KEY_STATE_DOWN_BIT) sprite_y -= step;
  if (ov->OV_GetKeyState(OV_KEY_DOWN) & OV_KEY_STATE_DOWN_BIT) sprite_y += step;
}

static void OV_CALL Render(float seconds) {
  const EngineServices* ov = program->ov;
  float one = 1.0f, text_x = 20.0f, text_y = 20.0f;
  (void)seconds;
  ov->OV_Clear(0.1f, 0.2f, 0.4f);
  ov->OV_SetColor(&one, &one, &one);
  if (sprite) ov->OV_DrawBitmap(sprite, &sprite_x, &sprite_y);
  if (font) ov->OV_DrawText(font, &text_x, &text_y, "Arrow keys move the sprite, Escape quits.");
}

static int OV_CALL Event(ProgramEvent event) {
  if (event.type == OV_EVENT_KEY_PRESSED && event.word[OV_WORD_KEY_CODE] == OV_KEY_ESCAPE) program->ov->OV_Quit();
  return 0;
}

static void OV_CALL Shutdown(void) {
  const EngineServices* ov = program->ov;
  if (font) ov->OV_ReleaseFont(font);
  if (sprite) ov->OV_ReleaseBitmap(sprite);
  ov->OV_Log("game: shut down");
}

/* The one function the runtime looks for in prog.dll (C linkage: keep extern "C" in C++). */
#ifdef __cplusplus
extern "C"
#endif
EXPORT ov_bool OV_CALL OV_GetProgramInterface(ProgramInterface* record, int version) {
  if (version != OV_INTERFACE_VERSION) return 0;
  program = record;
  record->api_version = OV_INTERFACE_VERSION;
  record->init = Init;
  record->update = Update;
  record->render = Render;
  record->event = Event;
  record->shutdown = Shutdown;
  return 1;
}
