// Steam callbacks and call results as objects steam_api.dll can call: the object starts with
// the layout Steam expects (table, flags, id) and carries the module's handler after it. Results
// arrive on the thread that runs SteamAPI_RunCallbacks (the main thread).
#pragma once

#include "modules/pellum/steam_flat.h"

namespace pellum {

class SteamCallback : public SteamCallbackObject {
 public:
  // parameter: Steam's record; io_failure only for call results.
  typedef void (*Handler)(void* owner, void* parameter, bool io_failure);

  SteamCallback();
  ~SteamCallback();
  SteamCallback(const SteamCallback&) = delete;
  SteamCallback& operator=(const SteamCallback&) = delete;

  // A callback for every record of this id.
  void Listen(int id, int size, void* owner, Handler handler);
  // A call result for one asynchronous call; false (and nothing registered) without a call.
  bool Expect(SteamAPICall_t call, int id, int size, void* owner, Handler handler);
  // Unregisters whatever is registered; safe when nothing is.
  void Cancel();
  bool waiting() const { return call_ != 0; }

 private:
  static void STEAM_THISCALL RunResult(SteamCallbackObject* self, void* parameter, bool io_failure,
                                       SteamAPICall_t call);
  static void STEAM_THISCALL Run(SteamCallbackObject* self, void* parameter);
  static int STEAM_THISCALL ParameterSize(SteamCallbackObject* self);
  static const SteamCallbackTable table_;

  void* owner_ = nullptr;
  Handler handler_ = nullptr;
  int size_ = 0;
  SteamAPICall_t call_ = 0;
  bool listening_ = false;
};

}  // namespace pellum
