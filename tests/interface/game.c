/* A game as its developer writes it: the public headers only, found through -I include. The
   interface tests compile it as C and as C++ with nothing else of the engine on the include path. */
#include <orvel/orvel.h>

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT
#endif

static ProgramInterface* program;

static ov_bool OV_CALL Init(void) {
  program->ov->OV_LogLevel(OV_LOG_INFO, "game: started");
  return 1;
}

static void OV_CALL Update(float seconds) {
  const struct EngineServices* ov = program->ov;
  (void)seconds;
  if (ov->OV_GetKeyState(OV_KEY_MOUSE_BUTTON_LEFT) & OV_KEY_STATE_DOWN_BIT) ov->OV_SetBlendMode(OV_BLEND_ADD);
  if (ov->OV_GetKeyState(OV_KEY_GAMEPAD(0, OV_GAMEPAD_BUTTON_A)) == OV_KEY_STATE_PRESSED) ov->OV_Quit();
}

static void OV_CALL Render(float seconds) { (void)seconds; }

static int OV_CALL Event(ProgramEvent event) {
  if (event.type == OV_EVENT_KEY_PRESSED && event.word[OV_WORD_KEY_CODE] == OV_KEY_ESCAPE) program->ov->OV_Quit();
  return 0;
}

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
  return 1;
}
