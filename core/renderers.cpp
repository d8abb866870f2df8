/*
 * Holds the renderer back ends as an ordered table of name, factory and support test, and picks
 * one from it. OVI_DefaultRenderer creates the renderer of the first row whose test passes.
 * OVI_SelectRenderer first screens the configured implementation name against the probed DirectX
 * version. It then takes the headless row when core.headless is set, and the default otherwise.
 */
#include "core/renderers.h"

#include <string.h>

#include "base/core_state.h"
#include "base/log.h"
#include "platform/system_information.h"
#include "render/renderer.h"
#ifdef _WIN32
#include "render/d3d9/renderer_d3d9.h"
#endif
#ifdef ORVEL_HAS_OPENGL
#include "platform/ov_window.h"
#include "render/gl/renderer_gl.h"
#endif

namespace {

bool Always() { return true; }

#ifdef _WIN32
RendererImplementation* CreateDirect3D9() { return OVI_Direct3D9Renderer(); }
// Direct3D 9 needs DirectX 9 or newer (-1: there was nothing to ask, so it is tried).
bool Direct3D9Supported() {
  int version = OVI_ProbeDirectXVersion();
  return version < 0 || version >= 0x90000;
}
#endif

#ifdef ORVEL_HAS_OPENGL
RendererImplementation* CreateOpenGL() { return OVI_OpenGLRenderer(); }
// OpenGL draws into the SDL2 window; the headless window has nothing to draw into.
bool OpenGLSupported() { return strcmp(OVI_WindowBackEndName(), "sdl") == 0; }
#endif

// Rows are in order of preference. The headless row is always compiled in, comes last and its test
// always passes, so the default search reaches it when no earlier row is supported.
const RendererBackEnd back_ends[] = {
#ifdef _WIN32
    {"d3d9", CreateDirect3D9, Direct3D9Supported},
#endif
#ifdef ORVEL_HAS_OPENGL
    {"gl", CreateOpenGL, OpenGLSupported},
#endif
    {"headless", OVI_CreateHeadlessRenderer, Always},
};
const int back_end_count = static_cast<int>(sizeof back_ends / sizeof back_ends[0]);

}  // namespace

const RendererBackEnd* OVI_RendererBackEnds(int* count) {
  *count = back_end_count;
  return back_ends;
}

const RendererBackEnd* OVI_FindRendererBackEnd(const char* name) {
  for (const RendererBackEnd& back_end : back_ends)
    if (name && strcmp(back_end.name, name) == 0) return &back_end;
  return nullptr;
}

RendererImplementation* OVI_DefaultRenderer() {
  for (const RendererBackEnd& back_end : back_ends)
    if (back_end.is_supported()) return back_end.create();
  return nullptr;
}

RendererImplementation* OVI_SelectRenderer() {
  const char* name = core.renderer_implementation;
  OV_LogLevel(LOG_SYSTEM, "Using RendImp Library: '%s': ", name);
  // The name only screens the run here. A known DirectX version (0 or more) at or below the
  // threshold picked by the name refuses the run, and an unknown one (-1) passes. The renderer
  // made below still comes from the table, not from this name.
  if (strstr(name, "d3d9") || strstr(name, "d3d8")) {
    int version = OVI_ProbeDirectXVersion();
    int needed = strstr(name, "d3d10") ? 0xFFFFF : strstr(name, "d3d9") ? 0x8FFFF : 0x7FFFF;
    if (version >= 0 && version <= needed) {
      OV_LogLevel(LOG_WARNING, "DirectX version not supported.");
      return nullptr;
    }
  }
  OV_LogLevel(LOG_SYSTEM, "Using static RendImp.");
  // The headless row is compiled in unconditionally, so the lookup cannot come back null here.
  if (core.headless) return OVI_FindRendererBackEnd("headless")->create();
  return OVI_DefaultRenderer();
}
