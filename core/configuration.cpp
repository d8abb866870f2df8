#include "core/configuration.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "base/platforms.h"
#include "base/popups.h"
#include "core/lifecycle.h"
#include "core/packages.h"
#include "core/program.h"
#include "core/renderers.h"
#include "core/service_table.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "input/key_names.h"
#include "platform/system_information.h"

namespace {

const char* const kProgXml = "res://prog.xml";
const char* const kDeveloperXml = "res://developer.xml";

// A null node yields null for every key, so ReadApplication can be given a missing APPLICATION
// node and change nothing.
const char* Get(const DataNode* node, const char* key) { return node ? node->GetParameter(key) : nullptr; }

// Only the first character is tested: "1", "true" and "t" are true, while "0", "false", "yes",
// "TRUE", the empty string and null are false.
bool IsTrue(const char* value) { return value && (value[0] == '1' || value[0] == 't'); }

// Copies a configured value into a fixed field. A value that does not fit is shortened at a
// character boundary (never inside a UTF-8 sequence) and the shortening is logged, so that
// nothing is written past the field.
void SetText(char* field, size_t size, const char* value, const char* key) {
  // A null value empties the field.
  if (!value) value = "";
  size_t length = strlen(value);
  // A value of exactly the field's size does not fit either, because the terminator needs a byte.
  // The size must be at least 1.
  if (length >= size) {
    // When the cut lands on a UTF-8 continuation byte, it steps back to just before the sequence's
    // lead byte. For example, "ab\xC3\xA9" in a 4-byte field starts at length 3; value[3] is 0xA9,
    // a continuation byte, so the length becomes 2 and "ab" is kept.
    length = size - 1;
    while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) --length;
    OV_LogLevel(LOG_WARNING, "Configuration: '%s' is longer than %d characters and is shortened to '%.*s'.", key,
                static_cast<int>(size - 1), static_cast<int>(length), value);
  }
  // OVI_ApplyLocale passes core.locale through SetLocale, which copies it onto itself.
  memmove(field, value, length);  // the value may be the field itself
  field[length] = 0;
}

// N is deduced from the array, so the size passed always matches the field.
template <size_t N>
void SetText(char (&field)[N], const char* value, const char* key) {
  SetText(field, N, value, key);
}

// Appends ",word" (just "word" to an empty list).
template <size_t N>
void AppendText(char (&field)[N], const char* value, const char* key) {
  // The list is joined in a std::string, so it may outgrow the field; SetText then shortens it and
  // logs the shortening.
  std::string text = field;
  if (!text.empty()) text += ',';
  text += value;
  SetText(field, text.c_str(), key);
}

std::string LibraryName(const std::string& name) {
  // "ri_gl" becomes "ri_gl.dll", while "ri_gl.dll" is left as it is. A name shorter than four
  // characters always gets the suffix.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dll") != 0) return name + ".dll";
  return name;
}

// Calls visit with each non-empty name of a comma-separated list.
template <typename Visit>
void ForEachName(const char* list, Visit visit) {
  std::string text = list;
  size_t start = 0;
  // Using <= lets the segment after the last comma be visited. For "a,,b," the visits are "a" and
  // "b"; the empty segments are skipped, and start ends at size + 1.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!name.empty()) visit(name);
    start = end + 1;
  }
}

// Each name of a comma-separated list with ".dll" where it is missing.
std::string LibraryNames(const char* list) {
  std::string out;
  // For example, "in_pad,in_kb.dll" becomes "in_pad.dll,in_kb.dll".
  ForEachName(list, [&out](const std::string& name) { out += (out.empty() ? "" : ",") + LibraryName(name); });
  return out;
}

void SetLocale(const char* value) {
  SetText(core.locale, value, "locale");
  // "auto" is replaced by the extension's language, lowered in ASCII only. If the extension
  // returns null, the locale stays "auto".
  if (strcmp(core.locale, "auto") == 0) {
    const char* language = service_table.OV_CallExtension("GetLanguage", nullptr);
    if (language) {
      std::string lower = language;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      SetText(core.locale, lower.c_str(), "locale");
    }
  }
  core.program->video.locale = core.locale;
}

void SetFrameTime(const char* value) {
  char* end;
  double fps = strtod(value, &end);
  // Text after the number is ignored, so "60fps" counts as 60. NaN fails !(fps > 0) and infinity
  // fails isfinite.
  if (end == value || !(fps > 0) || !isfinite(fps)) {
    OV_LogLevel(LOG_WARNING, "prog.xml: fps_limit '%s' is not a positive number; frames are not limited.", value);
    core.program->video.frame_time_ms = 0;
    return;
  }
  // The time is truncated. For example, fps 60 gives 1000 / 62 = 16.1, stored as 16 ms, and fps 30
  // gives 31.25, stored as 31 ms.
  core.program->video.frame_time_ms = static_cast<int>(1000.0 / (fps + 2.0));
}

