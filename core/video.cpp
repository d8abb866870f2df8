/*
 * Brings the renderer up and down and moves the program between display modes, keeping
 * core.current (the active parameters) and core.requested (the wanted ones) in step.
 * OVI_InitializeRenderer applies the requested size and rolls back to the previous parameters when
 * the renderer refuses it; on success it builds the drawing buffers and runs every subsystem's
 * renderer_started hook. ReinitializeWithParameters, reached through the service table, only
 * validates a request and records it in core.requested and core.reinit_requested. OVI_ApplyReinit
 * acts on that request through OVI_ReinitializeVideo, which tries a quick display-mode change
 * before a full window and renderer rebuild. Autoscaling maps the program's reference size onto
 * the native size and keeps the inverse factors for mapping pointer positions back.
 */
#include "core/video.h"

#include <string.h>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/threads.h"
#include "core/frame.h"
#include "core/renderer_host.h"
#include "core/resolution.h"
#include "core/service_table.h"
#include "core/subsystems.h"
#include "platform/ov_window.h"
#include "render/colour.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"

namespace {

// Counts failed Initialize calls on the requested mode across calls of OVI_InitializeRenderer. A
// count above 2 ends the roll-back retries with an error report.
int renderer_failures;  // process-wide: reset only by a successful init with the requested size

// Compares only the size and the windowed flag. The flag is normalised to a bool, so 1 and 2 count
// as the same mode, and fields such as no_sound are ignored.
bool SameMode(const VideoParameters& a, const VideoParameters& b) {
  return a.width == b.width && a.height == b.height && (a.windowed != 0) == (b.windowed != 0);
}

// Fullscreen below 640x480 is not allowed: 800x400 fullscreen becomes windowed because its height
// is under 480. Any mode becomes windowed while the first entry of core.force_variant is set.
bool ForceWindowed(const VideoParameters& parameters) {
  return (!parameters.windowed && (parameters.width < 640 || parameters.height < 480)) || core.force_variant[0];
}

// Carries 0 in word[0] before a video re-initialisation and 1 after it, so handlers can tell the
// two sides apart.
void SendReinitEvent(int after) {
  ProgramEvent event = {};
  event.type = OV_EVENT_VIDEO_REINIT;
  event.word[0] = after;
  OVI_DispatchEvent(&event);
}

}  // namespace

int OVI_RendererFailureCount() { return renderer_failures; }
void OVI_ResetRendererFailureCount() { renderer_failures = 0; }

