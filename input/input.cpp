// The list of input implementations and the entry points through which the core drives them.
#include "input/input.h"

#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "input/input_xinput.h"

namespace {

// Fixed-capacity registry: entries [0, implementation_count) are live, in registration order,
// which is also the order in which every loop below calls them.
InputImp* implementations[INPUT_IMPLEMENTATIONS_MAX];
int implementation_count;

// The engine's one XInput object, made on first use and kept for the process.
InputImp* XInputImplementation() {
  // Built on the shared provider record returned by OVI_XInputProvider, so a provider installed
  // later through OVI_SetXInputProvider reaches this object without rebuilding it.
  static InputImpXInput xinput(OVI_XInputProvider());
  return &xinput;
}

// Logs each comma-separated name and skips empty items. For example, "a,,b," logs 'a' and 'b'
// only.
void LogIgnoredLibraries(const char* list) {
  for (const char* start = list; *start;) {
    const char* end = strchr(start, ',');
    if (!end) end = start + strlen(start);
    if (end > start) {
      std::string name(start, end);
      OV_LogLevel(LOG_SYSTEM, "In static build mode. Ignoring InputImp Library: '%s'", name.c_str());
    }
    // Step past the comma, or stay on the terminator so that the loop condition ends the walk.
    start = *end ? end + 1 : end;
  }
}

}  // namespace

// Registering a pointer already in the list returns true without adding a second entry. A null
// pointer, or a full list, returns false.
bool OVI_RegisterInputImplementation(InputImp* implementation) {
  if (!implementation) return false;
  for (int i = 0; i < implementation_count; ++i)
    if (implementations[i] == implementation) return true;
  if (implementation_count == INPUT_IMPLEMENTATIONS_MAX) {
    OV_LogLevel(LOG_WARNING, "OVI_RegisterInputImplementation: The list holds %d input implementations; '%s' is not used.",
                INPUT_IMPLEMENTATIONS_MAX, implementation->GetName());
    return false;
  }
  implementations[implementation_count++] = implementation;
  return true;
}

int OVI_InputImplementationCount() { return implementation_count; }

InputImp* OVI_InputImplementation(int index) {
  return index >= 0 && index < implementation_count ? implementations[index] : nullptr;
}

void OVI_CreateInputImplementations() {
  OV_LogLevel(LOG_SYSTEM, "Using static XInput InputImp.");
  InputImp* xinput = XInputImplementation();
  if (xinput->IsSupported())
    OVI_RegisterInputImplementation(xinput);
  else
    OV_LogLevel(LOG_WARNING, "XInput is not supported on this system.");
  // Names from the configuration are only logged; nothing is loaded from them.
  LogIgnoredLibraries(core.input_implementations);
  // Only implementations registered by this point receive Initialize.
  for (int i = 0; i < implementation_count; ++i) implementations[i]->Initialize(&core);
}

void OVI_UpdateInputImplementations() {
  for (int i = 0; i < implementation_count; ++i) implementations[i]->Update();
}

void OVI_PostUpdateInputImplementations() {
  for (int i = 0; i < implementation_count; ++i) implementations[i]->PostUpdate();
}

void OVI_SetInputImplementationsActive(bool active) {
  for (int i = 0; i < implementation_count; ++i) implementations[i]->SetActive(active);
  // After switching, every key code 0..254 is cleared, so a key held at the switch does not stay
  // down.
  for (int code = 0; code < 255; ++code) OV_SetKeyState(code, 0);
}

// The first non-null answer wins, in registration order; null when no implementation answers.
const char* OVI_InputCallExtension(const char* name, const char* argument) {
  for (int i = 0; i < implementation_count; ++i)
    if (const char* answer = implementations[i]->CallExtensionFunction(name, argument)) return answer;
  return nullptr;
}

void OVI_ShutdownInputImplementations() {
  for (int i = 0; i < implementation_count; ++i) implementations[i]->Shutdown();
  // Only the count is reset, which empties the list; the objects are not freed here, and a later
  // create call can register them again.
  implementation_count = 0;
}
