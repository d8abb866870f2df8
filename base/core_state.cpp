/*
 * Defines the process-wide records declared in core_state.h, together with the feature-list word
 * test and the oriented screen size.
 */
#include "base/core_state.h"

#include <string.h>

CoreState core;
ScreenInfo screen_info;
unsigned main_thread_id;
unsigned start_time;

SystemInformation system_information;

bool OVI_HasWord(const char* list, const char* word) {
  if (!list || !word || !*word) return false;
  size_t length = strlen(word);
  auto delimiter = [](char c) { return c == 0 || c == ' ' || c == ',' || c == ';'; };
  // Every occurrence is checked: in "fast,soundfx sound", "sound" first fails at "soundfx" and
  // then matches the separate word.
  for (const char* at = strstr(list, word); at; at = strstr(at + 1, word)) {
    bool starts = at == list || delimiter(at[-1]);
    if (starts && delimiter(at[length])) return true;
  }
  return false;
}

bool OVI_HasFeature(const char* word) {
  return OVI_HasWord(core.program_features, word) || OVI_HasWord(core.variant_features, word);
}

void OVI_OrientedNativeSize(float* width, float* height) {
  const VideoParameters& video = core.program->video;
  // A square reference counts as portrait. Example: a native 1080 x 1920 portrait screen and a
  // 1920 x 1080 reference swap to width 1920 and height 1080.
  int program_orientation = video.reference_width > video.reference_height ? 4 : 1;
  bool swap = screen_info.native_orientation != program_orientation;
  *width = static_cast<float>(swap ? screen_info.native_height : screen_info.native_width);
  *height = static_cast<float>(swap ? screen_info.native_width : screen_info.native_height);
}

