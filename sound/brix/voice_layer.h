// The voice layer: the only code that reaches the audio device. Each voice of the mixer owns one
// looping buffer of 16-bit PCM that the device plays at a frequency, volume and pan of its own;
// the mixer refills the buffer in halves. Three layers: DirectSound (the Windows build, loaded at
// run time), SDL2 audio (the native desktop runtime) and memory buffers whose play cursors follow
// a clock (the native headless runtime and tests).
// Callers serialise every call on a buffer (the mixer holds its lock).
#pragma once

// Device limits of a buffer's settings.
enum {
  VOICE_ATTENUATION_MIN = -10000,  // hundredths of a decibel: silence
  VOICE_ATTENUATION_MAX = 0,
  VOICE_PAN_LEFT = -10000,
  VOICE_PAN_RIGHT = 10000,
  VOICE_FREQUENCY_MIN = 100,
  VOICE_FREQUENCY_MAX = 100000,
};

class VoiceBuffer {
 public:
  virtual ~VoiceBuffer() {}
  virtual int Channels() const = 0;
  virtual int Bytes() const = 0;
  // Plays looping from the current position; Stop keeps the position.
  virtual bool Play() = 0;
  virtual void Stop() = 0;
  virtual void SetPosition(int byte) = 0;
  // The play cursor and the write cursor (the first byte that is safe to write), in bytes.
  virtual bool GetPositions(int* play, int* write) = 0;
  // The whole buffer for writing; null on failure. Unlock hands it back.
  virtual unsigned char* Lock() = 0;
  virtual void Unlock(unsigned char* data) = 0;
  // Attenuation in hundredths of a decibel (VOICE_ATTENUATION_MIN..0), pan (-10000..10000) and
  // frequency in Hz (VOICE_FREQUENCY_MIN..MAX); values outside the range are refused by the
  // device and leave the previous setting.
  virtual bool SetVolume(int attenuation) = 0;
  virtual bool SetPan(int pan) = 0;
  virtual bool SetFrequency(int hertz) = 0;
  // Gets back a buffer the device lost (focus changes); true when it is usable.
  virtual bool Restore() { return true; }
};

// Reports a failing step: the step's name and the device's result code.
typedef void (*VoiceErrorReport)(const char* step, long result);

class VoiceLayer {
 public:
  virtual ~VoiceLayer() {}
  // Opens the device for a window at an output rate (16-bit stereo primary format).
  virtual bool Open(void* window, int rate, VoiceErrorReport report) = 0;
  virtual void SetWindow(void* window) = 0;
  // A buffer of the voice layout: channels 1 or 2, 16 bits, bytes long, played at rate.
  virtual VoiceBuffer* CreateBuffer(int channels, int rate, int bytes) = 0;
  virtual void DeleteBuffer(VoiceBuffer* buffer) = 0;
  // Every buffer must be deleted first.
  virtual void Close() = 0;
};

// The Windows build's layer: DirectSound from "DSOUND.DLL", loaded by Open.
VoiceLayer* OVI_CreateDirectSoundLayer();
// The native desktop runtime's layer: SDL2 audio (builds with SDL2); one object, kept.
VoiceLayer* OVI_CreateSdlVoiceLayer();
