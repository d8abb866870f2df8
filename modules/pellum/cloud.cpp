// Steam remote storage as the cloud implementation.
#include "modules/pellum/cloud.h"

#include "modules/pellum/pellum_context.h"

namespace pellum {

// Returns false without remote storage; otherwise turns cloud storage on for the app and succeeds.
bool CloudImplementationSteam::Initialize() {
  if (!steam.remote_storage) return false;
  SteamAPI_ISteamRemoteStorage_SetCloudEnabledForApp(steam.remote_storage, true);
  return true;
}

bool CloudImplementationSteam::Write(const char* name, const void* data, int size) {
  // A size of 0 with null data is accepted; a negative size is refused.
  if (!name || !steam.remote_storage || size < 0 || (size > 0 && !data)) return false;
  return SteamAPI_ISteamRemoteStorage_FileWrite(steam.remote_storage, name, data, size);
}

// Allocates a buffer of the reported file size. An empty file yields an empty buffer without
// calling FileRead.
ByteBuffer* CloudImplementationSteam::Read(const char* name) {
  if (!name || !steam.remote_storage) return nullptr;
  if (!SteamAPI_ISteamRemoteStorage_FileExists(steam.remote_storage, name)) return nullptr;
  int32_t size = SteamAPI_ISteamRemoteStorage_GetFileSize(steam.remote_storage, name);
  if (size < 0) return nullptr;
  ByteBuffer* buffer = ov->OV_CreateBuffer(size);
  if (!buffer) return nullptr;
  int32_t read = size > 0 ? SteamAPI_ISteamRemoteStorage_FileRead(steam.remote_storage, name, buffer->data, size) : 0;
  // A short read frees the buffer and returns null, so the caller never sees partial contents.
  if (read < size) {
    ov->OV_FreeBuffer(buffer);
    return nullptr;
  }
  // Set only after a full read, so the caller reads from the start of the file's bytes.
  buffer->size = size;
  buffer->read_position = 0;
  return buffer;
}

bool CloudImplementationSteam::Remove(const char* name) {
  if (!name || !steam.remote_storage) return false;
  return SteamAPI_ISteamRemoteStorage_FileDelete(steam.remote_storage, name);
}

}  // namespace pellum
