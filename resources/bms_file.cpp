// Reading and writing the bitmap sequence file. Every length in the file is checked against the
// bytes that remain before anything is allocated or copied, so a damaged or hostile file ends in a
// message, never in a long loop, a huge allocation or a read past the end.
#include "resources/bms_file.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "resources/image_codecs.h"
#include "resources/image_loader.h"

namespace {

// Written as 12 characters plus one NUL pad in the 13-byte header field, so the reader's strcmp
// also needs that pad byte to be zero.
const char kMagic[] = "OV_Bm_Seq_v1";

// A read cursor over the file's bytes; every take fails once the bytes run out.
struct Reader {
  const unsigned char* data;
  size_t size, at;
  size_t Left() const { return size - at; }
  bool Take(void* out, size_t n) {
    if (n > Left()) return false;
    memcpy(out, data + at, n);
    at += n;
    return true;
  }
  // Little-endian, assembled through unsigned so the shift into the top bit is defined: bytes 01
  // 00 00 00 read as 1, and FF FF FF FF read as -1.
  bool Int(int* out) {
    unsigned char b[4];
    if (!Take(b, 4)) return false;
    *out = static_cast<int>(static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8 |
                            static_cast<unsigned>(b[2]) << 16 | static_cast<unsigned>(b[3]) << 24);
    return true;
  }
  // The 32-bit pattern is reinterpreted, not converted, so NaN or infinity can arrive here; the
  // callers check the values.
  bool Float(float* out) {
    int bits;
    if (!Int(&bits)) return false;
    memcpy(out, &bits, 4);
    return true;
  }
  // A fixed-size text field, NUL-padded; the result is always terminated.
  bool Tag(char* out, size_t n) {
    if (!Take(out, n)) return false;
    // The caller's buffer needs n + 1 bytes, as with magic[SEQUENCE_MAGIC_BYTES + 1], format[5]
    // and chunk[9].
    out[n] = '\0';
    return true;
  }
};

// Mirrors Reader::Int: 258 is written as 02 01 00 00.
void PutInt(std::vector<unsigned char>* out, int value) {
  unsigned u = static_cast<unsigned>(value);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(u >> (8 * i)));
}

void PutFloat(std::vector<unsigned char>* out, float value) {
  int bits;
  memcpy(&bits, &value, 4);
  PutInt(out, bits);
}

// Text longer than n is cut to n bytes with no terminator; shorter text is padded with zeros, so
// "ATLAS" in 8 bytes is 5 letters and 3 zeros.
void PutTag(std::vector<unsigned char>* out, const char* text, size_t n) {
  size_t length = strlen(text);
  for (size_t i = 0; i < n; ++i) out->push_back(i < length ? static_cast<unsigned char>(text[i]) : 0);
}

// Rectangle edges are fractions of the atlas size, so each must lie in 0..1.
bool Fraction(float f) { return !isnan(f) && f >= 0.0f && f <= 1.0f; }

bool Damaged(const char* label, const char* what) {
  OV_LogLevel(LOG_WARNING, "Bitmap sequence '%s' is damaged: %s.", label, what);
  return false;
}

// The pixel bytes of the file are blue, green, red, alpha; the renderer's order may be red first.
bool SwapRedBlue() { return core.bitmap_channel_order != 1; }

