// The simulated cloud.
#include "services/simulated_cloud.h"

#include <string.h>

#include <string>

#include "filesystem/file_api.h"

// Always succeeds: a missing or unparsable file leaves an empty cloud, and the records of a parsed
// file replace whatever the map held.
bool SimulatedCloudImplementation::Initialize() {
  files_.clear();
  FileHandle* file = ov_->OV_OpenFile(SIMULATED_CLOUD_FILE, "rb");
  if (!file) return true;  // no cloud yet
  // A negative handle size counts as zero. A short read shrinks the buffer to the bytes actually
  // read, so the parser sees a shorter image.
  std::vector<unsigned char> bytes(file->size > 0 ? static_cast<size_t>(file->size) : 0);
  int got = bytes.empty() ? 0 : ov_->OV_ReadFile(bytes.data(), static_cast<int>(bytes.size()), file);
  ov_->OV_CloseFile(file);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  CloudFiles loaded;
  if (!OVS_ReadCloudFile(bytes.data(), bytes.size(), &loaded)) {
    ov_->OV_LogLevel(1, "SimulatedCloud: '%s' is not a cloud file; the cloud starts empty.", SIMULATED_CLOUD_FILE);
    return true;
  }
  // Empty records are not kept; the file is written again from what was kept.
  for (auto& [name, data] : loaded)
    if (!data.empty()) files_[name] = std::move(data);
  // When every loaded record was empty nothing is rewritten, so the file on disk keeps those empty
  // records.
  if (!files_.empty()) Save();
  return true;
}

// A size of zero with null data is accepted and stores an empty block, which the next Initialize
// drops. Writing an existing name replaces its bytes.
bool SimulatedCloudImplementation::Write(const char* name, const void* data, int size) {
  if (!name || size < 0 || (size > 0 && !data)) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  files_[name].assign(bytes, bytes + size);
  return Save();
}

ByteBuffer* SimulatedCloudImplementation::Read(const char* name) {
  auto found = name ? files_.find(name) : files_.end();
  if (found == files_.end()) return nullptr;
  int size = static_cast<int>(found->second.size());
  ByteBuffer* buffer = ov_->OV_CreateBuffer(size);
  if (!buffer) return nullptr;
  if (size > 0) memcpy(buffer->data, found->second.data(), static_cast<size_t>(size));
  buffer->size = size;
  return buffer;
}

bool SimulatedCloudImplementation::Remove(const char* name) { return name && files_.erase(name) > 0; }

// The whole map goes to a temporary file, which is renamed over the old one only when every byte
// was written. On failure the temporary is deleted and the previous file stays.
bool SimulatedCloudImplementation::Save() {
  std::vector<unsigned char> image = OVS_BuildCloudFile(files_);
  std::string temporary = std::string(SIMULATED_CLOUD_FILE) + ".tmp";
  FileHandle* file = ov_->OV_OpenFile(temporary.c_str(), "wb");
  bool written = file && ov_->OV_WriteFile(image.data(), static_cast<int>(image.size()), file) ==
                             static_cast<int>(image.size());
  if (file) ov_->OV_CloseFile(file);
  if (written && OVFS_RenameFile(temporary.c_str(), SIMULATED_CLOUD_FILE)) return true;
  if (file) ov_->OV_DeleteFile(temporary.c_str());
  ov_->OV_LogLevel(1, "SimulatedCloud: Unable to write '%s'; the previous file is kept.", SIMULATED_CLOUD_FILE);
  return false;
}