// Each pass tries the requested mode. If that fails and there is a different previous mode, it
// restores the previous mode; if that fails as well, the loop starts again from the requested
// mode. With every attempt failing, the count goes 1, 2, 3, and the third failure reports the
// error, because only requested-mode failures are counted.
bool OVI_InitializeRenderer() {
  RendererImplementation* renderer = core.renderer;
  for (;;) {
    if (!renderer) {
      OV_Log("Renderer doesn't exist, can't continue with init.");
      return false;
    }
    if (core.renderer_ready) {
      OV_Log("Renderer in ready state, shutting it down before new init.");
      OVI_ShutdownRenderer();
    }
    core.renderer_ready = false;
    // The whole structure is saved, so a roll-back also restores the fields that the request does
    // not copy.
    VideoParameters rollback = core.current;
    core.current.width = core.requested.width;
    core.current.height = core.requested.height;
    core.current.windowed = core.requested.windowed;
    // Forcing windowed after the copy means core.current can differ from core.requested in its
    // windowed flag.
    if (ForceWindowed(core.current)) core.current.windowed = 1;
    OV_Log("Renderer Initializing: %dx%d %s..", core.current.width, core.current.height,
           core.current.windowed ? "windowed" : "fullscreen");
    // Cleared so that no viewport from the previous mode carries into the new one.
    memset(core.viewport, 0, sizeof core.viewport);

    bool initialized = renderer->Initialize(&service_table, OVI_RendererHost(), &core.current);
    if (initialized) {
      renderer_failures = 0;
    } else {
      ++renderer_failures;
      // When the failed mode equals the previous one, there is nothing different to fall back to.
      if (renderer_failures > 2 || SameMode(core.current, rollback)) {
        OV_Report(LOG_ERROR, "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and rebooting.");
        return false;
      }
      core.current = rollback;
      OV_LogLevel(LOG_SYSTEM, "Rolling back parms..");
      // A successful roll-back falls through to the set-up below without resetting the failure
      // count.
      if (!renderer->Initialize(&service_table, OVI_RendererHost(), &core.current)) continue;
    }

    OV_LogLevel(LOG_SYSTEM, "Renderer Initialization done.");
    screen_info.native_width = core.current.width;
    screen_info.native_height = core.current.height;
    core.bitmap_channel_order = renderer->GetBitmapChannelOrder();
    core.vertex_color_order = renderer->GetVertexColorOrder();
    OVI_ResetDrawingState();
    memset(drawing.state_set, 0, sizeof drawing.state_set);
    // The renderer is shut down directly here, so core.renderer_ready stays false and no
    // renderer_started hook runs.
    if (!OVI_CreateDrawingBuffers()) {
      renderer->Shutdown();
      return false;
    }
    OVI_ResetColour();
    core.renderer_ready = true;
    OV_SetProjectionParameters(0.1f, OVI_PlaneDistance(), 1.0f);
    OV_Set2DDepth(OVI_PlaneDistance());
    // Bitmaps and render targets get their textures back.
    OVI_CallSubsystems(&Subsystem::renderer_started);
    return true;
  }
}

// Teardown order: the frame-buffer target first, then the subsystems' GPU data, then the drawing
// buffers, and the renderer itself last. With no renderer, only the log line is written and
// core.renderer_ready is left as it was.
void OVI_ShutdownRenderer() {
  OV_LogLevel(LOG_SYSTEM, "Orvel RendImp Shutdown.");
  if (!core.renderer) return;
  OVI_ReleaseFrameBufferTarget();
  OVI_CallSubsystems(&Subsystem::renderer_stopping);
  OVI_ReleaseDrawingBuffers();
  core.renderer->Shutdown();
  core.renderer_ready = false;
}

// Example: a 1920x1200 native size with a 1280x720 reference gives scales of 1.5 and 1.667.
// Retaining the aspect ratio makes both 1.5, so offset x is (1920-1920)/2 = 0 and offset y is
// (1200-1080)/2 = 60. Offsets are truncated to whole pixels.
void OVI_UpdateAutoscaling() {
  if (!core.autoscale || !core.program) return;
  const VideoParameters& video = core.program->video;
  // A reference size that is not positive leaves the previous factors in place and avoids dividing
  // by zero.
  if (video.reference_width <= 0 || video.reference_height <= 0) return;
  float w, h;
  OVI_OrientedNativeSize(&w, &h);
  core.autoscale_scale_x = w / video.reference_width;
  core.autoscale_scale_y = h / video.reference_height;
  if (OVI_HasFeature("AUTOSCALE_RETAIN_ASPECT_RATIO")) {
    float smaller = core.autoscale_scale_x < core.autoscale_scale_y ? core.autoscale_scale_x : core.autoscale_scale_y;
    core.autoscale_scale_x = core.autoscale_scale_y = smaller;
  }
  core.autoscale_offset_x = static_cast<float>(static_cast<int>((w - video.reference_width * core.autoscale_scale_x) * 0.5f));
  core.autoscale_offset_y = static_cast<float>(static_cast<int>((h - video.reference_height * core.autoscale_scale_y) * 0.5f));
  core.autoscale_inverse_x = 1.0f / core.autoscale_scale_x;
  core.autoscale_inverse_y = 1.0f / core.autoscale_scale_y;
}

