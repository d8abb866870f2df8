#include "core/renderer_host.h"

#include "base/core_state.h"
#include "base/service_table.h"
#include "platform/ov_window.h"
#include "render/drawing_state.h"
#include "render/renderer_host.h"
#include "resources/bitmaps.h"

namespace {

RendererHost host = {
    &service_table, nullptr, OVI_HasFeature, OVI_UnbindTexture, OVI_AnnounceRenderTarget, OVI_ResetDrawingState,
    OVI_AdjustWindow,
};

}  // namespace

const RendererHost* OVI_RendererHost() {
  host.window = OVI_WindowHandle();  // the window is made (and may be made again) after start-up
  return &host;
}
