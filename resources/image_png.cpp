// PNG reading from memory and writing to a file through libpng. Every libpng call that can fail
// runs below one setjmp in a small guard function; the work itself keeps its state in a job
// record, so a jump back leaves nothing behind that the guard's caller cannot free.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "resources/image_codecs.h"
#include "resources/image_loader.h"

namespace {

// The largest factor by which deflate can shrink data (a 258-byte match in one bit, roughly).
const double kDeflateMaxRatio = 1032.0;
// The display the pixels are meant for; paired with the file's gamma.
const double kScreenGamma = 2.2;

// State shared by the header read and the decode. StartReading zeroes it first, so FinishReading
// can free whatever exists, whatever step a jump stopped at. position only grows in ReadFromMemory
// and never passes size.
struct PngReadJob {
  png_structp png;
  png_infop info;
  const unsigned char* data;
  size_t size;
  size_t position;
  // OnError fills this just before it jumps; it stays empty when a create call failed and nothing
  // jumped.
  char message[256];  // libpng's reason for a failure
  // The decode only:
  ImageLoaderImp* loader;
  Bitmap* bitmap;
  // One pointer per image row into the bitmap's pixels; the job owns the table and FinishReading
  // frees it.
  png_bytep* rows;
};

// libpng's read callback. Comparing count with the bytes left, rather than position + count with
// size, cannot overflow because position never exceeds size. png_error does not return: it ends in
// OnError's jump.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  PngReadJob* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  if (count > job->size - job->position) png_error(png, "the data ends inside the image");
  memcpy(out, job->data + job->position, count);
  job->position += count;
}

// libpng requires that an error handler never returns, so it jumps back to the setjmp of whichever
// guard function is running.
void OnError(png_structp png, png_const_charp message) {
  PngReadJob* job = static_cast<PngReadJob*>(png_get_error_ptr(png));
  snprintf(job->message, sizeof job->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Compares only the first 4 signature bytes; data shorter than that fails.
bool HasSignature(const unsigned char* data, size_t size) { return data && size >= 4 && png_sig_cmp(data, 0, 4) == 0; }

// The job is both libpng's error pointer and its I/O pointer. On either early false, the zeroed
// fields tell FinishReading what to destroy.
bool StartReading(PngReadJob* job, const unsigned char* data, size_t size) {
  memset(job, 0, sizeof *job);
  job->data = data;
  job->size = size;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnError, OnWarning);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return false;
  png_set_read_fn(job->png, job, ReadFromMemory);
  return true;
}

// free accepts a null row table. A null info pointer is passed when only the read struct was
// created.
void FinishReading(PngReadJob* job) {
  free(job->rows);
  if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
}

// Kept apart from the guard so that no local of the function holding the setjmp changes before a
// jump; such locals are indeterminate afterwards unless volatile.
void ReadHeaderBody(PngReadJob* job) { png_read_info(job->png, job->info); }

bool GuardedReadHeader(PngReadJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  ReadHeaderBody(job);
  return true;
}

// How many channels the image has once palettes, low bit depths and transparency chunks are
// expanded.
int ExpandedChannels(png_structp png, png_infop info) {
  // For example, a palette image with a tRNS chunk gives 4, and grey without one gives 1. An
  // unknown type gives 0, which DecodeBody rejects.
  int type = png_get_color_type(png, info);
  int transparency = png_get_valid(png, info, PNG_INFO_tRNS) ? 1 : 0;
  switch (type) {
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB: return 3 + transparency;
    case PNG_COLOR_TYPE_GRAY: return 1 + transparency;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
  }
}

// Samples as stored in the file, before any expansion; only the size floor uses them.
int SamplesPerPixel(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette indices
  }
}

