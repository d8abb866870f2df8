// Builds WAV files in memory for the tests: a canonical header over the given sample bytes, with
// every field open to damage.
#pragma once

#include <math.h>

#include <string>
#include <vector>

struct WavHeader {
  int channels = 1;
  int rate = 44100;
  int bits = 16;
  int format_tag = 1;
  long long data_size = -1;  // -1: the real size
};

inline void PutLE(std::string& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

inline std::string MakeWav(const std::string& samples, const WavHeader& h = WavHeader()) {
  std::string out = "RIFF";
  PutLE(out, static_cast<unsigned>(36 + samples.size()), 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, h.format_tag, 2);
  PutLE(out, h.channels, 2);
  PutLE(out, h.rate, 4);
  PutLE(out, h.rate * h.channels * h.bits / 8, 4);
  PutLE(out, h.channels * h.bits / 8, 2);
  PutLE(out, h.bits, 2);
  out += "data";
  PutLE(out, static_cast<unsigned>(h.data_size >= 0 ? h.data_size : static_cast<long long>(samples.size())), 4);
  return out + samples;
}

// 16-bit little-endian bytes of the samples.
inline std::string Pcm16(const std::vector<short>& samples) {
  std::string out;
  for (short s : samples) PutLE(out, static_cast<unsigned short>(s), 2);
  return out;
}

// A sine of the frequency and amplitude (0..1), mono, frames long.
inline std::vector<short> Sine(double hertz, double amplitude, int rate, int frames) {
  std::vector<short> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) out[i] = static_cast<short>(amplitude * 32767 * sin(2 * 3.14159265358979 * hertz * i / rate));
  return out;
}