void SetReferenceResolution(const char* value) {
  int width, height;
  // On a bad size the earlier reference size stays.
  if (!OVI_ParseSize(value, &width, &height, false)) {
    OV_LogLevel(LOG_WARNING, "prog.xml: reference_resolution '%s' is not a size such as 1280x720.", value);
    return;
  }
  core.program->video.reference_width = width;
  core.program->video.reference_height = height;
}

void AddManifests(const char* list) {
  ForEachName(list, [](const std::string& name) { OVFS_AddManifest(("res://" + name).c_str()); });
}

void ReadApplication(const DataNode* node) {
  // Only keys that are present change anything; an absent key keeps the default set by
  // OVI_ReadConfiguration.
  ProgramInterface& record = *core.program;
  if (const char* v = Get(node, "program_id")) SetText(record.id, v, "program_id");
  if (const char* v = Get(node, "name")) SetText(record.title, v, "name");
  if (const char* v = Get(node, "developer")) SetText(record.developer_name, v, "developer");
  if (const char* v = Get(node, "version")) SetText(record.version, v, "version");
  if (const char* v = Get(node, "locale")) SetLocale(v);
  if (const char* v = Get(node, "fps_limit")) SetFrameTime(v);
  if (const char* v = Get(node, "features")) SetText(core.program_features, v, "features");
  if (const char* v = Get(node, "control_interfaces")) SetText(core.control_interfaces, v, "control_interfaces");
  if (const char* v = Get(node, "reference_resolution")) SetReferenceResolution(v);
  if (const char* v = Get(node, "packages")) SetText(core.packages, v, "packages");
  if (const char* v = Get(node, "manifest")) AddManifests(v);
}

// The DEVELOPER node of developer.xml when that file exists, else the one of prog.xml.
const DataNode* DeveloperNode(const DataManager& prog) {
  // The file is opened only to test that it exists. The cached database is then unloaded so the
  // current contents are read. If developer.xml exists but lacks the node, prog.xml's DEVELOPER
  // node is not used in its place.
  FileHandle* file = OV_OpenFile(kDeveloperXml, "rb");
  if (file) {
    OV_CloseFile(file);
    OVD_UnloadDataBase(kDeveloperXml);
    const DataArray* parameters = OVD_GetDataBase(&service_table, kDeveloperXml)->FindArray("PARAMETERS");
    const DataNode* node = parameters ? parameters->FindNode("DEVELOPER") : nullptr;
    if (!node) OV_LogLevel(LOG_WARNING, "developer.xml has no PARAMETERS/DEVELOPER node; it is not used.");
    return node;
  }
  const DataArray* parameters = prog.FindArray("PARAMETERS");
  return parameters ? parameters->FindNode("DEVELOPER") : nullptr;
}

