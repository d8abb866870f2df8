// Steam remote storage as the cloud implementation (feature 0).
#pragma once

#include "services/extension_module.h"

namespace pellum {

class CloudImplementationSteam final : public CloudImplementation {
 public:
  bool Initialize() override;  // needs remote storage; turns cloud use on for the app
  bool Write(const char* name, const void* data, int size) override;
  ByteBuffer* Read(const char* name) override;  // null for a missing file or a short read
  bool Remove(const char* name) override;
};

}  // namespace pellum
