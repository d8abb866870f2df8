// The extension call: named functions with one text argument, answered with an engine-owned
// text (valid until the next call) or null.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/platforms.h"
#include "base/text.h"
#include "base/threads.h"
#include "core/overlay.h"
#include "core/service_table.h"
#include "filesystem/paths.h"
#include "input/input.h"
#include "platform/ov_window.h"
#include "render/renderer.h"
#include "resources/bitmaps.h"
#include "services/module_registry.h"
#include "services/service_tables.h"

namespace {

// Shared by every formatted answer: each call to Answer overwrites it, so a text returned earlier
// changes when the next formatted answer is made.
char answer[1100];

// Formats into the shared buffer and returns it; vsnprintf cuts longer results to 1099 characters
// plus the terminator.
const char* Answer(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(answer, sizeof answer, format, arguments);
  va_end(arguments);
  return answer;
}

// A null on either side never matches, so a missing parameter falls past every comparison.
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Returns the code of the first language, in table order, whose name appears anywhere in the
// command line; for example, a line containing "French" gives "fr". Returns null when no name
// appears.
const char* Language() {
  static const char* const names[][2] = {
      {"English", "en"}, {"Spanish", "es"}, {"French", "fr"},   {"Italian", "it"}, {"Portuguese", "pt"},
      {"German", "de"},  {"Mandarin", "mdr"}, {"Chinese", "zh"}, {"Japanese", "ja"}, {"Korean", "ko"},
      {"Arabic", "ar"},  {"Hindi", "hi"},    {"Urdu", "ur"},     {"Bengali", "bn"}, {"Punjabi", "pa"},
      {"Russian", "ru"}};
  // A missing command line is searched as empty, so no name matches.
  const char* line = core.command_line ? core.command_line : "";
  for (const auto& name : names)
    if (strstr(line, name[0])) return name[1];
  return nullptr;
}

const char* RendererAnswer(const char* parameter) {
  RendererImplementation* renderer = core.renderer;
  if (!renderer) return nullptr;
  if (Is(parameter, "SupportedResolutions")) return renderer->GetSupportedResolutions();
  // The eye set by the frame's render pass is 0 for a single pass and 1 or 2 for the stereo
  // passes.
  if (Is(parameter, "EyeMode")) return core.eye == 1 ? "Left" : core.eye == 2 ? "Right" : "Mono";
  if (Is(parameter, "MaximumTextureSize")) return Answer("%d", renderer->GetMaximumTextureSize());
  return nullptr;
}

const char* ProgramInfoAnswer(const char* parameter) {
  // Without a program the answer is the text "null", not a null pointer.
  if (Is(parameter, "ProgramId")) return core.program ? Answer("%s", core.program->id) : "null";
  if (Is(parameter, "Features")) {
    // The comma is added only when both lists are non-empty: "A" and "B" give "A,B", while "A" and
    // "" give "A".
    const char* comma = core.program_features[0] && core.variant_features[0] ? "," : "";
    return Answer("%s%s%s", core.program_features, comma, core.variant_features);
  }
  if (Is(parameter, "ControlInterfaces")) return Answer("%s", core.control_interfaces);
  return nullptr;
}

// The forced variant "PLATFORM" or "PLATFORM/SIZE"; part 0 or 1 of it, null when not forced.
const char* ForcedVariantPart(int part) {
  if (!core.force_variant[0]) return nullptr;
  const char* slash = strchr(core.force_variant, '/');
  // Without a slash, at most 63 characters are kept. For "PC/LARGE" the slash is at offset 2, so
  // part 0 is "PC" and part 1 is "LARGE". Both parts are written to the shared buffer.
  if (part == 0) return Answer("%.*s", slash ? static_cast<int>(slash - core.force_variant) : 63, core.force_variant);
  return slash ? Answer("%s", slash + 1) : nullptr;
}

const char* PlatformInfoAnswer(const char* parameter) {
  if (Is(parameter, "DeviceModel")) return system_information.device_model;
  if (Is(parameter, "OS")) return system_information.operating_system;
  if (Is(parameter, "UniqueId")) return system_information.unique_id;
  if (Is(parameter, "GPUDesc")) return system_information.graphics_adapter;
  if (Is(parameter, "CPUDesc")) return system_information.processor;
  // These keys only log a warning, and the caller gets null.
  if (Is(parameter, "OSMajor") || Is(parameter, "OSMinor") || Is(parameter, "OrvelImp")) {
    OV_Report(LOG_WARNING, "PlatformInfo.%s is removed.", parameter);
    return nullptr;
  }
  if (Is(parameter, "DesktopWidth")) return Answer("%d", screen_info.desktop_width);
  if (Is(parameter, "DesktopHeight")) return Answer("%d", screen_info.desktop_height);
  if (Is(parameter, "PlatformId")) {
    const char* forced = ForcedVariantPart(0);
    // A forced variant hides the detected platform.
    return forced ? forced : PlatformName(system_information.platform_id);
  }
  if (Is(parameter, "ScreenSizeId")) {
    const char* forced = ForcedVariantPart(1);
    return forced ? forced : ScreenSizeName(system_information.screen_size_id);
  }
  return nullptr;
}

// The custom dialog of test runs: nothing is shown; the program hears at once, through the
// extension event "SEND_OK" carrying the text, that the dialog sent it.
const char* CustomDialogSend(const char* text) {
  OV_Log("GameCustomDialogSend: '%s'", text ? text : "");
  char* kind = OVI_DuplicateText("SEND_OK");
  char* sent = OVI_DuplicateText(text);
  // If either copy fails, both are freed and null is returned; free ignores the null one.
  if (!kind || !sent) {
    free(kind);
    free(sent);
    return nullptr;
  }
  ProgramEvent event = {};
  event.type = OV_EVENT_EXTENSION;
  // Event words are 32 bits: the texts travel as addresses in the 32-bit runtime.
  event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(kind));
  event.word[1] = static_cast<int>(reinterpret_cast<intptr_t>(sent));
  // Both copies go along as the event's owned blocks, so they are not freed here.
  void* owned[] = {kind, sent};
  OVI_PostOwnedEvent(&event, owned, 2);
  return "OK";
}

}  // namespace