// The decode after the header: 0 done, otherwise the channel count that was not understood
// (-1 for a failure already reported).
int DecodeBody(PngReadJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  png_read_info(png, info);
  const char* label = OVI_ImageLabel(job->bitmap);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  if (!OVI_CheckImageSize("PNG", label, width, height)) return -1;
  // The least data this image can be stored in. For example, 1000 x 1000 RGB at depth 8 is
  // 3,000,000 raw bytes, so the file must hold at least about 2907 bytes. The product is taken in
  // double.
  double raw_bytes = static_cast<double>(width) * height * depth * SamplesPerPixel(type) / 8.0;
  if (!OVI_CheckImageData("PNG", label, width, height, job->size, raw_bytes / kDeflateMaxRatio)) return -1;

  // 16-bit samples become 8 bits, scaled where libpng supports it, else by dropping the low byte.
  if (depth == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
    png_set_scale_16(png);
#else
    png_set_strip_16(png);
#endif
  }
  // Palettes become RGB, grey below 8 bits becomes 8 bits, and tRNS becomes an alpha channel.
  png_set_expand(png);
  // Grey needs no swap: after widening, its three colour channels are equal.
  if (core.bitmap_channel_order == 1 && (type & PNG_COLOR_MASK_COLOR)) png_set_bgr(png);
  png_fixed_point file_gamma_fixed = 0;
  // gAMA holds the gamma times 100000, so 45455 gives 0.45455. Without a usable chunk, 1 / 2.2 is
  // assumed.
  double file_gamma =
      png_get_gAMA_fixed(png, info, &file_gamma_fixed) && file_gamma_fixed > 0 ? file_gamma_fixed * 0.00001 : 1.0 / 2.2;
  png_set_gamma(png, kScreenGamma, file_gamma);
  // Three channels get alpha 255, grey and alpha its grey in all three colours: libpng does
  // both while decoding. One channel is an alpha mask, widened below.
  int channels = ExpandedChannels(png, info);
  if (channels == 3) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  else if (channels == 2) png_set_gray_to_rgb(png);
  // Lets png_read_image run every interlace pass.
  png_set_interlace_handling(png);
  // Brings rowbytes up to date with the transforms set above.
  png_read_update_info(png, info);
  size_t expected = channels == 1 ? width : static_cast<size_t>(width) * 4;
  // The row must be exactly 4 bytes a pixel, or 1 for a mask. For example, width 100 RGB with the
  // filler expects 400. Otherwise libpng's channel count is returned as not understood.
  if (channels < 1 || channels > 4 || png_get_rowbytes(png, info) != expected) return png_get_channels(png, info);

  // Pixels are allocated only after every check has passed. Their width and height are set here.
  if (!job->loader->AllocateImagePixels(job->bitmap, static_cast<int>(width), static_cast<int>(height))) return -1;
  job->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
  // This jumps like any libpng failure. OVI_DecodePNG then frees the pixels already allocated.
  if (!job->rows) png_error(png, "out of memory for the row table");
  const size_t stride = static_cast<size_t>(width) * 4;
  // A mask row lands in the last quarter of its pixel row, to be widened in place.
  const size_t offset = channels == 1 ? stride - width : 0;
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->bitmap->pixels + y * stride + offset;
  png_read_image(png, job->rows);
  if (channels == 1) {
    for (png_uint_32 y = 0; y < height; ++y) {
      unsigned char* row = job->bitmap->pixels + y * stride;
      // Ascending x never overwrites an unread mask byte. Pixel x writes bytes 4x..4x+3, and only
      // the last pixel's write reaches the mask bytes, reading its own byte first. Width 4: x = 3
      // reads byte 15, then writes 12..15.
      for (png_uint_32 x = 0; x < width; ++x) {
        unsigned char alpha = row[offset + x];  // read before the write: the two may overlap
        unsigned char* out = row + x * 4;
        out[0] = out[1] = out[2] = 255;
        out[3] = alpha;
      }
    }
  }
  // Only a source with three channels has no alpha. One, two and four channels set the flag.
  if (channels == 3) job->bitmap->flags &= ~BITMAP_FLAG_ALPHA;
  else job->bitmap->flags |= BITMAP_FLAG_ALPHA;
  return 0;
}

