/*
 * Loads the program library, gets its interface record and wires it to the engine, then settles
 * the program's names, configuration, single-instance lock and video size. OVI_LoadProgram sets
 * core.program and core.program_library; the other functions read core.program, so it must run
 * first. A missing library or an interface version mismatch shows a popup and calls OVI_Terminate,
 * the mismatch case after installing a built-in fallback record. A library with neither entry
 * point, or one that makes no record, makes the load return false. The named instance mutex lives
 * in this file, and OVI_UnloadProgram releases it together with the library.
 */
#include "core/program.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "base/popups.h"
#include "core/resolution.h"
#include "core/service_table.h"
#include "core/video.h"
#include "os/ov_os.h"
#include "platform/ov_window.h"
#include "render/renderer.h"

namespace {

// Filled by OV_GetProgramInterface; it lives for the whole run, since core.program can point into
// it.
ProgramInterface program_buffer;  // the record OV_GetProgramInterface fills
OVOS_NamedMutex* instance_mutex;

// The built-in record that only shows why the real program cannot run.
ov_bool OV_CALL FallbackInit(void) { return 1; }
void OV_CALL FallbackNothing(void) {}
void OV_CALL FallbackUpdate(float) {}
void OV_CALL FallbackRender(float) {}
int OV_CALL FallbackEvent(ProgramEvent) { return 0; }
// Zeroed and filled by InstallFallbackProgram: its callbacks do nothing, init reports success and
// events return 0.
ProgramInterface fallback_program;

void InstallFallbackProgram() {
  memset(&fallback_program, 0, sizeof fallback_program);
  fallback_program.api_version = OV_INTERFACE_VERSION;
  fallback_program.video.windowed = 1;
  fallback_program.init = FallbackInit;
  fallback_program.shutdown = FallbackNothing;
  fallback_program.update = FallbackUpdate;
  fallback_program.render = FallbackRender;
  fallback_program.event = FallbackEvent;
  fallback_program.ov = &service_table;
  core.program = &fallback_program;
  core.fallback_program = true;
}

// Copies a record text into a 32-byte name: at most 31 characters, always terminated.
void CopyName(char* out, const char* text, size_t text_size) {
  // strnlen keeps the read inside the record's field even when the field has no terminator; out
  // must hold 32 bytes.
  size_t length = strnlen(text, text_size);
  if (length > 31) length = 31;
  memcpy(out, text, length);
  out[length] = 0;
}

const char* OrientationName(int code) {
  if (code == ORIENTATION_PORTRAIT || code == ORIENTATION_PORTRAIT_UPSIDE_DOWN) return "PORTRAIT";
  if (code == ORIENTATION_LANDSCAPE_LEFT || code == ORIENTATION_LANDSCAPE_RIGHT) return "LANDSCAPE";
  return "UNKNOWN";
}

}  // namespace


void OVI_CheckProgramInformation() {
  const ProgramInterface* record = core.program;
  // Names longer than 31 characters are cut at 31 so that the 32-byte strings never overflow.
  CopyName(core.developer_name, record->developer_name, sizeof record->developer_name);
  CopyName(core.program_name, record->title, sizeof record->title);
  // The program name is reduced to '-' and ASCII letters and digits, with everything else becoming
  // '_': "My Game!" turns into "My_Game_".
  for (char* c = core.program_name; *c; ++c) {
    bool keep = *c == '-' || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!keep) *c = '_';
  }
  // Empty names get fixed defaults, so both names are non-empty from here on.
  if (!core.developer_name[0]) strcpy(core.developer_name, "Tarnwick");
  if (!core.program_name[0]) strcpy(core.program_name, "unknown");
  // The warnings check the record itself, not the copies, so a name that got a default still
  // reports.
  if (!record->title[0]) OV_Report(LOG_WARNING, "Program doesn't have parm title set: set value prog->title");
  if (!record->id[0]) OV_Report(LOG_WARNING, "Program doesn't have parm id set: set value prog->id");
  if (!record->version[0])
    OV_Report(LOG_WARNING, "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"");
  if (!record->developer_name[0])
    OV_Report(LOG_WARNING, "Program doesn't have parm developer: set value prog->developer_name");
}

