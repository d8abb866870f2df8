/*
 * Reads the two sample formats from bytes held in memory. OVI_ParseWav walks the RIFF chunks up to
 * the data chunk, checks the fmt chunk found before it, and records where the whole frames of
 * samples lie. OVI_WavToPcm16 then uses that WavInfo to copy or widen the samples into a malloc'd
 * 16-bit buffer. For Ogg, OVI_OpenOgg binds a caller-owned OggMemory to libvorbisfile through the
 * callbacks here, which share its position as their one cursor. OVI_OggLinks and OVI_ReadOgg need
 * a decoder that opened successfully.
 */
#include "sound/brix/sample_formats.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Little-endian 16-bit read: the bytes {0x34, 0x12} give 0x1234. Two bytes must be readable at p.
unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// Little-endian 32-bit read. The top byte is cast to unsigned before shifting, so a byte of 0x80
// or more shifted into bit 31 does not go through a signed int.
unsigned U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24); }

bool Fail(char* error, size_t error_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// vsnprintf cuts the message to error_size. Returning false lets callers write return Fail(...) in
// one step.
bool Fail(char* error, size_t error_size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(error, error_size, format, arguments);
  va_end(arguments);
  return false;
}

// Four bytes of a chunk id as printable characters ('?' for the others).
void Printable(const unsigned char* id, size_t available, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = (i < static_cast<int>(available) && id[i] >= 32 && id[i] < 127) ? id[i] : '?';
  out[4] = 0;
}

// fread-style read for libvorbisfile. It copies at most what is left after position and returns
// whole items: with size 4, count 10 and 6 bytes left, 6 bytes are copied and 1 is returned.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  OggMemory* memory = static_cast<OggMemory*>(source);
  // Guards the division by size at the end.
  if (size == 0) return 0;
  size_t left = memory->size - memory->position;
  size_t wanted = size * count;
  if (wanted > left) wanted = left;
  memcpy(buffer, memory->data + memory->position, wanted);
  memory->position += wanted;
  return wanted / size;
}

// fseek-style seek. A whence other than SEEK_SET or SEEK_CUR counts from the end: SEEK_END with
// offset -10 over 100 bytes lands at 90. A target outside 0..size returns -1 and leaves position
// as it was.
int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  OggMemory* memory = static_cast<OggMemory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->position)
                                                                 : static_cast<ogg_int64_t>(memory->size);
  ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(memory->size)) return -1;
  memory->position = static_cast<size_t>(target);
  return 0;
}

// Nothing to release: the bytes belong to the caller.
int CloseCallback(void*) { return 0; }

// WAVE_FORMAT_EXTENSIBLE (0xFFFE) whose sub-format is KSDATAFORMAT_SUBTYPE_PCM: the same samples
// as format tag 1.
bool ExtensiblePcm(const unsigned char* format, size_t format_size) {
  static const unsigned char pcm_guid_tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // Needs the 40-byte extensible fmt body. The 32-bit value at offset 24 must be 1, and the 12
  // bytes after it must equal the table.
  return U16(format) == 0xFFFE && format_size >= 40 && U32(format + 24) == 1 &&
         memcmp(format + 28, pcm_guid_tail, sizeof pcm_guid_tail) == 0;
}

// ftell-style position for libvorbisfile.
long TellCallback(void* source) { return static_cast<long>(static_cast<OggMemory*>(source)->position); }

}  // namespace

bool OVI_ParseWav(const unsigned char* file, size_t size, WavInfo* info, char* error, size_t error_size) {
  // Zeroed first, so a failed parse leaves no stale fields. The RIFF size at offset 4 is not read;
  // chunks are walked until the bytes end.
  memset(info, 0, sizeof *info);
  char id[5];
  // Both magic words need the first 12 bytes. The message shows the first four bytes, with '?' for
  // any that a shorter file lacks.
  if (size < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) {
    Printable(file, size, id);
    return Fail(error, error_size, "Header '%s' is not RIFF as expected.", id);
  }
  // The chunks after the RIFF header, each padded to an even size; "fmt " must come before the
  // samples.
  const unsigned char* format = nullptr;
  size_t format_size = 0;
  size_t position = 12;
  // A chunk header needs 8 bytes, so a partial header at the end stops the walk.
  while (position + 8 <= size) {
    const unsigned char* chunk = file + position;
    size_t chunk_size = U32(chunk + 4);
    size_t body = position + 8;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      format = file + body;
      // A fmt size past the end is clipped to the bytes left, so later reads from format stay
      // inside the file. A later fmt chunk replaces an earlier one.
      format_size = chunk_size <= size - body ? chunk_size : size - body;
    } else if (memcmp(chunk, "data", 4) == 0 || memcmp(chunk, "DATA", 4) == 0) {
      // The first 16 bytes hold the tag, channels, rate, byte rate, block align and bits. A data
      // chunk seen before any fmt chunk fails here.
      if (!format || format_size < 16) {
        // Shows the first chunk id, at offset 12.
        Printable(file + 12, size - 12, id);
        return Fail(error, error_size, "Format '%s' is not 'fmt ' as expected.", id);
      }
      // Byte rate and block align are not read; the frame size is worked out from channels and
      // bits below.
      unsigned tag = U16(format), channels = U16(format + 2), rate = U32(format + 4), bits = U16(format + 14);
      if (tag != 1 && !ExtensiblePcm(format, format_size))
        return Fail(error, error_size, "Format tag %u is not 1 (PCM) as expected.", tag);
      if (channels != 1 && channels != 2)
        return Fail(error, error_size, "Channel count %u is not 1 or 2 as expected.", channels);
      if (bits != 8 && bits != 16) return Fail(error, error_size, "Bits per sample %u is not 8 or 16 as expected.", bits);
      if (rate < 1 || rate > 384000) return Fail(error, error_size, "Sample rate %u is out of range.", rate);
      // A size past the end (a cut file, or 0xFFFFFFFF as a streaming writer leaves it) is the
      // rest of the file.
      if (chunk_size > size - body) chunk_size = size - body;
      // Frame size: 16-bit stereo is 2 * 16 / 8 = 4 bytes, 8-bit mono is 1.
      size_t frame = channels * bits / 8;
      if (chunk_size < frame) return Fail(error, error_size, "Data chunk holds no samples.");
      info->channels = static_cast<int>(channels);
      info->bits = static_cast<int>(bits);
      info->rate = static_cast<int>(rate);
      info->data_offset = body;
      // A trailing partial frame is dropped: 1001 data bytes of 4-byte frames keep 1000.
      info->data_bytes = chunk_size - chunk_size % frame;
      return true;
    }
    // A non-data chunk that runs past the end cannot be stepped over, so the walk stops and
    // reports no data chunk.
    if (chunk_size > size - body) break;
    // Odd sizes carry one pad byte: a 13-byte chunk at 12 puts the next header at 12 + 8 + 13 + 1
    // = 34.
    position = body + chunk_size + (chunk_size & 1);
  }
  Printable(size >= 40 ? file + 36 : file + size, size >= 40 ? 4 : 0, id);
  return Fail(error, error_size, "DATA value '%s' is not 'DATA' or 'data' as expected.", id);
}