bool GuardedDecode(PngReadJob* job, int* result) {
  // After a jump, *result keeps the caller's value.
  if (setjmp(png_jmpbuf(job->png))) return false;
  *result = DecodeBody(job);
  return true;
}

// Writing.

struct PngWriteJob {
  png_structp png;
  png_infop info;
  FILE* file;
  std::vector<unsigned char>* memory;  // written here instead of the file when set
  const Bitmap* bitmap;
  // image_height row pointers, allocated in EncodeWithJob.
  png_bytep* rows;
  char message[256];
};

void WriteToFile(png_structp png, png_bytep data, png_size_t count) {
  PngWriteJob* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  // Memory output appends to whatever the vector already holds.
  if (job->memory) {
    job->memory->insert(job->memory->end(), data, data + count);
    return;
  }
  // A short write ends the encode through OnWriteError's jump.
  if (fwrite(data, 1, count, job->file) != count) png_error(png, "the file could not be written");
}

void FlushFile(png_structp png) {
  PngWriteJob* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  if (job->file) fflush(job->file);
}

// The write-side twin of OnError, for a PngWriteJob.
void OnWriteError(png_structp png, png_const_charp message) {
  PngWriteJob* job = static_cast<PngWriteJob*>(png_get_error_ptr(png));
  snprintf(job->message, sizeof job->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void WriteBody(PngWriteJob* job) {
  png_structp png = job->png;
  const Bitmap* bitmap = job->bitmap;
  png_set_write_fn(png, job, WriteToFile, FlushFile);
  // The output is always 8-bit RGBA and not interlaced, whatever the alpha flag says.
  png_set_IHDR(png, job->info, static_cast<png_uint_32>(bitmap->image_width),
               static_cast<png_uint_32>(bitmap->image_height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, job->info);
  // Set before the rows are written, so each pixel is turned back from B, G, R, A when that is the
  // channel order.
  if (core.bitmap_channel_order == 1) png_set_bgr(png);
  const size_t stride = static_cast<size_t>(bitmap->image_width) * 4;
  for (int y = 0; y < bitmap->image_height; ++y) job->rows[y] = bitmap->pixels + y * stride;
  png_write_image(png, job->rows);
  png_write_end(png, nullptr);
}

bool GuardedWrite(PngWriteJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  WriteBody(job);
  return true;
}

}  // namespace

bool OVI_ReadPNGSize(Bitmap* bitmap, const unsigned char* data, size_t size) {
  const char* label = OVI_ImageLabel(bitmap);
  if (!HasSignature(data, size)) {
    OV_LogLevel(LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", label);
    return false;
  }
  PngReadJob job;
  // The header is read only when both structs exist. FinishReading runs either way.
  bool ok = StartReading(&job, data, size) && GuardedReadHeader(&job);
  if (ok) {
    png_uint_32 width = png_get_image_width(job.png, job.info), height = png_get_image_height(job.png, job.info);
    ok = OVI_CheckImageSize("PNG", label, width, height);
    if (ok) {
      // Only the logical size is set, and only once the size check has passed.
      bitmap->width = static_cast<int>(width);
      bitmap->height = static_cast<int>(height);
      bitmap->flags &= ~BITMAP_FLAG_ALPHA;
    }
  } else {
    OV_LogLevel(LOG_WARNING, "PNG ERROR: Image '%s' load failed.", label);
    // The message is empty when StartReading itself failed.
    if (job.message[0]) OV_Log("PNG: libpng stopped reading '%s': %s", label, job.message);
  }
  FinishReading(&job);
  return ok;
}

bool OVI_DecodePNG(ImageLoaderImp& loader, Bitmap* bitmap, const unsigned char* data, size_t size) {
  const char* label = OVI_ImageLabel(bitmap);
  if (!HasSignature(data, size)) {
    OV_LogLevel(LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", label);
    return false;
  }
  PngReadJob job;
  // Stays -1 when a jump skips the decode, which counts as failure.
  int result = -1;
  bool ran = StartReading(&job, data, size);
  if (ran) {
    job.loader = &loader;
    job.bitmap = bitmap;
    ran = GuardedDecode(&job, &result);
  }
  // The message lives in the job record, so it is still readable after the structs are destroyed.
  FinishReading(&job);
  if (!ran) {
    OV_LogLevel(LOG_WARNING, "PNG ERROR: Image '%s' load failed.", label);
    if (job.message[0]) OV_Log("PNG: libpng stopped reading '%s': %s", label, job.message);
  } else if (result > 0) {
    OV_LogLevel(LOG_WARNING, "Unsupported png '%s' with %d channels.\n", label, result);
  }
  if (!ran || result != 0) {
    // The pixels may exist from a decode that failed later, so the bitmap ends without pixels, as
    // Load promises.
    if (bitmap->pixels) loader.FreePixels(bitmap);
    return false;
  }
  return true;
}

namespace {

// Encodes the bitmap through a job whose file or memory is set; false with the reason logged.
bool EncodeWithJob(PngWriteJob* job, const char* label) {
  const Bitmap* bitmap = job->bitmap;
  bool ok = false;
  // Each step runs only if the one before succeeded. The cleanup below handles whichever step
  // stopped.
  job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, OnWriteError, OnWarning);
  if (!job->png) {
    OV_LogLevel(LOG_ERROR, "WritePNG: png_create_write_struct failed.");
  } else if (!(job->info = png_create_info_struct(job->png))) {
    OV_LogLevel(LOG_ERROR, "WritePNG: png_create_info_struct failed.");
  } else if (!(job->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * static_cast<size_t>(bitmap->image_height))))) {
    OV_LogLevel(LOG_ERROR, "Image is too tall to process in memory");
  } else if (!GuardedWrite(job)) {
    OV_LogLevel(LOG_ERROR, "WritePNG: setjmp(png_jmpbuf(png_ptr)) failed.");
    if (job->message[0]) OV_Log("WritePNG: libpng stopped writing '%s': %s", label, job->message);
  } else {
    ok = true;
  }
  // Info is null here when its creation failed.
  if (job->png) png_destroy_write_struct(&job->png, job->info ? &job->info : nullptr);
  free(job->rows);
  return ok;
}

}  // namespace

bool OVI_WritePNG(const Bitmap* bitmap, const char* native_path) {
  // Refuses heights whose row table size would not fit 32 bits. A negative height, cast to
  // unsigned, becomes huge and is refused too.
  if (static_cast<png_uint_32>(bitmap->image_height) > PNG_UINT_32_MAX / sizeof(png_bytep)) {
    OV_LogLevel(LOG_ERROR, "Image is too tall to process in memory");
    return false;
  }
  PngWriteJob job;
  // Zeroed so that EncodeWithJob's cleanup sees null pointers and memory is null, which selects
  // the file.
  memset(&job, 0, sizeof job);
  job.bitmap = bitmap;
  job.file = fopen(native_path, "wb");
  if (!job.file) {
    OV_LogLevel(LOG_WARNING, "Unable to open file '%s' for writing.", native_path);
    return false;
  }
  bool ok = EncodeWithJob(&job, native_path);
  // fclose flushes buffered data, so a full disk may first show up here. Only a successful encode
  // is turned into a failure; a failed one was already logged.
  if (fclose(job.file) != 0 && ok) {
    OV_LogLevel(LOG_WARNING, "SaveImage - writing '%s' failed.", native_path);
    ok = false;
  }
  return ok;
}

bool OVI_EncodePNG(const Bitmap* bitmap, std::vector<unsigned char>* out) {
  // Unlike OVI_WritePNG, this returns false without logging for a missing bitmap, missing pixels
  // or an empty size.
  if (!bitmap || !bitmap->pixels || bitmap->image_width < 1 || bitmap->image_height < 1) return false;
  PngWriteJob job;
  memset(&job, 0, sizeof job);
  job.bitmap = bitmap;
  job.memory = out;
  return EncodeWithJob(&job, OVI_ImageLabel(bitmap));
}
