// The WAV reader over any bytes: a file it accepts must convert to 16-bit PCM without reading
// outside the file.
#include <stdint.h>
#include <stdlib.h>

#include "sound/brix/sample_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WavInfo info;
  char error[256];
  if (!OVI_ParseWav(data, size, &info, error, sizeof error)) return 0;
  if (info.data_offset + info.data_bytes > size || info.channels < 1 || info.channels > 2) abort();
  size_t bytes;
  free(OVI_WavToPcm16(data, info, &bytes));
  return 0;
}
