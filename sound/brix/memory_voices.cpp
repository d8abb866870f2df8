/*
 * Simulates voice buffers in memory, each keeping a byte position that AdvanceLocked moves by
 * frequency × 2 bytes × channels per second. In real-time mode the position follows elapsed
 * milliseconds, measured in Stop and GetPositions from the time noted by Play; otherwise only
 * Advance moves it. Each buffer guards its state with its own mutex, and Lock holds that mutex
 * until Unlock. The layer keeps the buffers it created in a list under a separate mutex and gives
 * each one its real-time setting.
 */
#include "sound/brix/memory_voices.h"

#include <algorithm>

#include "os/ov_os.h"

MemoryVoiceBuffer::MemoryVoiceBuffer(int channels, int rate, int bytes)
    : data_(static_cast<size_t>(bytes), 0), channels_(channels), frequency_(rate) {}

void MemoryVoiceBuffer::AdvanceLocked(double milliseconds) {
  if (!playing_ || milliseconds <= 0 || data_.empty()) return;
  // Frames are 16-bit, so 44100 Hz stereo for 10 ms gives 44100 × 0.01 × 2 × 2 = 1764 bytes.
  double bytes = frequency_ * milliseconds / 1000.0 * 2 * channels_;
  int from = static_cast<int>(position_);
  position_ += bytes;
  while (position_ >= data_.size()) position_ -= data_.size();
  if (!recording_) return;
  // What the cursor passed over, in whole frames, wrapping at the end of the buffer.
  int to = static_cast<int>(position_);
  int frame = 2 * channels_;
  // Both ends are rounded down to a frame. A negative span means the cursor wrapped, and a zero
  // span after at least a whole buffer's worth of bytes means one full lap; both add the buffer
  // size.
  from -= from % frame;
  to -= to % frame;
  long long count = to - from;
  if (count < 0 || (count == 0 && bytes >= data_.size())) count += static_cast<long long>(data_.size());
  for (long long i = 0; i < count; ++i) heard_.push_back(data_[(from + i) % data_.size()]);
}

bool MemoryVoiceBuffer::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  playing_ = true;
  last_ms_ = OVOS_Milliseconds();
  return true;
}

void MemoryVoiceBuffer::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The real-time play since Play is counted before stopping, so the position and Heard include
  // it.
  if (real_time_) AdvanceLocked(OVOS_Milliseconds() - last_ms_);
  playing_ = false;
}

void MemoryVoiceBuffer::SetPosition(int byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  position_ = std::clamp(byte, 0, Bytes() - 1);
}

bool MemoryVoiceBuffer::GetPositions(int* play, int* write) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (real_time_ && playing_) {
    unsigned now = OVOS_Milliseconds();
    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock.
    AdvanceLocked(now - last_ms_);
    last_ms_ = now;
  }
  // The write cursor runs about 10 ms ahead of the play cursor, as a device's does.
  int lead = (frequency_ / 100) * 2 * channels_;
  *play = static_cast<int>(position_);
  *play -= *play % (2 * channels_);
  *write = (*play + lead) % Bytes();
  return true;
}

unsigned char* MemoryVoiceBuffer::Lock() {
  // The mutex stays held until Unlock, so every other call on this buffer from another thread
  // blocks meanwhile.
  mutex_.lock();
  return data_.data();
}

void MemoryVoiceBuffer::Unlock(unsigned char*) { mutex_.unlock(); }

bool MemoryVoiceBuffer::SetVolume(int attenuation) {
  // The range is checked before locking; a value out of range returns false and leaves the setting
  // unchanged.
  if (attenuation < VOICE_ATTENUATION_MIN || attenuation > VOICE_ATTENUATION_MAX) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  attenuation_ = attenuation;
  return true;
}

bool MemoryVoiceBuffer::SetPan(int pan) {
  if (pan < VOICE_PAN_LEFT || pan > VOICE_PAN_RIGHT) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  pan_ = pan;
  return true;
}

bool MemoryVoiceBuffer::SetFrequency(int hertz) {
  if (hertz < VOICE_FREQUENCY_MIN || hertz > VOICE_FREQUENCY_MAX) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  frequency_ = hertz;
  return true;
}

void MemoryVoiceBuffer::Advance(double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceLocked(milliseconds);
}

MemoryVoiceBuffer::Settings MemoryVoiceBuffer::Read() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Settings{playing_, attenuation_, pan_, frequency_, static_cast<int>(position_)};
}

void MemoryVoiceBuffer::Record(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = on;
}

std::vector<unsigned char> MemoryVoiceBuffer::Heard() {
  std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

bool MemoryVoiceLayer::Open(void*, int, VoiceErrorReport report) {
  if (fail_open_) {
    // In fail mode the report callback receives a fixed error code and Open returns false without
    // marking the layer open.
    if (report) report("DirectSoundCreate", 0x88780078L);
    return false;
  }
  open_ = true;
  return true;
}

VoiceBuffer* MemoryVoiceLayer::CreateBuffer(int channels, int rate, int bytes) {
  MemoryVoiceBuffer* buffer = new MemoryVoiceBuffer(channels, rate, bytes);
  // The real-time setting is set before the buffer is added to buffers_.
  buffer->real_time_ = real_time_;
  std::lock_guard<std::mutex> lock(mutex_);
  buffers_.push_back(buffer);
  return buffer;
}

void MemoryVoiceLayer::DeleteBuffer(VoiceBuffer* buffer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  }
  // The buffer is deleted after it leaves the list and outside the layer's lock.
  delete buffer;
}

void MemoryVoiceLayer::Close() { open_ = false; }

std::vector<MemoryVoiceBuffer*> MemoryVoiceLayer::Buffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return buffers_;
}

void MemoryVoiceLayer::Advance(double milliseconds) {
  // Iterates a copy of the list, so the layer's mutex is not held while each buffer takes its own.
  for (MemoryVoiceBuffer* buffer : Buffers()) buffer->Advance(milliseconds);
}
