// The two sound file formats the mixer reads: RIFF WAV with PCM samples (8 or 16 bit, mono or
// stereo, any rate; format tag 1 or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format), checked
// before anything is read from it, and Ogg Vorbis through
// libvorbisfile over a file held in memory. Pure functions over bytes: no file access, no state.
#pragma once

#include <stddef.h>

#include <vorbis/vorbisfile.h>

// What a WAV file holds. data_bytes is trimmed to whole frames and never runs past the file (a
// declared size past the end is the rest of the file); a file without one whole frame is refused.
struct WavInfo {
  int channels;         // 1 or 2
  int bits;             // 8 or 16, as stored in the file
  int rate;             // frames per second
  size_t data_offset;   // first sample byte
  size_t data_bytes;    // whole frames only
};

// Checks a WAV file's chunks. On failure returns false and writes why into error (a sentence
// without the file's name); a trimmed data size is not a failure.
bool OVI_ParseWav(const unsigned char* file, size_t size, WavInfo* info, char* error, size_t error_size);

// The file's samples as 16-bit signed little-endian PCM (8-bit samples widened); the returned
// buffer (malloc) holds info.data_bytes * 16 / info.bits bytes, written to *bytes.
unsigned char* OVI_WavToPcm16(const unsigned char* file, const WavInfo& info, size_t* bytes);

// A read position over an Ogg file in memory: the data source of the decoder's callbacks.
struct OggMemory {
  const unsigned char* data;
  size_t size;
  size_t position;
};

// Opens a decoder over memory (the memory must outlive it), at the start of its first link;
// false when it is not Ogg Vorbis.
bool OVI_OpenOgg(OggVorbis_File* decoder, OggMemory* memory, const unsigned char* data, size_t size);

// How many links of a chained file, from the first, have the first link's channels and rate (a
// voice plays one format); 0 when there is none.
int OVI_OggLinks(OggVorbis_File* decoder);

// Decodes up to bytes of 16-bit signed little-endian PCM into out, ending at the first link not
// below links (0: every link). A negative decoder result (a hole in the stream) is retried;
// more than 32 in a row end the read. Returns the bytes written; fewer than asked at the end.
int OVI_ReadOgg(OggVorbis_File* decoder, unsigned char* out, int bytes, int links = 0);
