// Fuzzes the shader description reader over a description text in memory: the data base's XML,
// the arrays' checks, the sources' line scan and the source checks.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "shaders/shader_description.h"
#include "shadertool/description.h"

namespace {
int OV_CALL Ignore(int, const char*, ...) { return 0; }
int OV_CALL IgnoreLog(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EngineServices services = [] {
    EngineServices s = {};
    s.OV_Log = IgnoreLog;
    s.OV_LogLevel = Ignore;
    s.OV_Report = Ignore;
    return s;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  ShaderTool::Description description;
  OVI_ReadShaderDescriptionText(&services, "fuzz.xml", text.c_str(), &description);
  return 0;
}