// Handlers are tried in a fixed order, and the first non-null answer wins. Services and windows
// come before the built-in words, the modules come after them, and then the renderer and input are
// asked last.
const char* OV_CALL OV_CallExtension(const char* function, const char* parameter, ...) {
  if (!function) return nullptr;
  // The reload does not end the call: the same words still go on to the handlers below.
  if (Is(function, "Cache") && Is(parameter, "ReloadBitmaps")) OVI_ReloadBitmaps();
  if (const char* service = OVS_ServiceExtension(function, parameter)) return service;
  if (const char* windows = OVI_WindowExtension(function, parameter)) return windows;
  // When the command line names no language, GetLanguage falls through, so a later handler may
  // still answer it.
  if (Is(function, "GetLanguage")) {
    const char* language = Language();
    if (language) return language;
  }
  // The test answers apply only when a program is loaded and either TEST_EXTENSIONS is a feature
  // or developer mode is on.
  if (core.program && (OVI_HasFeature("TEST_EXTENSIONS") || core.developer_mode)) {
    if (Is(function, "GameCustomDialogSend")) return CustomDialogSend(parameter);
    if (Is(function, "Facebook_IsAvailable") || Is(function, "Twitter_IsAvailable") ||
        Is(function, "_SinaWeibo_IsAvailable"))
      return "YES";
  }
  if (Is(function, "Console_AddCommand")) {
    // The command is registered with a null second argument, and the call always answers null.
    if (service_table.OV_AddConsoleCommand) service_table.OV_AddConsoleCommand(parameter, nullptr);
    return nullptr;
  }
  if (Is(function, "Renderer")) return RendererAnswer(parameter);
  if (Is(function, "ProgramInfo")) return ProgramInfoAnswer(parameter);
  if (Is(function, "GetProductValue")) return service_table.OV_GetProductValue(parameter);
  if (Is(function, "PlatformInfo")) return PlatformInfoAnswer(parameter);
  if (Is(function, "GetDate") || Is(function, "GetTimeStamp")) {
    OV_Date date;
    OV_GetDate(&date);
    // The month, day, hour and minute are zero-padded to two digits, giving year-month-day for
    // GetDate and year-month-day:hour-minute for GetTimeStamp.
    if (Is(function, "GetDate")) return Answer("%d-%.2d-%.2d", date.year, date.month, date.day);
    return Answer("%d-%.2d-%.2d:%.2d-%.2d", date.year, date.month, date.day, date.hour, date.minute);
  }
  if (Is(function, "Hacks") && Is(parameter, "AllowAllResolutions")) {
    // Nothing on this path clears the flag once it is set.
    core.allow_all_resolutions = true;
    return nullptr;
  }
  if (const char* module = OVS_ModulesCallExtension(function, parameter)) return module;
  if (Is(function, "UI") && (Is(parameter, "BeginKeyboardInput") || Is(parameter, "EndKeyboardInput"))) {
    OV_Report(LOG_WARNING, "Unimplemented.");
    return nullptr;
  }
  if (Is(function, "RefreshMemUsageEstimates")) {
    OVI_RefreshMemoryEstimates();
    return nullptr;
  }
  if (Is(function, "ListResourceUsage")) {
    OVI_ListResourceUsage();
    return nullptr;
  }
  if (Is(function, "SwitchProgramBasePath")) {
    // A null or empty path only warns and leaves the base folder as it was.
    if (!parameter || !*parameter) OV_Report(LOG_WARNING, "SwitchProgramBasePath new path parameter invalid.");
    else OVFS_SetBaseFolder("res", parameter);
    return nullptr;
  }
  if (Is(function, "SwitchUserDataPath")) {
    // A null or empty path is ignored without a warning.
    if (parameter && *parameter) OVFS_SetBaseFolder("user", parameter);
    return nullptr;
  }
  if (Is(function, "GetOverlayZoom")) return Answer("%g", OVI_OverlayZoom());
  if (Is(function, "SetOverlayZoom")) {
    // atof reads a text that is not a number as 0.
    if (parameter) OVI_SetOverlayZoom(static_cast<float>(atof(parameter)));
    return nullptr;
  }
  // The renderer is asked only once it exists and reports ready.
  if (core.renderer && core.renderer_ready) {
    const char* renderer_answer = core.renderer->CallExtension(function, parameter);
    if (renderer_answer) return renderer_answer;
  }
  // Input answers last, and whatever it returns, null included, is the call's answer.
  return OVI_InputCallExtension(function, nullptr);
}
