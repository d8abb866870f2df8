#include "base/popups.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "base/text.h"
#include "base/threads.h"
#include "os/ov_os.h"

namespace {

// Set by the window layer on the main thread, read by the "Popup" thread too.
std::atomic<void*> owner_window;
std::atomic<PopupPresenter> presenter;

int Present(const char* caption, const char* text, int kind, int buttons, void* owner) {
  PopupPresenter show = presenter.load();
  return show ? show(caption, text, kind, buttons, owner) : OVOS_MessageBox(caption, text, kind, buttons, owner);
}

struct PopupRequest {
  int kind;
  bool own_window;
  char* text;
};

int Show(int kind, const char* text, bool own_window) {
  std::string caption = core.program && core.program->title[0] ? core.program->title : "ORVEL";
  int buttons = OVOS_BUTTONS_OK;
  if (kind == 1) {
    caption += " Warning";
    buttons = OVOS_BUTTONS_OK_CANCEL;
  } else if (kind == 2 || kind == 3) {
    caption += " Error";
    buttons = kind == 2 ? OVOS_BUTTONS_OK_CANCEL : OVOS_BUTTONS_YES_NO_CANCEL;
  }
  void* owner = own_window ? owner_window.load() : nullptr;
  int result = Present(caption.c_str(), text, kind, buttons, owner);
  if (result == OVOS_RESULT_CANCEL) OVI_Terminate(-1);
  if (result == OVOS_RESULT_OK) return POPUP_RESULT_OK;
  if (result == OVOS_RESULT_YES) return POPUP_RESULT_YES;
  if (result == OVOS_RESULT_NO) return POPUP_RESULT_NO;
  return POPUP_RESULT_OTHER;
}

void OV_CALL PopupThread(void* argument) {
  PopupRequest* request = static_cast<PopupRequest*>(argument);
  Show(request->kind, request->text, request->own_window);
  free(request->text);
  delete request;
}

}  // namespace

int OVI_ShowPopup(int kind, const char* text) {
  if (!text) text = "";
  if (!OV_IsMainThread()) {
    OV_LogLevel(kind, "%s", text);
    return POPUP_RESULT_OK;
  }
  if (core.unattended) {
    // The log line is echoed to standard error in unattended runs.
    OVI_WriteLine(LOG_SYSTEM, (std::string("Popup answered OK: ") + text).c_str());
    return POPUP_RESULT_OK;
  }
  bool fullscreen = core.program && !core.program->video.windowed;
  if (core.running && OVI_HasFeature("NON_BLOCKING_POPUPS")) {
    PopupRequest* request = new PopupRequest{kind, false, OVI_DuplicateText(text)};
    OV_CreateThread("Popup", PopupThread, request, 0);
    return POPUP_RESULT_OTHER;
  }
  return Show(kind, text, !fullscreen);
}

int OVI_Popup(int kind, const char* caption, const char* text) {
  if (core.unattended) {
    OVI_WriteLine(LOG_SYSTEM, (std::string("Popup answered OK: ") + (text ? text : "")).c_str());
    return POPUP_RESULT_OK;
  }
  return Present(caption, text, kind, OVOS_BUTTONS_OK, nullptr) == OVOS_RESULT_OK ? POPUP_RESULT_OK
                                                                                  : POPUP_RESULT_OTHER;
}

void OVI_SetPopupOwner(void* window) { owner_window = window; }
void OVI_SetPopupPresenter(PopupPresenter show) { presenter = show; }

// Popups end the process from any thread (the "Popup" thread among them) while others may still
// use the engine, so static destructors must not run. The log file is closed after every line.
[[noreturn]] void OVI_Terminate(int code) {
  fflush(stdout);
  fflush(stderr);
  OVOS_ExitProcess(code);
}
