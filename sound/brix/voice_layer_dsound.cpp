// The DirectSound voice layer: "DSOUND.DLL" is loaded when the layer opens, so the runtime starts
// on a machine without it (the engine then falls back to the null sound).
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include "os/ov_os.h"
#include "sound/brix/voice_layer.h"

namespace {

// Signature of DirectSoundCreate, looked up by name in the library that Open loads.
typedef HRESULT(WINAPI* DirectSoundCreateFunction)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// LOCSOFTWARE | CTRLFREQUENCY | CTRLPAN | CTRLVOLUME | GLOBALFOCUS | GETCURRENTPOSITION2
const DWORD kVoiceFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                          DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

// 16-bit PCM takes 2 bytes per channel per frame, so stereo at 44100 Hz gives a block align of 4
// and 176400 bytes per second.
WAVEFORMATEX Format(int channels, int rate) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(2 * channels);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

// Wraps one secondary buffer and holds its reference; the destructor stops it and releases it.
class DirectSoundBuffer : public VoiceBuffer {
 public:
  DirectSoundBuffer(IDirectSoundBuffer* buffer, int channels, int bytes)
      : buffer_(buffer), channels_(channels), bytes_(bytes) {}
  ~DirectSoundBuffer() override {
    buffer_->Stop();
    buffer_->Release();
  }
  int Channels() const override { return channels_; }
  int Bytes() const override { return bytes_; }
  // DSBPLAY_LOOPING makes the buffer wrap to its start, which the mixer's refills in halves rely
  // on.
  bool Play() override { return SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING)); }
  void Stop() override { buffer_->Stop(); }
  void SetPosition(int byte) override { buffer_->SetCurrentPosition(static_cast<DWORD>(byte)); }
  bool GetPositions(int* play, int* write) override {
    DWORD p = 0, w = 0;
    if (FAILED(buffer_->GetCurrentPosition(&p, &w))) return false;
    *play = static_cast<int>(p);
    *write = static_cast<int>(w);
    return true;
  }
  unsigned char* Lock() override {
    void* first = nullptr;
    void* second = nullptr;
    DWORD first_bytes = 0, second_bytes = 0;
    // With DSBLOCK_ENTIREBUFFER the offset and size arguments are ignored, and the whole buffer is
    // locked.
    HRESULT result = buffer_->Lock(0, 0, &first, &first_bytes, &second, &second_bytes, DSBLOCK_ENTIREBUFFER);
    // A buffer lost on a focus change is restored once, then the lock is tried again.
    if (result == DSERR_BUFFERLOST && Restore())
      result = buffer_->Lock(0, 0, &first, &first_bytes, &second, &second_bytes, DSBLOCK_ENTIREBUFFER);
    // Callers write bytes_ from the returned pointer, so a first region shorter than that is
    // handed back and null is returned.
    if (FAILED(result) || static_cast<int>(first_bytes) < bytes_) {
      if (SUCCEEDED(result)) buffer_->Unlock(first, first_bytes, second, second_bytes);
      return nullptr;
    }
    return static_cast<unsigned char*>(first);
  }
  // Unlocks the whole buffer as one region, matching the single region Lock returns.
  void Unlock(unsigned char* data) override { buffer_->Unlock(data, static_cast<DWORD>(bytes_), nullptr, 0); }
  bool SetVolume(int attenuation) override { return SUCCEEDED(buffer_->SetVolume(attenuation)); }
  bool SetPan(int pan) override { return SUCCEEDED(buffer_->SetPan(pan)); }
  bool SetFrequency(int hertz) override { return SUCCEEDED(buffer_->SetFrequency(static_cast<DWORD>(hertz))); }
  bool Restore() override { return SUCCEEDED(buffer_->Restore()); }

 private:
  IDirectSoundBuffer* buffer_;
  int channels_;
  int bytes_;
};

class DirectSoundLayer : public VoiceLayer {
 public:
  // Each failing step reports itself and calls Close, which frees the device and the library, so a
  // failed Open leaves the layer closed.
  bool Open(void* window, int rate, VoiceErrorReport report) override {
    library_ = OVOS_LoadLibrary("DSOUND.DLL");
    DirectSoundCreateFunction create =
        library_ ? reinterpret_cast<DirectSoundCreateFunction>(OVOS_GetSymbol(library_, "DirectSoundCreate")) : nullptr;
    if (!create) {
      // A missing library or symbol closes without a report.
      Close();
      return false;
    }
    HRESULT result = create(nullptr, &device_, nullptr);
    if (FAILED(result)) return Fail(report, "DirectSoundCreate", result);
    // Priority level is what allows the primary buffer's format to be set below.
    result = device_->SetCooperativeLevel(static_cast<HWND>(window), DSSCL_PRIORITY);
    if (FAILED(result)) return Fail(report, "SetCooperativeLevel", result);
    DSBUFFERDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    result = device_->CreateSoundBuffer(&description, &primary, nullptr);
    if (FAILED(result)) return Fail(report, "CreateSoundBuffer", result);
    // The primary buffer serves only to set the 16-bit stereo output format at rate; it is
    // released right after.
    WAVEFORMATEX format = Format(2, rate);
    result = primary->SetFormat(&format);
    primary->Release();
    if (FAILED(result)) return Fail(report, "SetFormat", result);
    // Kept only after success, for CreateBuffer's failures.
    report_ = report;
    return true;
  }

  void SetWindow(void* window) override {
    // Does nothing before Open or after Close, while device_ is null.
    if (device_) device_->SetCooperativeLevel(static_cast<HWND>(window), DSSCL_PRIORITY);
  }

  VoiceBuffer* CreateBuffer(int channels, int rate, int bytes) override {
    // Returns null before Open or after Close.
    if (!device_) return nullptr;
    WAVEFORMATEX format = Format(channels, rate);
    DSBUFFERDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = kVoiceFlags;
    description.dwBufferBytes = static_cast<DWORD>(bytes);
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT result = device_->CreateSoundBuffer(&description, &buffer, nullptr);
    if (FAILED(result)) {
      if (report_) report_("CreateSoundBuffer", result);
      return nullptr;
    }
    // The wrapper takes over the buffer reference.
    return new DirectSoundBuffer(buffer, channels, bytes);
  }

  void DeleteBuffer(VoiceBuffer* buffer) override { delete buffer; }

  // Pointers are cleared, so calling again after the first time does nothing.
  void Close() override {
    if (device_) device_->Release();
    device_ = nullptr;
    if (library_) OVOS_FreeLibrary(library_);
    library_ = nullptr;
  }

  ~DirectSoundLayer() override { Close(); }

 private:
  // Reports the step when a report function is given, then closes and returns false so that Open
  // can return Fail(...) directly.
  bool Fail(VoiceErrorReport report, const char* step, HRESULT result) {
    if (report) report(step, static_cast<long>(result));
    Close();
    return false;
  }

  void* library_ = nullptr;
  IDirectSound* device_ = nullptr;
  VoiceErrorReport report_ = nullptr;
};

}  // namespace

// Each call returns a new heap object.
VoiceLayer* OVI_CreateDirectSoundLayer() { return new DirectSoundLayer(); }
