/*
 * Fills the global system information record: zeroes it, sets defaults for a Windows PC on a large
 * screen, lets OVI_ReadPlatformInformation overwrite what it can read, and builds a
 * time-and-random unique id when none of at least three characters came back.
 */
#include "platform/system_information.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "base/core_state.h"
#include "base/log.h"
#include "base/platforms.h"

void OVI_CollectSystemInformation() {
  memset(&system_information, 0, sizeof system_information);
  system_information.platform_id = PLATFORM_WINDOWS;
  system_information.screen_size_id = SCREEN_SIZE_LARGE;
  strcpy(system_information.device_model, "PC");
  OVI_ReadPlatformInformation(&system_information);
  if (strlen(system_information.unique_id) < 3) {
    srand(static_cast<unsigned>(time(nullptr)));
    snprintf(system_information.unique_id, sizeof system_information.unique_id, "TIME%xx%x",
             static_cast<unsigned>(time(nullptr)), static_cast<unsigned>(rand()));
  }
}