bool ReadRle(Reader* in, const char* label, SequenceFileData* out) {
  int width, height;
  if (!in->Int(&width) || !in->Int(&height)) return Damaged(label, "the atlas size is cut short");
  if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE ||
      static_cast<long long>(width) * height > IMAGE_MAX_PIXELS)
    return Damaged(label, "the atlas size is out of range");
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A packet (5 bytes) covers at most 255 pixels: fewer bytes than that can never fill the image.
  if ((pixels + SEQUENCE_RUN_MAX - 1) / SEQUENCE_RUN_MAX * 5 > in->Left())
    return Damaged(label, "the run-length atlas is larger than the file");
  unsigned char* image = static_cast<unsigned char*>(malloc(pixels * 4));
  if (!image) return Damaged(label, "no memory for the atlas");
  bool swap = SwapRedBlue();
  for (size_t filled = 0; filled < pixels;) {
    unsigned char packet[5];
    if (!in->Take(packet, 5)) {
      free(image);
      return Damaged(label, "the run-length atlas is cut short");
    }
    size_t count = packet[0];
    // A zero count would never advance filled and the loop would not end. A run past the end would
    // write beyond the image.
    if (count == 0 || count > pixels - filled) {
      free(image);
      return Damaged(label, count == 0 ? "a run of length 0" : "a run longer than the pixels left");
    }
    // Exchanges bytes 1 and 3 of the packet, the file's blue and red, when the renderer wants red
    // first.
    if (swap) {
      unsigned char t = packet[1];
      packet[1] = packet[3];
      packet[3] = t;
    }
    for (size_t i = 0; i < count; ++i, ++filled) memcpy(image + filled * 4, packet + 1, 4);
  }
  out->pixels = image;
  out->width = width;
  out->height = height;
  // A run-length atlas is always flagged as having alpha, whatever its alpha bytes hold.
  out->alpha = true;
  return true;
}

bool ReadPng(Reader* in, const char* label, SequenceFileData* out) {
  int length;
  if (!in->Int(&length)) return Damaged(label, "the atlas length is cut short");
  // The length is checked against the remaining bytes before the decoder is pointed at them, so
  // the decoder never reads past the file.
  if (length < 1 || static_cast<size_t>(length) > in->Left()) return Damaged(label, "the atlas is longer than the file");
  Bitmap atlas = {};
  std::string name = std::string("atlas:") + label;
  // The name points into the local string, which lives only for this call; only the pixels and
  // size are kept from the local record.
  atlas.name = const_cast<char*>(name.c_str());
  bool ok = OVI_DecodePNG(*OVI_ImageLoader(), &atlas, in->data + in->at, static_cast<size_t>(length));
  // Advances past the PNG bytes whether or not decoding worked; the cursor is not read again after
  // this.
  in->at += static_cast<size_t>(length);
  if (!ok || !atlas.pixels) return Damaged(label, "the atlas image does not decode");
  out->pixels = atlas.pixels;
  out->width = atlas.width;
  out->height = atlas.height;
  out->alpha = (atlas.flags & BITMAP_FLAG_ALPHA) != 0;
  return true;
}

}  // namespace

