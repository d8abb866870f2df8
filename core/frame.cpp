#include "core/frame.h"

#include <math.h>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/threads.h"
#include "core/overlay.h"
#include "core/subsystems.h"
#include "core/video.h"
#include "input/input.h"
#include "os/ov_os.h"
#include "render/bitmap.h"
#include "render/colour.h"
#include "render/draw_2d.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/targets.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"

namespace {

bool clock_started = false;

// Waits for the program's minimum frame time, sleeping 1 ms at a time until 2 ms before it. A
// clock that went backwards (negative elapsed time) is not waited for: the frame clamps it.
void PaceFrame() {
  if (!clock_started) {
    core.last_frame_start = OVOS_Milliseconds();
    clock_started = true;
  }
  int minimum = core.program->video.frame_time_ms;
  unsigned now = OVOS_Milliseconds();
  int elapsed = static_cast<int>(now - core.last_frame_start);
  while (elapsed >= 0 && elapsed < minimum) {
    if (elapsed < minimum - 2) OVOS_Sleep(1);
    now = OVOS_Milliseconds();
    elapsed = static_cast<int>(now - core.last_frame_start);
  }
  core.last_frame_start = now;
  if (core.reset_time_delta) {
    core.reset_time_delta = false;
    elapsed = 0;
  }
  core.frame_seconds = elapsed * 0.001f;
}

float OrientationAngle(int code) {
  switch (code) {
    case ORIENTATION_PORTRAIT_UPSIDE_DOWN: return 180.0f;
    case ORIENTATION_LANDSCAPE_LEFT: return -90.0f;
    case ORIENTATION_LANDSCAPE_RIGHT: return 90.0f;
    default: return 0.0f;
  }
}

void UpdateOrientationAngle() {
  float to = OrientationAngle(core.orientation_target);
  if (core.orientation_current == core.orientation_target || core.orientation_blend_time <= 0.0f) {
    core.orientation_angle = to;
  } else {
    float from = OrientationAngle(core.orientation_current);
    float t = core.orientation_blend / core.orientation_blend_time;
    float s = (3.0f - 2.0f * t) * t * t;
    core.orientation_angle = (1.0f - s) * from + s * to;
  }
  const VideoParameters& video = core.program->video;
  core.supported_orientations = video.width > video.height ? ORIENTATIONS_LANDSCAPE : ORIENTATIONS_PORTRAIT;
}

// The world transform every pass starts from: the orientation rotation about the screen centre
// relative to the native orientation, then the autoscale and frame-buffer scale (without the
// latter when the pass draws into the frame-buffer target, which is scaled on its way to the
// screen).
void PushBaseTransform(bool with_framebuffer_scale) {
  const VideoParameters& video = core.program->video;
  int program_orientation = video.reference_width > video.reference_height ? 4 : 1;
  float native_angle = OrientationAngle(screen_info.native_orientation == 4 ? ORIENTATION_LANDSCAPE_RIGHT
                                                                             : ORIENTATION_PORTRAIT);
  float radians = (core.orientation_angle - native_angle) * 3.14159265f / 180.0f;
  float c = cosf(radians), s = sinf(radians);
  float cx = screen_info.native_width * 0.5f, cy = screen_info.native_height * 0.5f;
  OV_Matrix rotation;
  OVI_Identity(&rotation);
  rotation.m[0] = c;
  rotation.m[1] = -s;
  rotation.m[4] = s;
  rotation.m[5] = c;
  // Rotate about the centre: T(c) x R x T(-c)
  rotation.m[3] = cx - c * cx + s * cy;
  rotation.m[7] = cy - s * cx - c * cy;
  float framebuffer_scale = with_framebuffer_scale ? core.framebuffer_scale : 1.0f;
  if (core.autoscale || fabsf(framebuffer_scale - 1.0f) >= 0.000001f) {
    float sx = (core.autoscale ? core.autoscale_scale_x : 1.0f) * framebuffer_scale;
    float sy = (core.autoscale ? core.autoscale_scale_y : 1.0f) * framebuffer_scale;
    if (screen_info.native_orientation != program_orientation) {
      float swap = sx;
      sx = sy;
      sy = swap;
    }
    OV_Matrix scale;
    OVI_Identity(&scale);
    scale.m[0] = sx;
    scale.m[5] = sy;
    scale.m[3] = core.autoscale ? core.autoscale_offset_x : 0.0f;
    scale.m[7] = core.autoscale ? core.autoscale_offset_y : 0.0f;
    OVI_Multiply(&rotation, &scale, &rotation);
  }
  OV_PushTransform(&rotation);
}

const char kFrameBufferName[] = "TRANSFORMED_FRAME_BUFFER";

bool FrameBufferTransformActive() {
  return fabsf(core.framebuffer_scale - 1.0f) >= 0.000001f && !core.framebuffer_transform_disabled;
}

// The render target a transformed pass draws into, created on first use and kept at the native
// size.
Bitmap* FrameBufferTarget() {
  int width = screen_info.native_width, height = screen_info.native_height;
  Bitmap* target = OV_GetBitmapEx(kFrameBufferName, CACHE_FIND_ONLY);
  if (!target) return OV_CreateBitmap(kFrameBufferName, width, height, 1);
  if (target->width != width || target->height != height) OV_ResizeBitmap(target, width, height);
  return target;
}

// Starts a pass that draws into the frame-buffer target: a render target starts from an identity
// world transform, so the pass's base transform is pushed again on top of it.
void BeginFrameBufferPass(Bitmap* target) {
  OV_Matrix base;
  OV_GetTransform(&base);
  OV_PushRenderTarget(target);
  OV_PushTransform(&base);
}

// The pass drew into the frame-buffer target; it goes to the screen scaled by the frame-buffer
// scale and moved by the frame-buffer offsets (so that the frame shrinks or grows about the
// screen centre), on black.
void DrawTransformedFrameBuffer(Bitmap* target) {
  OV_PopTransform();
  OV_PopRenderTarget();
  service_table.OV_Clear(0.0f, 0.0f, 0.0f);
  OV_Matrix placement;
  OVI_Identity(&placement);
  placement.m[0] = placement.m[5] = core.framebuffer_scale;
  placement.m[3] = static_cast<float>(core.framebuffer_offset_x);
  placement.m[7] = static_cast<float>(core.framebuffer_offset_y);
  OV_PushTransform(nullptr);  // screen pixels
  OV_PushTransform(&placement);
  OV_SetBlendMode(3);  // the target's alpha is not the screen's business
  const float origin = 0.0f;
  OV_DrawBitmap(target, &origin, &origin);
  OVI_FlushBatch();
  OV_SetBlendMode(1);
  OV_PopTransform();
  OV_PopTransform();
}

// Autoscaling that keeps the aspect ratio leaves bars beside or above and below the program's
// area; they are painted black, in screen pixels (through the frame-buffer transform when it is
// on).
void FillAutoscaleBars(bool transformed) {
  if (!core.autoscale) return;
  const VideoParameters& video = core.program->video;
  float w, h;
  OVI_OrientedNativeSize(&w, &h);
  float scale = transformed ? core.framebuffer_scale : 1.0f;
  float shift_x = transformed ? static_cast<float>(core.framebuffer_offset_x) : 0.0f;
  float shift_y = transformed ? static_cast<float>(core.framebuffer_offset_y) : 0.0f;
  float left = core.autoscale_offset_x * scale + shift_x;
  float top = core.autoscale_offset_y * scale + shift_y;
  float right = (core.autoscale_offset_x + video.reference_width * core.autoscale_scale_x) * scale + shift_x;
  float bottom = (core.autoscale_offset_y + video.reference_height * core.autoscale_scale_y) * scale + shift_y;
  struct Bar {
    float x, y, w, h;
  } bars[4] = {{0, 0, left, h}, {right, 0, w - right, h}, {left, 0, right - left, top}, {left, bottom, right - left, h - bottom}};
  bool any = false;
  for (const Bar& bar : bars) any = any || (bar.w >= 1.0f && bar.h >= 1.0f);
  if (!any) return;
  OV_PushTransform(nullptr);
  const float black = 0.0f, opaque = 1.0f;
  service_table.OV_SetColor(&black, &black, &black);
  OV_SetAlpha(&opaque);
  for (const Bar& bar : bars)
    if (bar.w >= 1.0f && bar.h >= 1.0f) OV_DrawRectangle(&bar.x, &bar.y, &bar.w, &bar.h);
  OVI_FlushBatch();
  OVI_ResetColour();
  OV_PopTransform();
}

void CheckStackBalance(int world, int view, int projection, int targets) {
  if (OVI_WorldDepth() != world) OV_Report(LOG_ERROR, "Too many Push(World)Transform calls made. Check your code.");
  if (OVI_ViewDepth() != view) OV_Report(LOG_ERROR, "Too many PushViewTransform calls made. Check your code.");
  if (OVI_ProjectionDepth() != projection)
    OV_Report(LOG_ERROR, "Too many PushProjectionTransform calls made. Check your code.");
  if (OVI_RenderTargetDepth() != targets) OV_Report(LOG_ERROR, "Too many PushRenderTarget calls made. Check your code.");
}

void RenderPass(int pass, int passes, int ms, float seconds) {
  RendererImplementation* renderer = core.renderer;
  ProgramInterface* program = core.program;
  core.eye = passes == 1 ? 0 : pass + 1;
  core.in_frame = true;
  renderer->SetEye(core.eye);
  renderer->SetViewport(0, 0, screen_info.native_width, screen_info.native_height, 0.0f, 1.0f);
  OVI_BeginEyeDrawing();
  renderer->BeginFrame();
  UpdateOrientationAngle();
  Bitmap* frame_buffer = FrameBufferTransformActive() ? FrameBufferTarget() : nullptr;
  PushBaseTransform(frame_buffer == nullptr);
  if (frame_buffer) BeginFrameBufferPass(frame_buffer);

  if (pass == 0) {
    if (!core.program_initialized) {
      OV_Log("Initializing Program '%s'..", program->title);
      core.program_initialized = true;
      if (!program->init || !program->init()) {
        OV_Report(LOG_ERROR, "Program initialization failed.");
        if (core.unattended) {  // the run goes on, but a scripted run must see it
          OV_LogLevel(LOG_ERROR, "Program initialization failed: the unattended run will end with exit code 1.");
          core.exit_code = 1;
        }
      }
    }
    if (core.reinit_requested) {
      OVI_FlushBatch();
      OVI_ApplyReinit();
    }
    // After the modules' update (frame_begin): the Steam module frees its event texts two updates later.
    OVI_DispatchQueuedEvents();
    if (ms > 0 && program->update) program->update(seconds);
  }

  if (core.renderer && core.renderer_ready && renderer->BeginScene()) {
    int world = OVI_WorldDepth(), view = OVI_ViewDepth(), projection = OVI_ProjectionDepth();
    int targets = OVI_RenderTargetDepth();
    if (program->render) program->render(seconds);
    CheckStackBalance(world, view, projection, targets);
  }
  OVI_ResetDrawingState();
  OVI_ResetColour();
  OVI_DrawSoundChannels();
  if (frame_buffer) DrawTransformedFrameBuffer(frame_buffer);
  FillAutoscaleBars(frame_buffer != nullptr);
  OV_PopTransform();
  OV_Set2DDepth(OVI_PlaneDistance());
  OVI_DrawDeveloperOverlay();
  renderer->EndEye();
  OVI_UpdateDeveloperOverlay(seconds);
}

}  // namespace

