#include "core/renderer_host.h"

#include <stdint.h>

#include "core/base/core_state.h"
#include "core/base/events.h"
#include "core/base/service_table.h"
#include "platform/ov_window.h"
#include "render/drawing_state.h"
#include "render/renderer_host.h"

namespace {

// Event 15, dispatched at once: the program draws the target again before the frame goes on.
void RenderTargetRecreated(Bitmap* bitmap) {
  ProgramEvent event = {};
  event.type = OV_EVENT_REDRAW_RENDER_TARGET;
  event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(bitmap));
  OVI_DispatchEvent(&event);
}

RendererHost host = {
    &service_table, nullptr, OVI_HasFeature, OVI_UnbindTexture, RenderTargetRecreated, OVI_ResetDrawingState,
    OVI_AdjustWindow,
};

}  // namespace

const RendererHost* OVI_RendererHost() {
  host.window = OVI_WindowHandle();  // the window is made (and may be made again) after start-up
  return &host;
}