bool OVI_LoadProgram() {
  OV_LogLevel(LOG_SYSTEM, "Loading program implementation...");
  void* library = OVOS_LoadLibrary(OV_PROGRAM_LIBRARY);
  if (!library) {
    OV_LogLevel(LOG_SYSTEM, "%s", OVOS_LibraryError());
    // After the popup, the run is ended through OVI_Terminate(1).
    OVI_Popup(0, "ORVEL", "Could not locate Program library file. Please download and install the application again.");
    OVI_Terminate(1);
  }
  core.program_library = library;

  ProgramInterface* record = nullptr;
  // The buffer is cleared before each attempt, so fields the library leaves unset read as zero.
  memset(&program_buffer, 0, sizeof program_buffer);
  auto get_program_interface =
      reinterpret_cast<OV_GetProgramInterfaceFunction>(OVOS_GetSymbol(library, "OV_GetProgramInterface"));
  // OV_GetProgramInterface is preferred: it fills the engine's buffer for the given version, and a
  // zero result means no record. OV_GetInterface is tried only when that symbol is absent, and it
  // returns the library's own record.
  if (get_program_interface) {
    if (get_program_interface(&program_buffer, OV_INTERFACE_VERSION)) record = &program_buffer;
  } else {
    auto get_interface = reinterpret_cast<OV_GetInterfaceFunction>(OVOS_GetSymbol(library, "OV_GetInterface"));
    if (!get_interface) {
      OVI_ShowPopup(2, "Program library file bad: Interface not found. Please download and install the application again.");
      OVOS_FreeLibrary(library);
      core.program_library = nullptr;
      return false;
    }
    record = get_interface();
  }
  if (!record) {
    OVI_ShowPopup(2, "Program library file bad: Program couldn't be created. Please download and install the application again.");
    return false;
  }

  OV_LogLevel(LOG_SYSTEM, "Validating program implementation...");
  // On a matching version, the record gets the service table, the command line and the developer
  // flag before it becomes core.program.
  if (record->api_version == OV_INTERFACE_VERSION) {
    record->ov = &service_table;
    record->video.command_line = core.command_line;
    record->video.developer_mode = core.developer_mode;
    core.program = record;
    OV_Log("Program implementation validation OK.");
    return true;
  }

  // The version is read before the library is freed, since a record from OV_GetInterface belongs
  // to the library.
  int found = record->api_version;
  OV_Log("Unloading ProgImp Library.");
  OVOS_FreeLibrary(library);
  core.program_library = nullptr;
  InstallFallbackProgram();
  fallback_program.video.developer_mode = core.developer_mode;
  char text[512];
  // %.4d pads to four digits: version 42 prints as 0042.
  snprintf(text, sizeof text,
           "Program library uses incompatible ORVEL interface (%.4d instead of %.4d). This program cannot run.\n\n"
           "Use <app>/tools/update-local-orvel-version.bat to update sources and then rebuild your binaries.",
           found, OV_INTERFACE_VERSION);
  OV_LogLevel(LOG_SYSTEM, "%s", text);
  OVI_ShowPopup(2, text);
  fallback_program.video.developer_mode = 0;
  OVI_Terminate(core.unattended ? 1 : 0);  // an automated build must see that the game cannot run
}

void OVI_ApplyConfigurationToProgram() {
  ProgramInterface* record = core.program;
  // Only the interface version and the five callbacks survive; every other field, names included,
  // comes from core.default_program.
  ProgramInterface saved = *record;
  *record = core.default_program;
  record->api_version = saved.api_version;
  record->init = saved.init;
  record->shutdown = saved.shutdown;
  record->update = saved.update;
  record->render = saved.render;
  record->event = saved.event;
  record->ov = &service_table;
  // A requested size left at 0 in either direction takes the program's own size: requested 0x0
  // with program video 1280x720 becomes 1280x720.
  if (core.requested.width == 0 || core.requested.height == 0) {
    core.requested.width = saved.video.width;
    core.requested.height = saved.video.height;
  }
  record->video.command_line = core.command_line;
  record->video.developer_mode = core.developer_mode;
}

void OVI_CheckInstance() {
  OV_LogLevel(LOG_SYSTEM, "Checking for multiple program instances...");
  // Skipped when there is no program or when several instances are allowed.
  if (!core.program || core.allow_multiple_instances) return;
  bool exists = false;
  char name[33];
  // The mutex name is the program id, cut to 31 characters.
  CopyName(name, core.program->id, sizeof core.program->id);
  instance_mutex = OVOS_CreateNamedMutex(name, &exists);
  // If the mutex already exists, this process drops its handle. It ends only when a window with
  // the program's title is found; otherwise the run goes on without holding the mutex.
  if (exists) {
    OVOS_CloseNamedMutex(instance_mutex);
    instance_mutex = nullptr;
    if (OVI_FindOtherInstanceWindow(core.program->title)) {
      // The fallback record has no library to unload.
      if (!core.fallback_program) OVI_UnloadProgram();
      OVI_Terminate(0);
    }
  }
  OV_LogLevel(LOG_SYSTEM, "No other instances running.");
}

