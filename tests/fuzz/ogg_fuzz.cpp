// The Ogg path over any bytes: the decoder opened through the engine's memory callbacks, read
// to the end (at most a few seconds), seeked back to the start and read again, and the mixer's
// loader that decodes at load or keeps the file for streaming.
#include <stdint.h>
#include <stdlib.h>

#include "sound/brix/mixer.h"
#include "sound/brix/sample_formats.h"

// libvorbisfile 1.3.7 leaks part of what it read when ov_open_callbacks fails on a damaged
// chained file (a plain ov_open of the same bytes leaks the same); the engine cannot free it. The
// engine's own decoders are checked for leaks by mixer_test, which suppresses nothing.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }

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