int VerboseLevel(const char* value) {
  // The match is exact and case-sensitive, and an unknown name gives 0, the INFO level.
  static const char* const names[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
  for (int level = 0; level < 4; ++level)
    if (strcmp(value, names[level]) == 0) return level;
  return 0;
}

void ReadDeveloper(const DataNode& node, std::string candidates[2]) {
  VideoParameters& video = core.program->video;
  // developer_mode is read first because the STATIC sound implementation and the DEVELOPER_MODE
  // feature depend on it. A variant's sound_implementation, read later, replaces STATIC.
  if (const char* v = Get(&node, "developer_mode")) core.developer_mode = IsTrue(v);
  if (core.developer_mode) {
    strcpy(core.sound_implementation, "STATIC");
    AppendText(core.program_features, "DEVELOPER_MODE", "features");
  }
  if (const char* v = Get(&node, "logging")) core.logging_enabled = IsTrue(v);
  if (const char* v = Get(&node, "logging_verbose_level")) core.logging_verbose_level = VerboseLevel(v);
  if (const char* v = Get(&node, "console")) core.console_enabled = IsTrue(v);
  // These features are appended to the ones APPLICATION set, because ReadApplication has already
  // run.
  if (const char* v = Get(&node, "features")) AppendText(core.program_features, v, "features");
  if (const char* v = Get(&node, "console_toggle_key")) {
    int code = OVI_KeyCodeOfName(v);
    // A code of 0 is taken to mean that the name names no key.
    if (code) core.console_toggle_key = code;
    else OV_LogLevel(LOG_WARNING, "Configuration: console_toggle_key '%s' names no key; the default stays.", v);
  }
  if (const char* v = Get(&node, "force_variant")) {
    // An empty force_variant is ignored. Otherwise both candidates become that id, so only that
    // variant is looked up, and the window is forced.
    if (*v) {
      SetText(core.force_variant, v, "force_variant");
      candidates[0] = candidates[1] = core.force_variant;
      video.windowed = 1;
    }
  }
  if (const char* v = Get(&node, "force_resolution")) {
    int width, height;
    if (OVI_ParseSize(v, &width, &height, false)) {
      // The forced size also makes ReadResolutions skip the variant's resolution list.
      video.width = core.override_width = core.forced_width = width;
      video.height = core.override_height = core.forced_height = height;
      core.force_resolution = true;
      video.windowed = 1;
    } else {
      OV_LogLevel(LOG_WARNING, "Configuration: force_resolution '%s' is not a size such as 1280x720.", v);
    }
  }
  if (const char* v = Get(&node, "force_windowed")) {
    // Only exactly "1" counts, unlike IsTrue. None of these options ever clears windowed.
    if (strcmp(v, "1") == 0) video.windowed = 1;
  }
  // The setting is stored inverted, so an absent or false value turns hot reloading off.
  if (const char* v = Get(&node, "hot_reload")) core.hot_reload_off = !IsTrue(v);
  if (const char* v = Get(&node, "pak_folder")) {
    std::string folder = v;
    // A trailing slash is added: "paks" becomes "paks/", and an empty value stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    SetText(core.pak_folder, folder.c_str(), "pak_folder");
  }
}

void CheckVariants(const DataArray& variants) {
  const char* const deprecated[] = {"program_library", "music_format", "sound_fx_format"};
  // Each node is compared with the earlier ones only, and nodes without an id are skipped. Three
  // nodes with one id give two warnings.
  for (size_t i = 0; i < variants.nodes.size(); ++i) {
    const DataNode& node = *variants.nodes[i];
    for (size_t j = 0; j < i; ++j) {
      if (variants.nodes[j]->id.present && node.id.present && variants.nodes[j]->id == node.id) {
        OV_Report(LOG_WARNING, "There are multiple VARIANTS with id '%s' in prog.xml. There can be only one.",
                  node.id.c_str());
        break;
      }
    }
    if (node.id.Is("METRO"))
      OVI_ShowPopup(LOG_WARNING, "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
    for (const DataParameter& parameter : node.parameters) {
      for (const char* name : deprecated) {
        if (!parameter.name.Is(name)) continue;
        std::string text = std::string("Deprecated parm '") + name + "' in prog.xml. Remove it.";
        OVI_ShowPopup(LOG_WARNING, text.c_str());
      }
    }
  }
}

void SetInputImplementations(const char* list) {
  SetText(core.input_implementations, LibraryNames(list).c_str(), "input_implementations");
}

void ReadResolutions(const DataNode& variant, bool forced_variant) {
  // A forced resolution keeps the size that ReadDeveloper set.
  if (core.force_resolution) return;
  const char* list = Get(&variant, "resolutions");
  // No list means "*", any size. On iOS, "*" is swapped for a fixed list chosen by screen size and
  // by orientation: portrait when the reference width is below the height, so a square reference
  // counts as landscape. Other screen sizes keep "*".
  std::string resolutions = list ? list : "*";
  if (system_information.platform_id == PLATFORM_IOS && resolutions == "*") {
    const VideoParameters& video = core.program->video;
    bool portrait = video.reference_width < video.reference_height;
    if (system_information.screen_size_id == SCREEN_SIZE_SMALL)
      resolutions = portrait ? "1242x2208,1125x2001,750x1334,640x1136,640x960,320x480"
                             : "2208x1242,2001x1125,1334x750,1136x640,960x640,480x320";
    else if (system_information.screen_size_id == SCREEN_SIZE_LARGE)
      resolutions = portrait ? "1536x2048,768x1024" : "2048x1536,1024x768";
  }
  SetText(core.resolutions, resolutions.c_str(), "resolutions");
  if (forced_variant) core.program->video.windowed = 1;
  OV_Log("Supported resolutions: '%s'.", core.resolutions);
}

// The data package of one kind of audio: "data-music-" or "data-sfx-" and the platform's format,
// or the deprecated per-variant format when one is given.
template <size_t N>
void SetAudioPackage(char (&package)[N], const char* value, const char* key, const char* prefix,
                     const char* platform_format, const char* kind) {
  // Without a deprecated value the package is the prefix plus the platform format. A value equal
  // to that format only adds a warning. A different value is used, without any "@open:" prefix, so
  // "@open:x" gives "data-music-x".
  std::string format = platform_format;
  if (value) {
    if (strcmp(value, platform_format) == 0) {
      OV_Report(LOG_WARNING,
                "prog.xml:%s defines deprecated '%s' parameter '%s'. Just remove it.\n\nThis platform always uses %s "
                "'%s'.\n\nSee ORVEL/docs/audio-formats-per-platform.txt for more info.",
                core.variant_id, key, value, kind, platform_format);
    } else {
      OV_Report(LOG_WARNING,
                "prog.xml:%s defines deprecated '%s' parameter '%s' but the value differs from platform standard "
                "('%s'). To fix the issue:\n1) Remove '%s' from prog.xml for this variant, and\n2) Add %s%s to "
                "addon_packages.\n\nSee ORVEL/docs/audio-formats-per-platform.txt for more info.",
                core.variant_id, key, value, platform_format, key, prefix, value);
    }
    format = strncmp(value, "@open:", 6) == 0 ? value + 6 : value;
  }
  SetText(package, (prefix + format).c_str(), key);
}

void ReadVariant(const DataNode& variant, const DataNode* developer, bool forced_variant) {
  ProgramInterface& record = *core.program;
  if (const char* v = Get(&variant, "name")) SetText(record.title, v, "name");
  if (const char* v = Get(&variant, "developer")) SetText(record.developer_name, v, "developer");
  if (const char* v = Get(&variant, "version")) SetText(record.version, v, "version");
  if (const char* v = Get(&variant, "renderer_implementation"))
    SetText(core.renderer_implementation, LibraryName(v).c_str(), "renderer_implementation");
  // A renderer is selected only if none is set yet, and only after the variant's
  // renderer_implementation has been stored. The service table is refilled only when selection
  // gave a renderer.
  if (!core.renderer) {
    core.renderer = OVI_SelectRenderer();
    if (core.renderer) OVI_FillServiceTable();
  }
  if (const char* v = Get(&variant, "input_implementations")) SetInputImplementations(v);
  if (Get(&variant, "input_implementation"))
    OV_LogLevel(LOG_WARNING,
                "In prog.xml parameter input_implementation is not in use: use input_implementations instead (note the s).");
  // This comes after the variant's list so that the developer's input_implementations wins, but
  // only in developer mode.
  if (core.developer_mode && developer) {
    if (const char* v = Get(developer, "input_implementations")) SetInputImplementations(v);
    if (Get(developer, "input_implementation"))
      OV_LogLevel(LOG_WARNING,
                  "In developer.xml parameter input_implementation is not in use: use input_implementations instead "
                  "(note the s).");
  }
  // The variant's reference resolution and locale replace APPLICATION's. The reference resolution
  // must be set before ReadResolutions, whose iOS orientation depends on it.
  if (const char* v = Get(&variant, "reference_resolution")) SetReferenceResolution(v);
  if (const char* v = Get(&variant, "locale")) SetLocale(v);
  ReadResolutions(variant, forced_variant);
  if (const char* v = Get(&variant, "features")) SetText(core.variant_features, v, "features");
  if (const char* v = Get(&variant, "control_interfaces")) SetText(core.control_interfaces, v, "control_interfaces");
  int platform = system_information.platform_id;
  SetAudioPackage(core.music_package, Get(&variant, "music_format"), "music_format", "data-music-",
                  MusicFormat(platform), "music format");
  SetAudioPackage(core.sound_effect_package, Get(&variant, "sound_fx_format"), "sound_fx_format", "data-sfx-",
                  SoundEffectFormat(platform), "sound effect format");
  if (const char* v = Get(&variant, "addon_packages")) SetText(core.addon_packages, v, "addon_packages");
  if (const char* v = Get(&variant, "gfx_packages")) SetText(core.gfx_packages, v, "gfx_packages");
  if (const char* v = Get(&variant, "sound_implementation"))
    SetText(core.sound_implementation, LibraryName(v).c_str(), "sound_implementation");
  if (const char* v = Get(&variant, "manifest")) AddManifests(v);
  // developer_packages apply only in developer mode.
  if (core.developer_mode && developer) {
    if (const char* v = Get(developer, "developer_packages")) SetText(core.developer_packages, v, "developer_packages");
  }
}

}  // namespace


void OVI_ReadConfiguration() {
  // The defaults come first, so a missing prog.xml still leaves usable values, though variant_id
  // is then never set.
  strcpy(core.renderer_implementation, "ri_d3d9.dll");
  strcpy(core.sound_implementation, "si_brix.dll");
  strcpy(core.resolutions, "*");  // without prog.xml any size will do
  core.program->api_version = OV_INTERFACE_VERSION;
  // A null command line is treated as empty.
  const char* command_line = core.command_line ? core.command_line : "";
  if (OVI_HasWord(command_line, "-unattended")) core.unattended = true;
  if (OVI_HasWord(command_line, "-headless")) core.headless = true;

  FileHandle* file = OV_OpenFile(kProgXml, "rb");
  if (!file) {
    OVI_ShowPopup(LOG_ERROR, "Cannot find prog.xml. It should be located in res://.");
    return;
  }
  OV_CloseFile(file);
  OVD_UnloadDataBase(kProgXml);  // read as it is now, not as an earlier run left it
  const DataManager& prog = *OVD_GetDataBase(&service_table, kProgXml);

  std::string platform = PlatformName(system_information.platform_id);
  // The screen-size-specific id is tried before the bare platform id, and the first one found
  // wins.
  std::string candidates[2] = {platform + "/" + ScreenSizeName(system_information.screen_size_id), platform};

  const DataArray* parameters = prog.FindArray("PARAMETERS");
  ReadApplication(parameters ? parameters->FindNode("APPLICATION") : nullptr);
  const DataNode* developer = DeveloperNode(prog);
  // The developer node is read before the variants so that force_variant can replace the
  // candidates and developer_mode can turn on CheckVariants.
  if (developer) ReadDeveloper(*developer, candidates);

  const DataArray* variants = prog.FindArray("VARIANTS");
  if (variants && core.developer_mode) CheckVariants(*variants);
  const DataNode* variant = nullptr;
  for (const std::string& id : candidates)
    if (!variant && variants) variant = variants->FindNode(id.c_str());
  if (!variant) {
    OV_Report(LOG_ERROR,
              "No build variant found for current platform id '%s'.\n\nUse force_variant to use another platform for "
              "development purposes.",
              candidates[1].c_str());
    // The error text names the bare platform id, or the forced one.
    OVI_Terminate(-1);
  }
  SetText(core.variant_id, variant->id.c_str(), "variant id");
  // A forced variant is passed on so that ReadResolutions forces the window.
  ReadVariant(*variant, developer, core.force_variant[0] != 0);
}

void OVI_ApplyLocale() {
  // SetLocale resolves "auto" again, then the locale's package is added: locale "en" adds
  // "data-en".
  SetLocale(core.locale);
  if (core.locale[0]) AppendText(core.addon_packages, (std::string("data-") + core.locale).c_str(), "addon_packages");
}

// Every array of prog.xml is checked. A node id and a parameter name are each compared only with
// the earlier ones, giving one warning per later duplicate; absent ids are printed as "null".
void OVI_CheckConfigurationDuplicates() {
  const DataManager& prog = *OVD_GetDataBase(&service_table, kProgXml);
  auto name_of = [](const DataText& text) { return text.present ? text.c_str() : "null"; };
  for (const auto& array : prog.arrays) {
    for (size_t i = 0; i < array->nodes.size(); ++i) {
      const DataNode& node = *array->nodes[i];
      for (size_t j = 0; j < i; ++j) {
        if (array->nodes[j]->id == node.id) {
          OV_Report(LOG_WARNING, "Array '%s' contains two nodes with id '%s'.", name_of(array->id), name_of(node.id));
          break;
        }
      }
      for (size_t p = 0; p < node.parameters.size(); ++p) {
        for (size_t q = 0; q < p; ++q) {
          if (node.parameters[q].name == node.parameters[p].name) {
            OV_Report(LOG_WARNING, "Node '%s' contains duplicate parameters with id '%s'.", name_of(node.id),
                      name_of(node.parameters[p].name));
            break;
          }
        }
      }
    }
  }
}

const char* OV_CALL OV_GetProductValue(const char* key) {
  // A null key returns null without touching the database.
  if (!key) return nullptr;
  const DataManager& prog = *OVD_GetDataBase(&service_table, kProgXml);
  const DataArray* variants = prog.FindArray("VARIANTS");
  const DataNode* variant = variants ? variants->FindNode(core.variant_id) : nullptr;
  // The variant's value is tried first. A missing variant is reported but still falls back to
  // APPLICATION's parameter.
  if (!variant) OV_Report(LOG_ERROR, "Missing platform variant '%s' in '%s'.", core.variant_id, kProgXml);
  else if (const char* value = variant->GetParameter(key)) return value;
  return prog.GetParameter("PARAMETERS", "APPLICATION", key);
}