void OVI_CheckVideoParameters() {
  ProgramInterface* record = core.program;
  // Both the current and the requested parameters start from the program's own video record.
  core.current = record->video;
  core.requested = core.current;
  OV_Log("Checking parameters with the program before video init.");
  if (record->event) {
    ProgramEvent event = {};
    event.type = OV_EVENT_CHECK_VIDEO_PARAMETERS;
    // The addresses of the service table and of the video record are passed as ints in the event
    // words.
    event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(&service_table));
    event.word[1] = static_cast<int>(reinterpret_cast<intptr_t>(&record->video));
    record->event(event);
  }
  // Developer runs are always windowed, and this is applied after the program has answered the
  // event.
  if (core.developer_mode) record->video.windowed = 1;
  bool chosen = false;
  VideoParameters& video = record->video;
  // The program's size is honoured only with FREE_RESOLUTION and only when the renderer reports it
  // as supported. Otherwise OVI_SelectOptimalResolution picks one, starting from the program's
  // record.
  if (video.width && video.height && OVI_HasFeature("FREE_RESOLUTION")) {
    OV_Log("Checking if program selected resolution (%dx%d %s) is supported by device.", video.width, video.height,
           video.windowed ? "windowed" : "fullscreen");
    if (core.renderer && core.renderer->IsResolutionSupported(video.width, video.height, video.windowed)) {
      core.requested = video;
      chosen = true;
    } else {
      OV_Log("Resolution is not supported, falling back to autoselected resolution for this run.");
    }
  }
  if (!chosen) {
    core.requested = video;
    OVI_SelectOptimalResolution(video.windowed, false);
  }
  // Whatever was chosen becomes current and is written back into the program's record.
  core.current = core.requested;
  video.width = core.requested.width;
  video.height = core.requested.height;
  video.windowed = core.requested.windowed;
}

void OVI_SettleOrientationAndSize() {
  VideoParameters& video = core.program->video;
  // A square reference counts as landscape.
  bool portrait = video.reference_width < video.reference_height;
  core.supported_orientations = portrait ? ORIENTATIONS_PORTRAIT : ORIENTATIONS_LANDSCAPE;
  core.orientation_target = core.orientation_current = portrait ? ORIENTATION_PORTRAIT : ORIENTATION_LANDSCAPE_RIGHT;
  // Set first from the desktop's shape, and set again at the end from the native size.
  screen_info.native_orientation = screen_info.desktop_width > screen_info.desktop_height ? 4 : 1;
  // An unknown native size falls back to the override size.
  if (screen_info.native_width == 0 || screen_info.native_height == 0) {
    screen_info.native_width = core.override_width;
    screen_info.native_height = core.override_height;
  }
  // A zero size, or a set override_size, makes the override size the video size: video 0x0 with
  // override 1280x720 becomes 1280x720.
  if (video.width == 0 || video.height == 0 || core.override_size) {
    OV_Log("Important parameter is 0: width=%d height=%d override=%d. Forcing override.", video.width, video.height,
           core.override_size);
    video.width = core.override_width;
    video.height = core.override_height;
    OV_Log("Parameters after override: width=%d height=%d override=%d.", video.width, video.height,
           core.override_size);
  }
  // Unless the resolution is forced, the native and override sizes follow the video size.
  if (!core.force_resolution) {
    screen_info.native_width = core.override_width = video.width;
    screen_info.native_height = core.override_height = video.height;
  }
  screen_info.native_orientation = screen_info.native_width >= screen_info.native_height ? 4 : 1;
  OV_Log("Program orientation: %s.", OrientationName(core.orientation_current));
  OV_Log("Native device screen buffer orientation: %s.", OrientationName(screen_info.native_orientation));
}

void OVI_UnloadProgram() {
  // Clears the library, the program pointer and the instance mutex, so the program must be loaded
  // again before it is used.
  if (core.program_library) OVOS_FreeLibrary(core.program_library);
  core.program_library = nullptr;
  core.program = nullptr;
  OVOS_CloseNamedMutex(instance_mutex);
  instance_mutex = nullptr;
}
