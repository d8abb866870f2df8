// A cloud kept in one local file, "user://simulated.cloud", for programs developed without an
// online service: named byte blocks, loaded at Initialize and saved whole after every write.
#pragma once

#include "services/cloud_file.h"
#include "services/extension_module.h"

#define SIMULATED_CLOUD_FILE "user://simulated.cloud"

class SimulatedCloudImplementation final : public CloudImplementation {
 public:
  explicit SimulatedCloudImplementation(const EngineServices* services) : ov_(services) {}
  bool Initialize() override;
  // Stores a copy and saves the file (a temporary file renamed over the old one); false when the
  // file could not be written.
  bool Write(const char* name, const void* data, int size) override;
  ByteBuffer* Read(const char* name) override;
  // Drops the name; the file keeps it until the next write.
  bool Remove(const char* name) override;

 private:
  bool Save();
  const EngineServices* ov_;
  CloudFiles files_;
};
