// Encodes 16-bit PCM as an Ogg Vorbis file in memory with libvorbisenc, so that the tests make
// their Ogg files as they run instead of keeping binary fixtures. Files of different serial
// numbers put one after the other make a chained file.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEL_OGG_WRITER_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
#define ORVEL_OGG_WRITER_LSAN 1
#endif
#ifdef ORVEL_OGG_WRITER_LSAN
#include <sanitizer/lsan_interface.h>
#endif

inline std::string EncodeOgg(const std::vector<short>& pcm, int channels, int rate, int serial = 1) {
  std::string out;
  vorbis_info info;
  vorbis_info_init(&info);
  {
#ifdef ORVEL_OGG_WRITER_LSAN
    // libvorbisenc's set-up for more than two channels keeps a block that vorbis_info_clear does
    // not free: the encoder's leak, not the engine's.
    __lsan::ScopedDisabler encoder_setup;
#endif
    vorbis_encode_init_vbr(&info, channels, rate, 0.3f);
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  auto append = [&out](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), p.header_len);
    out.append(reinterpret_cast<const char*>(p.body), p.body_len);
  };
  while (ogg_stream_flush(&stream, &page)) append(page);
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) append(page);
      }
    }
  };
  size_t frames = pcm.size() / channels;
  for (size_t start = 0; start < frames; start += 1024) {
    int count = static_cast<int>(frames - start < 1024 ? frames - start : 1024);
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(start + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, count);
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) append(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
