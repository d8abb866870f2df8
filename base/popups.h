// Popups: message boxes of four kinds (0 plain, 1 warning, 2 error, 3 question) with the
// program's title as caption. Cancel in a warning, error or question box ends the process
// with -1.
#pragma once

#include "orvel/ov_constants.h"

enum {
  POPUP_RESULT_OTHER = OV_POPUP_RESULT_OTHER,
  POPUP_RESULT_OK = OV_POPUP_RESULT_OK,
  POPUP_RESULT_YES = OV_POPUP_RESULT_YES,
  POPUP_RESULT_NO = OV_POPUP_RESULT_NO
};

// Off the main thread only the log sees the text (answer 4); with NON_BLOCKING_POPUPS the box
// shows on a "Popup" thread (answer 1); unattended runs log it and answer 4.
int OVI_ShowPopup(int kind, const char* text);
// A plain box with a caption of its own (before the engine can name the program).
int OVI_Popup(int kind, const char* caption, const char* text);
// The window that owns the popups (the window layer sets it; null: none).
void OVI_SetPopupOwner(void* window);
// What shows a box (OVOS_MessageBox's arguments and answers): the window layer may put its own
// (the SDL2 window's message boxes); null goes back to the operating-system layer's.
typedef int (*PopupPresenter)(const char* caption, const char* text, int kind, int buttons, void* owner);
void OVI_SetPopupPresenter(PopupPresenter presenter);
// Ends the process with an exit code (after flushing the standard streams).
[[noreturn]] void OVI_Terminate(int code);