void OVI_ResetFrameClock() { clock_started = false; }

void OVI_ReleaseFrameBufferTarget() {
  if (Bitmap* target = OV_GetBitmapEx(kFrameBufferName, CACHE_FIND_ONLY)) OV_ReleaseBitmap(target);
}

void OVI_Frame() {
  if (!core.running || !core.program) return;
  PaceFrame();
  int ms = static_cast<int>(core.frame_seconds * 1000.0f);
  {
    MutexGuard lock(MUTEX_MAIN_LOOP);
    if (ms > 200) {
      ms = 30;
    } else if (ms < 0) {
      if (core.developer_mode)
        OV_LogLevel(LOG_WARNING, "********************* Found negative time delta in OVI_Frame: %d", ms);
      ms = 1;
    }
    ms = OVI_SubsystemsFrameStep(ms);
    float seconds = ms * 0.001f;
    // A module may hold the program's time still (an overlay covers the game): the updates of this
    // frame still run, with a step of 0.
    if (core.renderer && core.renderer_ready && OVI_SubsystemsPauseFrame()) seconds = 0.0f;

    if (core.renderer && core.renderer_ready) {
      OVI_CallSubsystems(&Subsystem::frame_begin, seconds);
      if (core.orientation_current != core.orientation_target) {
        core.orientation_blend += seconds;
        if (core.orientation_blend >= core.orientation_blend_time) {
          core.orientation_blend = 0.0f;
          core.orientation_current = core.orientation_target;
        }
      }
      int passes = core.render_stereo ? 2 : 1;
      for (int pass = 0; pass < passes && core.renderer_ready; ++pass) RenderPass(pass, passes, ms, seconds);
      if (core.running && core.renderer_ready) OVI_CallSubsystems(&Subsystem::after_passes);
      OVI_EndFrameDrawing();
      core.in_frame = false;
      if (core.renderer_ready) {
        OVI_CallSubsystems(&Subsystem::before_present);
        core.renderer->Present();
      }
      OVI_CallSubsystems(&Subsystem::after_present);
    }
  }
  // Given up once between the two halves, so that a thread waiting in OV_LockMainLoop gets in.
  {
    MutexGuard lock(MUTEX_MAIN_LOOP);
    OVI_UpdateAutoscaling();
    float w, h;
    OVI_OrientedNativeSize(&w, &h);
    core.framebuffer_offset_x = static_cast<int>((w - core.framebuffer_scale * w) * 0.5f);
    core.framebuffer_offset_y = static_cast<int>((h - core.framebuffer_scale * h) * 0.5f);
    OVI_ShowQueuedPopups();
    if (OVI_WorldDepth() >= 0)
      OV_Report(LOG_WARNING,
                "Transform stack is not empty at frame end: there are %d more ov->PushTransform calls than ov->PopTransform calls.",
                OVI_WorldDepth() + 1);
  }
}
