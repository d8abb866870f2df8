// Fuzzes the simulated cloud's file reader; what it reads must build a file that reads back the same.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "services/cloud_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CloudFiles files;
  if (!OVS_ReadCloudFile(data, size, &files)) return 0;
  std::vector<unsigned char> image = OVS_BuildCloudFile(files);
  CloudFiles again;
  if (!OVS_ReadCloudFile(image.data(), image.size(), &again) || again != files) abort();
  return 0;
}