// Starts from the identity mapping, so with autoscaling off or no program, coordinates pass
// through unchanged.
void OVI_SetupAutoscaling() {
  core.autoscale_offset_x = core.autoscale_offset_y = 0.0f;
  core.autoscale_scale_x = core.autoscale_scale_y = 1.0f;
  core.autoscale_inverse_x = core.autoscale_inverse_y = 1.0f;
  if (!core.autoscale || !core.program) return;
  VideoParameters& video = core.program->video;
  OV_Log("Setting up autoscaling from %dx%d -> %dx%d.", video.reference_width, video.reference_height, video.width,
         video.height);
  if (video.reference_width == video.width && video.reference_height == video.height) {
    OV_Log("Target resolution matches source, no need for scaling.");
    // Once autoscale is cleared, OVI_UpdateAutoscaling below returns at once, and the identity
    // factors set above remain.
    core.autoscale = false;
  }
  // The program's video size becomes its reference size, so the program keeps drawing in reference
  // coordinates.
  video.width = video.reference_width;
  video.height = video.reference_height;
  OVI_UpdateAutoscaling();
  OV_Log("Offset x=%.2f y=%.2f", core.autoscale_offset_x, core.autoscale_offset_y);
  OV_Log("Scale x=%.2f y=%.2f", core.autoscale_scale_x, core.autoscale_scale_y);
}

// Returns 1 when the request is accepted and recorded for OVI_ApplyReinit, and 0 when it is
// refused. The display itself is not changed here.
ov_bool OV_CALL ReinitializeWithParameters(VideoParameters parameters) {
  RendererImplementation* renderer = core.renderer;
  if (!core.program || !renderer) return 0;
  if (core.force_resolution) {
    if (!core.allow_all_resolutions) {
      parameters.width = core.forced_width;
      parameters.height = core.forced_height;
      OV_LogLevel(LOG_WARNING, "ReinitializeWithParameters - Forcing resolution to %dx%d based on developer.xml.",
                  parameters.width, parameters.height);
    }
    OV_LogLevel(LOG_WARNING,
                "ReinitializeWithParameters - Forcing screen mode to windowed because force_resolution is set in developer.xml.");
    parameters.windowed = 1;
  }
  core.requested = parameters;
  OV_LogLevel(LOG_SYSTEM, "Attempting to reinitialize with parameters: %dx%d windowed=%d", parameters.width,
              parameters.height, parameters.windowed);
  // A windowed request with all resolutions allowed is accepted at any size, without asking the
  // renderer.
  if (parameters.windowed && core.allow_all_resolutions) {
    OV_LogLevel(LOG_SYSTEM, "Allowing all resolutions.");
    core.reinit_requested = true;
    return 1;
  }
  if (core.requested.width == 0 || core.requested.height == 0)
    OVI_SelectOptimalResolution(core.requested.windowed, false);
  // Short-circuit: OVI_SelectOptimalResolution runs here only when the free-resolution path does
  // not accept the size, and its answer then decides acceptance.
  bool acceptable = (OVI_HasFeature("FREE_RESOLUTION") &&
                     renderer->IsResolutionSupported(core.requested.width, core.requested.height, core.requested.windowed)) ||
                    OVI_SelectOptimalResolution(core.requested.windowed, false);
  if (!acceptable) return 0;
  VideoParameters& wanted = core.requested;
  OV_Log("Selected resolution %dx%d", wanted.width, wanted.height);
  // The second attempt checks the size again after a windowed optimal-resolution selection.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (renderer->IsResolutionSupported(wanted.width, wanted.height, wanted.windowed)) {
      OV_Log("Resolution %dx%d is supported by device.", wanted.width, wanted.height);
      core.resolution_rejections = 0;
      core.reinit_requested = true;
      return 1;
    }
    if (attempt == 0) {
      OV_Log("Resolution %dx%d not available.", wanted.width, wanted.height);
      OVI_SelectOptimalResolution(true, false);
    }
  }
  OV_LogLevel(LOG_WARNING, "Requested resolution %dx%d (windowed=%d) not available.", wanted.width, wanted.height,
              wanted.windowed);
  // On refusal, the request falls back to the active parameters, so a later OVI_ApplyReinit finds
  // the same mode and does nothing.
  ++core.resolution_rejections;
  core.requested = core.current;
  core.reinit_requested = false;
  return 0;
}

