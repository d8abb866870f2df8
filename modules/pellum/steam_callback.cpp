// Steam callback and call-result objects.
#include "modules/pellum/steam_callback.h"

namespace pellum {

// One table shared by every object, in the order SteamCallbackTable declares: result, run, size.
const SteamCallbackTable SteamCallback::table_ = {SteamCallback::RunResult, SteamCallback::Run,
                                                  SteamCallback::ParameterSize};

// Steam reads table, flags and id from the object, so they are set before any registration.
SteamCallback::SteamCallback() {
  table = &table_;
  flags = 0;
  callback_id = 0;
}

// Unregisters so Steam holds no pointer to a destroyed object.
SteamCallback::~SteamCallback() { Cancel(); }

// Cancel runs first, so an object holds at most one registration, either a callback or a call
// result.
void SteamCallback::Listen(int id, int size, void* owner, Handler handler) {
  Cancel();
  callback_id = id;
  size_ = size;
  owner_ = owner;
  handler_ = handler;
  listening_ = true;
  SteamAPI_RegisterCallback(this, id);
}

bool SteamCallback::Expect(SteamAPICall_t call, int id, int size, void* owner, Handler handler) {
  Cancel();
  // A zero call handle registers nothing.
  if (!call) return false;
  callback_id = id;
  size_ = size;
  owner_ = owner;
  handler_ = handler;
  call_ = call;
  SteamAPI_RegisterCallResult(this, call);
  return true;
}

void SteamCallback::Cancel() {
  if (call_) {
    SteamAPICall_t call = call_;
    call_ = 0;
    SteamAPI_UnregisterCallResult(this, call);
  }
  if (listening_) {
    listening_ = false;
    SteamAPI_UnregisterCallback(this);
  }
}

void STEAM_THISCALL SteamCallback::RunResult(SteamCallbackObject* self, void* parameter, bool io_failure,
                                             SteamAPICall_t call) {
  auto* callback = static_cast<SteamCallback*>(self);
  if (callback->listening_) {
    if (callback->handler_) callback->handler_(callback->owner_, parameter, io_failure);
    return;
  }
  // A call result fires once, for the call it waits for; Steam forgets it after delivering.
  if (!callback->call_ || call != callback->call_) return;
  // Cleared before the handler runs, so the handler may Expect a new call on the same object.
  callback->call_ = 0;
  if (callback->handler_) callback->handler_(callback->owner_, parameter, io_failure);
}

void STEAM_THISCALL SteamCallback::Run(SteamCallbackObject* self, void* parameter) {
  auto* callback = static_cast<SteamCallback*>(self);
  if (callback->listening_) {
    if (callback->handler_) callback->handler_(callback->owner_, parameter, false);
    return;
  }
  // A call result delivered through run gets no input/output failure and is matched against call_
  // itself.
  RunResult(self, parameter, false, callback->call_);
}

// The record size given to Listen or Expect.
int STEAM_THISCALL SteamCallback::ParameterSize(SteamCallbackObject* self) {
  return static_cast<SteamCallback*>(self)->size_;
}

}  // namespace pellum
