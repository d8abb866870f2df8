// The subsystem list: the order in which the engine starts, runs its frames and stops. A new
// subsystem adds its row here (and its folder and library); the core's own steps between the
// subsystems are rows too, so the whole start-up reads top to bottom in one table.
#include "core/subsystems.h"

#include <string.h>

#include "base/console.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/popups.h"
#include "core/configuration.h"
#include "core/hot_reload.h"
#include "core/input_replay.h"
#include "core/packages.h"
#include "core/program.h"
#include "core/renderers.h"
#include "core/run_switches.h"
#include "core/service_table.h"
#include "core/video.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "input/input.h"
#include "platform/ov_window.h"
#include "platform/platform_slots.h"
#include "render/render_slots.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/image_loader.h"
#include "resources/text.h"
#include "services/module_registry.h"
#include "services/service_tables.h"
#include "shaders/shader_cache.h"
#include "sound/sounds.h"

namespace {

// ---- Files: the file system starts first, with the default folders.
bool StartFiles() {
  if (!OVFS_Start()) return false;
  OVD_SetRenameFunction(OVFS_RenameFile);  // data bases are saved whole or not at all
  OVFS_SetupBasePaths("Tarnwick", "unknown");
  return true;
}

// ---- Configuration: prog.xml and developer.xml, the feature switches, the program's names and
// with them the user folders, the desktop size.
bool ReadConfiguration() {
  core.program = &core.default_program;
  OVI_ReadConfiguration();
  VideoParameters& video = core.program->video;
  if (OVI_HasFeature("MULTITOUCH") || OVI_HasFeature("MULTIMOUSE")) video.multitouch = core.multitouch = true;
  if (OVI_HasFeature("AUTOSCALE")) core.autoscale = true;
  if (OVI_HasFeature("NO_SOUND")) video.no_sound = core.no_sound = true;
  OVI_CheckProgramInformation();
  OVFS_SetupBasePaths(core.developer_name, core.program_name);
  OVFS_CreateUserFolders(core.developer_name, core.program_name);
  OVI_DesktopSize(&screen_info.desktop_width, &screen_info.desktop_height);
  return true;
}

// ---- Log and console.
bool StartLog() {
  OVI_ResetConsole(core.console_toggle_key);
  OVI_StartLogging(core.console_enabled, core.logging_enabled, core.logging_verbose_level);
  OV_LogLevel(LOG_SYSTEM, "Logging Verbose Level set to %d.", core.logging_verbose_level);
  return true;
}

void CloseLog() {
  OV_Log("Shutdown successful. Closing console and logging.");
  const char* open_files[64];
  int listed = OVFS_OpenFileNames(open_files, 64);
  OVI_CloseLog(OVFS_OpenFileCount(), open_files, listed);
  OVI_CloseConsole();
}

// ---- The program library: loaded, validated, configured; one instance at a time.
bool LoadProgram() {
  if (!OVI_LoadProgram()) return false;
  OVI_ApplyConfigurationToProgram();
  core.allow_multiple_instances = OVI_HasFeature("ALLOW_MULTIPLE_PROGRAM_INSTANCES");
  OVI_CheckInstance();
  return true;
}

void UnloadProgram() {
  if (!core.fallback_program) {
    OV_LogLevel(LOG_SYSTEM, "Unloading ProgImp Library.");
    OVI_UnloadProgram();
  }
  OVI_ClearEventQueue();
}

// ---- The window.
bool CreateMainWindow() {
  ProgramInterface* program = core.program;
  if (!OVI_CreateWindow(program->title, core.requested.width, core.requested.height, core.requested.windowed)) {
    OV_Report(LOG_ERROR, "Unable to create window. Please try rebooting your system.");
    return false;
  }
  return true;
}

void DestroyMainWindow() {
  if (!OVI_WindowExists()) return;
  OV_Log("Destroying window...");
  OVI_DestroyWindow();
}

// ---- The renderer: chosen at pre-initialisation (one slot of the table follows it), started at
// initialisation.
bool ChooseRenderer() {
  if (!core.renderer) {
    core.renderer = OVI_SelectRenderer();
    if (core.renderer) OVI_FillServiceTable();
  }
  return true;
}

bool StartRenderer() {
  core.in_renderer_init = true;
  bool started = OVI_InitializeRenderer();
  core.in_renderer_init = false;
  if (started) return true;
  OV_LogLevel(LOG_ERROR,
              "Unable to initialize the renderer ('%s'). Tried all listed renderers but was unable to initialize any.",
              core.renderer_implementation);
  char text[1024];
  snprintf(text, sizeof text,
           "Unable to initialize the graphics (%dx%d %s). Please try restarting the application.\n"
           "If that doesn't help, consider updating your display adapter driver software.\n"
           "For more information on how to do this, please see your hardware \nmanufacturer's support page.",
           core.requested.width, core.requested.height, core.requested.windowed ? "windowed" : "fullscreen");
  OVI_ShowPopup(2, text);
  OVI_DestroyWindow();
  return false;
}

void StopRenderer() {
  core.in_frame = true;
  OVI_ShutdownRenderer();
  core.renderer = nullptr;
}

// ---- Packages: mounted early, so that the extension modules (the next row) find their files;
// then the addon packages leave again, and come the locale, the video parameters the program asks
// for, the switches read once, and the search path "res://".
bool MountEarlyPackages() {
  OVI_MountPackageList(core.packages, true);
  OVI_MountPackageList(core.addon_packages, true);
  return true;
}

bool SettlePackages() {
  OVI_UnmountPackageList(core.addon_packages);
  OVI_ApplyLocale();
  OVI_CheckVideoParameters();
  OVI_AddPackages();
  OVI_SettleOrientationAndSize();
  core.print_reference_count_changes = OVI_HasFeature("PRINT_REFERENCE_COUNT_CHANGES");
  core.hide_cursor = OVI_HasFeature("HIDE_CURSOR");
  if (OVI_HasFeature("UNLIMITED_MEMORY")) {
    core.unlimited_memory = true;
    OV_Log("Virtually unlimited memory mode active.");
  }
  OV_AddSearchPath("res://", 0);
  return true;
}

// ---- Bitmaps and images.
bool CreateImageLoader() {
  OV_LogLevel(LOG_SYSTEM, "Image loader initializing...");
  OVI_ImageLoader();
  return true;
}

// ---- Fonts: the text settings start afresh and the TrueType font is prepared for the characters
// that fonts lack.
bool PrepareFonts() {
  OVI_ResetTextSettings();
  OVI_InitializeGlobalFont();
  return true;
}

// ---- Input.
bool StartInput() {
  OVI_CreateInputImplementations();
  return true;
}

void UpdateInput(float) { OVI_UpdateInputImplementations(); }

// In start-up order; each row names only the hooks it has (GCC 12 warns about the others).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const Subsystem subsystems[] = {
    {.name = "engine state", .fill_slots = OVI_FillBaseSlots},  // log, time, mutexes, threads, events
    {.name = "core", .fill_slots = OVI_FillCoreSlots},          // quit, features, reinitialise, extension call
    {.name = "platform", .fill_slots = OVI_FillPlatformSlots},  // cursor, web requests
    {.name = "files", .fill_slots = OVFS_FillSlots, .pre_initialize = StartFiles, .shutdown = OVFS_Stop},
    {.name = "configuration", .pre_initialize = ReadConfiguration},
    {.name = "log", .pre_initialize = StartLog, .shutdown = CloseLog},
    {.name = "run switches",  // -frames and -screenshot
     .pre_initialize = OVI_StartRunSwitches,
     .shutdown = OVI_FinishRunSwitches,
     .before_present = OVI_CaptureFrameIfAsked,
     .after_present = OVI_CountPresentedFrame},
    {.name = "hot reload",  // developer runs: edited assets are read again at the frame's start
     .pre_initialize = OVI_StartHotReload,
     .shutdown = OVI_StopHotReload,
     .frame_begin = OVI_ReloadChangedAssets},
    {.name = "program", .pre_initialize = LoadProgram, .shutdown = UnloadProgram},
    {.name = "window", .initialize = CreateMainWindow, .shutdown = DestroyMainWindow},
    {.name = "renderer",
     .fill_slots = OVI_FillRenderSlots,
     .pre_initialize = ChooseRenderer,
     .initialize = StartRenderer,
     .shutdown = StopRenderer},
    {.name = "packages", .pre_initialize = MountEarlyPackages},
    {.name = "services",
     .fill_slots = OVS_FillSlots,
     .pre_initialize = OVS_SetUpModules,
     .shutdown = OVS_ShutdownModules,
     .frame_begin = OVS_UpdateModules,
     .pauses_frame = OVS_ModulesPause},
    {.name = "video parameters", .pre_initialize = SettlePackages},
    {.name = "bitmaps",
     .fill_slots = OVI_FillBitmapSlots,
     .pre_initialize = CreateImageLoader,
     .after_passes = OVI_ProcessResourceQueue,
     .renderer_stopping = OVI_DropBitmapTextures,
     .renderer_started = OVI_RestoreBitmaps},
    {.name = "shaders",
     .fill_slots = OVI_FillShaderSlots,
     .renderer_stopping = OVI_ReleaseShaderHardware,
     .renderer_started = OVI_RestoreShaders},
    {.name = "fonts",
     .fill_slots = OVI_FillTextSlots,
     .after_passes = OVI_ProcessFontQueue,
     .renderer_stopping = OVI_ReleaseFontAtlases,
     .renderer_started = OVI_RestoreFontAtlases},
    {.name = "input",
     .initialize = StartInput,
     .shutdown = OVI_ShutdownInputImplementations,
     .frame_begin = UpdateInput,
     .after_present = OVI_PostUpdateInputImplementations,
     .set_active = OVI_SetInputImplementationsActive},
    {.name = "input replay",  // -record and -replay, after the input implementations have run
     .pre_initialize = OVI_StartInputReplay,
     .shutdown = OVI_FinishInputReplay,
     .frame_begin = OVI_InputReplayFrameBegin,
     .after_present = OVI_InputReplayAfterPresent,
     .frame_step = OVI_InputReplayStep},
    {.name = "sound",
     .fill_slots = OVI_FillSoundSlots,
     .initialize = OVI_StartSound,
     .shutdown = OVI_StopSound,
     .frame_begin = OVI_UpdateSound,
     .video_reinitialized = OVI_ReinitializeSound},
    {.name = "global font", .initialize = PrepareFonts},
};
#pragma GCC diagnostic pop
const int subsystem_count = static_cast<int>(sizeof subsystems / sizeof subsystems[0]);

