// The voice layer over SDL2 audio (the native desktop runtime): one output stream at the mixer's
// rate, 16-bit stereo, into which SDL's audio thread mixes every playing voice buffer at its own
// frequency, volume and pan, as a sound card mixes DirectSound's secondary buffers. The mixer
// fills the buffers as it fills DirectSound's.
#include <SDL.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "sound/brix/voice_layer.h"

namespace {

class SdlVoiceBuffer : public VoiceBuffer {
 public:
  SdlVoiceBuffer(int channels, int rate, int bytes) : data_(static_cast<size_t>(bytes), 0), channels_(channels), frequency_(rate) {}
  int Channels() const override { return channels_; }
  int Bytes() const override { return static_cast<int>(data_.size()); }
  bool Play() override {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = true;
    return true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
  }
  void SetPosition(int byte) override {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = std::clamp(byte, 0, Bytes() - 1) / (2 * channels_);
  }
  // The write cursor runs 10 ms ahead of the play cursor: what the audio thread took last is
  // already past the play cursor.
  bool GetPositions(int* play, int* write) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int frame = 2 * channels_;
    *play = static_cast<int>(position_) * frame;
    *write = (*play + (frequency_ / 100) * frame) % Bytes();
    return true;
  }
  unsigned char* Lock() override {
    mutex_.lock();
    return data_.data();
  }
  void Unlock(unsigned char*) override { mutex_.unlock(); }
  bool SetVolume(int attenuation) override {
    if (attenuation < VOICE_ATTENUATION_MIN || attenuation > VOICE_ATTENUATION_MAX) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    attenuation_ = attenuation;
    return true;
  }
  bool SetPan(int pan) override {
    if (pan < VOICE_PAN_LEFT || pan > VOICE_PAN_RIGHT) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    pan_ = pan;
    return true;
  }
  bool SetFrequency(int hertz) override {
    if (hertz < VOICE_FREQUENCY_MIN || hertz > VOICE_FREQUENCY_MAX) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    frequency_ = hertz;
    return true;
  }

  // Adds `frames` frames of this buffer, played at its frequency from its cursor, to the stereo
  // sums of the output at `output_rate`, and moves the cursor past them.
  void MixInto(int* sums, int frames, int output_rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_ || data_.empty()) return;
    // Hundredths of a decibel as gains; the pan lowers the other side only.
    double gain = attenuation_ <= VOICE_ATTENUATION_MIN ? 0.0 : pow(10.0, attenuation_ / 2000.0);
    double left = gain * (pan_ > 0 ? pow(10.0, -pan_ / 2000.0) : 1.0);
    double right = gain * (pan_ < 0 ? pow(10.0, pan_ / 2000.0) : 1.0);
    const int length = Bytes() / (2 * channels_);
    const double step = static_cast<double>(frequency_) / output_rate;
    const short* samples = reinterpret_cast<const short*>(data_.data());
    for (int i = 0; i < frames; ++i) {
      int at = static_cast<int>(position_);
      int next = at + 1 < length ? at + 1 : 0;
      double part = position_ - at;
      double l, r;
      if (channels_ == 1) {
        l = r = samples[at] + (samples[next] - samples[at]) * part;
      } else {
        l = samples[2 * at] + (samples[2 * next] - samples[2 * at]) * part;
        r = samples[2 * at + 1] + (samples[2 * next + 1] - samples[2 * at + 1]) * part;
      }
      sums[2 * i] += static_cast<int>(l * left);
      sums[2 * i + 1] += static_cast<int>(r * right);
      position_ += step;
      while (position_ >= length) position_ -= length;
    }
  }

 private:
  std::mutex mutex_;
  std::vector<unsigned char> data_;
  int channels_;
  bool playing_ = false;
  int attenuation_ = 0, pan_ = 0, frequency_;
  double position_ = 0;  // frames
};

class SdlVoiceLayer : public VoiceLayer {
 public:
  bool Open(void*, int rate, VoiceErrorReport report) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Report(report, "SDL_InitSubSystem(SDL_INIT_AUDIO)");
      return false;
    }
    SDL_AudioSpec want = {}, have = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      Report(report, "SDL_OpenAudioDevice");
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void SetWindow(void*) override {}
  VoiceBuffer* CreateBuffer(int channels, int rate, int bytes) override {
    SdlVoiceBuffer* buffer = new SdlVoiceBuffer(channels, rate, bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(buffer);
    return buffer;
  }
  void DeleteBuffer(VoiceBuffer* buffer) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
    }
    delete buffer;
  }
  void Close() override {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  // The step's name carries SDL's own reason (the mixer's report knows only DirectSound's codes).
  static void Report(VoiceErrorReport report, const char* step) {
    if (!report) return;
    std::string text = std::string(step) + " (" + SDL_GetError() + ")";
    report(text.c_str(), -1);
  }
  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlVoiceLayer*>(self)->Mix(reinterpret_cast<short*>(stream), length / 4);
  }
  void Mix(short* out, int frames) {
    sums_.assign(static_cast<size_t>(frames) * 2, 0);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (SdlVoiceBuffer* buffer : buffers_) buffer->MixInto(sums_.data(), frames, rate_);
    }
    for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<short>(std::clamp(sums_[i], -32768, 32767));
  }

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  std::mutex mutex_;  // the list of buffers, between the mixer's thread and SDL's audio thread
  std::vector<SdlVoiceBuffer*> buffers_;
  std::vector<int> sums_;
};

}  // namespace

VoiceLayer* OVI_CreateSdlVoiceLayer() {
  static SdlVoiceLayer layer;
  return &layer;
}