// The caller frees the result with free. info must come from a successful OVI_ParseWav of the same
// bytes.
unsigned char* OVI_WavToPcm16(const unsigned char* file, const WavInfo& info, size_t* bytes) {
  const unsigned char* samples = file + info.data_offset;
  if (info.bits == 16) {
    *bytes = info.data_bytes;
    // At least one byte is requested, so a zero size does not hand malloc a 0. 16-bit samples are
    // copied as stored, little-endian.
    unsigned char* pcm = static_cast<unsigned char*>(malloc(info.data_bytes ? info.data_bytes : 1));
    if (pcm) memcpy(pcm, samples, info.data_bytes);
    return pcm;
  }
  // 8-bit samples are unsigned around 128.
  *bytes = info.data_bytes * 2;
  unsigned char* pcm = static_cast<unsigned char*>(malloc(*bytes ? *bytes : 1));
  if (!pcm) return nullptr;
  for (size_t i = 0; i < info.data_bytes; ++i) {
    // Unsigned 8-bit samples centred on 128 become signed 16-bit: 0 gives -32768, 128 gives 0 and
    // 255 gives 32512. Each is written low byte first.
    int value = (samples[i] - 128) * 256;
    pcm[2 * i] = static_cast<unsigned char>(value & 0xff);
    pcm[2 * i + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
  }
  return pcm;
}

// memory is the callbacks' source, so it must stay valid and in place while the decoder uses it.
bool OVI_OpenOgg(OggVorbis_File* decoder, OggMemory* memory, const unsigned char* data, size_t size) {
  memory->data = data;
  memory->size = size;
  memory->position = 0;
  ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
  // ov_open_callbacks returns 0 on success. Any other result means the bytes did not open as
  // Vorbis.
  if (ov_open_callbacks(memory, decoder, nullptr, 0, callbacks) != 0) return false;
  // Opening a file in memory (seekable) scans every link and leaves the decoder in the last one:
  // without this a chained file would play its last link first. (A file without audio cannot
  // seek; it opens, and reads nothing.)
  if (ov_seekable(decoder)) ov_pcm_seek(decoder, 0);
  return true;
}

// Counts links from link 0 until one differs in channels or rate, or until ov_info fails. Links of
// 44100 stereo, 44100 stereo and 22050 stereo give 2. A matching link after a mismatch is not
// counted.
int OVI_OggLinks(OggVorbis_File* decoder) {
  vorbis_info* first = ov_info(decoder, 0);
  if (!first) return 0;
  int links = 1, streams = static_cast<int>(ov_streams(decoder));
  while (links < streams) {
    vorbis_info* next = ov_info(decoder, links);
    if (!next || next->channels != first->channels || next->rate != first->rate) break;
    ++links;
  }
  return links;
}

// Loops until bytes are filled, ov_read reports the end with 0, or a link at index links or above
// appears.
int OVI_ReadOgg(OggVorbis_File* decoder, unsigned char* out, int bytes, int links) {
  int done = 0, failures = 0;
  while (done < bytes) {
    int link = 0;
    // Asks for little-endian (0), 16-bit (2), signed (1) samples. link receives the logical stream
    // the bytes came from.
    long got = ov_read(decoder, reinterpret_cast<char*>(out + done), bytes - done, 0, 2, 1, &link);
    if (got == 0) break;
    if (links > 0 && link >= links) break;  // a link that does not play: what it gave is dropped
    if (got < 0) {
      // Only failures in a row are counted, because each successful read resets the count. The
      // 33rd failure in a row ends the read.
      if (++failures > 32) break;
      continue;
    }
    failures = 0;
    done += static_cast<int>(got);
  }
  // Can be less than bytes at the end of the stream or at a dropped link.
  return done;
}