// Shutdown runs in the order the process ends in: the last frame's screenshot and the recording's
// end, the watcher of edited assets, the extension modules (right after the program's shutdown,
// so that they can flush and close their services), sound, then the renderer, the window and the input implementations it fed, the
// program library, the log and last the file system.
const char* const shutdown_order[] = {"run switches", "input replay", "hot reload", "services", "sound", "renderer",
                                      "window",       "input",        "program",    "log",      "files"};

const Subsystem* Find(const char* name) {
  for (const Subsystem& subsystem : subsystems)
    if (strcmp(subsystem.name, name) == 0) return &subsystem;
  return nullptr;
}

}  // namespace

const Subsystem* OVI_Subsystems(int* count) {
  *count = subsystem_count;
  return subsystems;
}

const char* const* OVI_ShutdownOrder(int* count) {
  *count = static_cast<int>(sizeof shutdown_order / sizeof shutdown_order[0]);
  return shutdown_order;
}

int OVI_SubsystemsFrameStep(int milliseconds) {
  for (const Subsystem& s : subsystems)
    if (s.frame_step) milliseconds = s.frame_step(milliseconds);
  return milliseconds;
}

bool OVI_SubsystemsPauseFrame() {
  bool paused = false;
  for (const Subsystem& s : subsystems)
    if (s.pauses_frame && s.pauses_frame()) paused = true;
  return paused;
}

void OVI_FillSubsystemSlots(EngineServices* table) { OVI_CallSubsystems(&Subsystem::fill_slots, table); }

bool OVI_PreInitializeSubsystems() {
  for (const Subsystem& s : subsystems)
    if (s.pre_initialize && !s.pre_initialize()) return false;
  return true;
}

bool OVI_InitializeSubsystems() {
  for (const Subsystem& s : subsystems)
    if (s.initialize && !s.initialize()) return false;
  return true;
}

void OVI_ShutdownSubsystems() {
  for (const char* name : shutdown_order) {
    const Subsystem* s = Find(name);
    if (s && s->shutdown) s->shutdown();
  }
}