// Forcing windowed on both sides first keeps the comparison honest: 600x400 fullscreen requested
// against 600x400 windowed current compares equal, so no re-initialisation runs. Restoring sound
// runs the video_reinitialized hooks even when the mode is unchanged.
void OVI_ApplyReinit() {
  core.reinit_requested = false;
  if (ForceWindowed(core.requested)) core.requested.windowed = 1;
  if (ForceWindowed(core.current)) core.current.windowed = 1;
  // Sound turned off only for the active parameters (not by the feature) comes back on.
  if (core.current.no_sound && !OVI_HasFeature("NO_SOUND")) {
    core.current.no_sound = 0;
    if (core.program) core.program->video.no_sound = 0;
    OVI_CallSubsystems(&Subsystem::video_reinitialized);
  }
  if (SameMode(core.requested, core.current)) return;
  OV_LogLevel(LOG_SYSTEM, "Applying ReInit: %dx%d (%s) -> %dx%d (%s)", core.current.width, core.current.height,
              core.current.windowed ? "w" : "fs", core.requested.width, core.requested.height,
              core.requested.windowed ? "w" : "fs");
  OVI_ReinitializeVideo();
}

void OVI_ReinitializeVideo() {
  ProgramInterface* program = core.program;
  SendReinitEvent(0);
  // Copies the request into the active parameters, the program's video size, the screen
  // information and the override size.
  auto adopt_requested = [program] {
    core.current = core.requested;
    program->video.width = core.requested.width;
    program->video.height = core.requested.height;
    program->video.windowed = core.requested.windowed;
    screen_info.native_width = core.override_width = core.requested.width;
    screen_info.native_height = core.override_height = core.requested.height;
  };
  bool quick;
  {
    // "GET_BITMAP" before "GET_SOUND", the engine's lock order; released in reverse.
    MutexGuard bitmaps(MUTEX_GET_BITMAP);
    MutexGuard sounds(MUTEX_GET_SOUND);
    // Holding both locks keeps bitmap and sound lookups out while the display mode changes.
    quick = core.renderer->ChangeDisplayMode(core.requested.width, core.requested.height, core.requested.windowed);
    if (quick) {
      adopt_requested();
      OVI_ResetDrawingState();
    }
  }
  if (!quick) {
    OV_LogLevel(LOG_SYSTEM, "Unable to do quick reinit. Doing full shutdown and init.");
    OVI_ShutdownRenderer();
    OVI_DestroyWindow();
    adopt_requested();
    // When the window cannot be created, quitting is requested but the steps after this block
    // still run.
    if (!OVI_CreateWindow(program->title, core.requested.width, core.requested.height, core.requested.windowed)) {
      OV_Report(LOG_ERROR, "Reinitialization failed. Please restart the application.");
      core.quit_requested = true;
    } else {
      OVI_InitializeRenderer();
    }
  }
  // OVI_SetupAutoscaling may overwrite the program's video size with its reference size, so the
  // size event below reports the size the program draws in.
  OVI_SetupAutoscaling();
  OVI_UpdateAutoscaling();
  OVI_ClearInputStates();
  OVI_CallSubsystems(&Subsystem::video_reinitialized);
  SendReinitEvent(1);
  // Render-target bitmaps are sent as events of type 15 by the screen-size event's dispatch.
  ProgramEvent size = {};
  size.type = OV_EVENT_SCREEN_SIZE;
  // Width in the low 16 bits and height in the high 16 bits: 1280x720 packs to 0x02D00500.
  size.word[0] = (program->video.width & 0xffff) | (program->video.height << 16);
  OVI_DispatchEvent(&size);
}