bool OVI_ReadSequenceData(const unsigned char* data, size_t size, const char* label, SequenceFileData* out) {
  *out = SequenceFileData();
  if (!label) label = "NULL";
  // Null data is treated as zero bytes, so the header read fails with a message.
  Reader in = {data, data ? size : 0, 0};
  char magic[SEQUENCE_MAGIC_BYTES + 1];
  if (!in.Tag(magic, SEQUENCE_MAGIC_BYTES) || strcmp(magic, kMagic) != 0) {
    OV_LogLevel(LOG_WARNING, "Bad header in bitmap sequence '%s'", label);
    return false;
  }
  int count;
  char format[5], chunk[9];
  if (!in.Int(&count) || !in.Tag(format, 4) || !in.Tag(chunk, 8)) return Damaged(label, "the header is cut short");
  if (strcmp(chunk, "ATLAS") != 0) {
    OV_LogLevel(LOG_WARNING, "unimplemented chunk: '%s'", chunk);
    return false;
  }
  int ignored;
  if (!in.Int(&ignored)) return Damaged(label, "the header is cut short");
  // Each entry is 8 four-byte fields. With 100 bytes left, at most 3 frames pass, which guarantees
  // every read in the loop below succeeds; that is why their results go unchecked.
  if (count < 1 || static_cast<size_t>(count) > in.Left() / SEQUENCE_FRAME_ENTRY_BYTES)
    return Damaged(label, "the frame count does not match the file");
  out->frames.resize(static_cast<size_t>(count));
  for (SequenceFrameEntry& f : out->frames) {
    in.Int(&f.width);
    in.Int(&f.height);
    in.Int(&f.number);
    in.Float(&f.rate);
    in.Float(&f.left);
    in.Float(&f.top);
    in.Float(&f.right);
    in.Float(&f.bottom);
    // Zero sizes pass, and any rate that is not NaN passes, infinity included.
    if (f.width < 0 || f.height < 0 || f.width > IMAGE_MAX_SIDE || f.height > IMAGE_MAX_SIDE ||
        !Fraction(f.left) || !Fraction(f.top) || !Fraction(f.right) || !Fraction(f.bottom) || f.left > f.right ||
        f.top > f.bottom || isnan(f.rate)) {
      out->frames.clear();
      return Damaged(label, "a frame entry is out of range");
    }
  }
  char encoding[5];
  if (!in.Tag(encoding, 4)) {
    out->frames.clear();
    return Damaged(label, "the encoding tag is cut short");
  }
  bool ok;
  if (strcmp(encoding, "RLE") == 0) {
    ok = ReadRle(&in, label, out);
  } else if (strcmp(encoding, "PNG") == 0) {
    ok = ReadPng(&in, label, out);
  } else {
    OV_LogLevel(LOG_WARNING, "encoding: '%s'", encoding);
    OV_LogLevel(LOG_WARNING, "unimplemented chunk: '%s'", chunk);
    ok = false;
  }
  // Pixels are set only on success, so clearing the frames leaves the output fully empty.
  if (!ok) out->frames.clear();
  return ok;
}

bool OVI_WriteSequenceData(const std::vector<SequenceFrameEntry>& frames, const Bitmap* atlas,
                           std::vector<unsigned char>* out) {
  out->clear();
  PutTag(out, kMagic, SEQUENCE_MAGIC_BYTES);
  PutInt(out, static_cast<int>(frames.size()));
  PutTag(out, "RGBA", 4);
  PutTag(out, "ATLAS", 8);
  // The reader reads this field and ignores it; the "RGBA" format tag is read and never checked
  // either.
  PutInt(out, 0);
  for (const SequenceFrameEntry& f : frames) {
    PutInt(out, f.width);
    PutInt(out, f.height);
    PutInt(out, f.number);
    PutFloat(out, f.rate);
    PutFloat(out, f.left);
    PutFloat(out, f.top);
    PutFloat(out, f.right);
    PutFloat(out, f.bottom);
  }
  PutTag(out, "PNG", 4);
  size_t length_at = out->size();
  // If encoding fails, out is left holding the partial bytes written so far.
  PutInt(out, 0);  // the PNG's length, patched in below
  size_t start = out->size();
  if (!OVI_EncodePNG(atlas, out)) return false;
  unsigned length = static_cast<unsigned>(out->size() - start);
  // The patch is little-endian, in the same order as PutInt.
  for (int i = 0; i < 4; ++i) (*out)[length_at + i] = static_cast<unsigned char>(length >> (8 * i));
  return true;
}

void OVI_AppendSequenceRle(const unsigned char* pixels, int width, int height, std::vector<unsigned char>* out) {
  PutInt(out, width);
  PutInt(out, height);
  size_t total = static_cast<size_t>(width) * height;
  bool swap = SwapRedBlue();
  for (size_t i = 0; i < total;) {
    size_t run = 1;
    while (i + run < total && run < SEQUENCE_RUN_MAX && memcmp(pixels + i * 4, pixels + (i + run) * 4, 4) == 0) ++run;
    const unsigned char* p = pixels + i * 4;
    out->push_back(static_cast<unsigned char>(run));
    // Output is blue, green, red, alpha. When swap is set the input is red first and p[2] is its
    // blue; otherwise the input is already blue first.
    out->push_back(swap ? p[2] : p[0]);
    out->push_back(p[1]);
    out->push_back(swap ? p[0] : p[2]);
    out->push_back(p[3]);
    i += run;
  }
}
