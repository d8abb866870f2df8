// A voice layer without a device: buffers in memory whose play cursors advance at their
// frequency, either with the real clock (the native runtime) or only when told to (tests, which
// then read every setting and what each buffer played).
#pragma once

#include <mutex>
#include <vector>

#include "sound/brix/voice_layer.h"

class MemoryVoiceBuffer : public VoiceBuffer {
 public:
  MemoryVoiceBuffer(int channels, int rate, int bytes);
  int Channels() const override { return channels_; }
  int Bytes() const override { return static_cast<int>(data_.size()); }
  bool Play() override;
  void Stop() override;
  void SetPosition(int byte) override;
  bool GetPositions(int* play, int* write) override;
  unsigned char* Lock() override;
  void Unlock(unsigned char* data) override;
  bool SetVolume(int attenuation) override;
  bool SetPan(int pan) override;
  bool SetFrequency(int hertz) override;

  // Moves the play cursor by what the buffer plays in this many milliseconds (when playing);
  // what it passed over is appended to the heard bytes while recording.
  void Advance(double milliseconds);
  struct Settings {
    bool playing;
    int attenuation, pan, frequency, position;
  };
  Settings Read();
  void Record(bool on);
  std::vector<unsigned char> Heard();

 private:
  void AdvanceLocked(double milliseconds);
  std::mutex mutex_;
  std::vector<unsigned char> data_;
  std::vector<unsigned char> heard_;
  int channels_;
  bool playing_ = false, recording_ = false;
  int attenuation_ = 0, pan_ = 0, frequency_;
  double position_ = 0;  // bytes
  unsigned last_ms_ = 0;
  bool real_time_ = false;
  friend class MemoryVoiceLayer;
};

class MemoryVoiceLayer : public VoiceLayer {
 public:
  // real_time: cursors follow the millisecond clock; otherwise only Advance moves them.
  explicit MemoryVoiceLayer(bool real_time) : real_time_(real_time) {}
  bool Open(void* window, int rate, VoiceErrorReport report) override;
  void SetWindow(void*) override {}
  VoiceBuffer* CreateBuffer(int channels, int rate, int bytes) override;
  void DeleteBuffer(VoiceBuffer* buffer) override;
  void Close() override;

  // Tests: fails the next Open (a machine without a device).
  void FailOpen(bool fail) { fail_open_ = fail; }
  // Tests: the buffers made since Open, in creation order (voices first, then the keep-alive).
  std::vector<MemoryVoiceBuffer*> Buffers();
  void Advance(double milliseconds);
  bool IsOpen() const { return open_; }

 private:
  std::mutex mutex_;
  std::vector<MemoryVoiceBuffer*> buffers_;
  bool real_time_;
  bool fail_open_ = false;
  bool open_ = false;
};
