// The Ogg path over any bytes: the decoder opened through the engine's memory callbacks, read
// to the end (at most a few seconds), seeked back to the start and read again, and the mixer's
// loader that decodes at load or keeps the file for streaming.
#include <stdint.h>
#include <stdlib.h>

#include "sound/brix/mixer.h"
#include "sound/brix/sample_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OggVorbis_File decoder;
  OggMemory memory;
  if (OVI_OpenOgg(&decoder, &memory, data, size)) {
    static unsigned char pcm[1 << 16];
    for (int i = 0; i < 8 && OVI_ReadOgg(&decoder, pcm, sizeof pcm) > 0; ++i) {
    }
    if (ov_pcm_seek(&decoder, 0) == 0) OVI_ReadOgg(&decoder, pcm, sizeof pcm);
    ov_clear(&decoder);
  }
  const int flags[] = {0, BRIX_LOAD_STREAM};
  for (int f : flags) OVI_BrixMixer()->free_sample(OVI_BrixSampleFromMemory("fuzz.ogg", data, static_cast<int>(size), f));
  return 0;
}
