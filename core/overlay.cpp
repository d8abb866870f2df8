/*
 * Keeps the developer overlay's per-frame bookkeeping in one file-local record.
 * OVI_UpdateDeveloperOverlay runs once per frame and feeds the FPS counter and the frame-time
 * history. In developer mode it also runs the memory tracker and the F4/F5 tools, which fire once
 * per press. The accessors hand these values to the drawing code. Memory estimates are summed from
 * the bitmap, font and sound tables into engine key states, and the tracker reads them back
 * through key_states. OVI_ResetOverlay clears everything and drops the cached console font; the
 * zoom stays 0 until it or OVI_SetOverlayZoom runs.
 */
#include "core/overlay.h"

#include <deque>

#include "base/console.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "core/service_table.h"
#include "os/ov_os.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "sound/sounds.h"

namespace {

enum { KEY_F4 = OV_KEY_F4, KEY_F5 = OV_KEY_F5 };

struct Overlay {
  int frames;
  unsigned fps_start;
  float fps;
  std::deque<float> frame_times;  // milliseconds, newest last
  int tracker_calls;
  std::deque<MemorySample> samples;
  MemorySample peaks;
  float zoom;
  float zoom_offset_x, zoom_offset_y;
  // Edge state for WentDown, updated on every developer-mode frame whether or not the key fired.
  bool f4_down, f5_down;  // as seen by the previous frame
};

Overlay overlay;

// True on the first frame a key is seen down: holding it does not repeat the action. The key
// state is read without clearing its pressed bit for the program.
bool WentDown(int key, bool& was_down) {
  bool down = key_states[key] != 0;
  bool edge = down && !was_down;
  was_down = down;
  return edge;
}

MemorySample CurrentEstimates() {
  return MemorySample{key_states[KEY_MEMORY_TOTAL], key_states[KEY_MEMORY_GPU], key_states[KEY_MEMORY_SYSTEM],
                      key_states[KEY_MEMORY_SOUND]};
}

}  // namespace

void OVI_ResetOverlay() {
  // Value-initialising zeroes every counter, peak and offset and empties both deques; zero offsets
  // match the zoom of 1 set below.
  overlay = Overlay();
  OVI_ForgetConsoleFont();
  overlay.zoom = 1.0f;
}

float OVI_FramesPerSecond() { return overlay.fps; }
int OVI_FrameTimeCount() { return static_cast<int>(overlay.frame_times.size()); }
float OVI_FrameTime(int index) { return overlay.frame_times[static_cast<size_t>(index)]; }
float OVI_OverlayZoom() { return overlay.zoom; }

void OVI_SetOverlayZoom(float zoom) {
  // Example: a zoom of 2 on a 1920-wide screen gives an x offset of (1920 - 3840) / 2 = -960,
  // which keeps the doubled overlay centred.
  overlay.zoom = zoom > 0.0f ? zoom : 1.0f;  // also refuses NaN
  float w = static_cast<float>(screen_info.native_width), h = static_cast<float>(screen_info.native_height);
  overlay.zoom_offset_x = (w - overlay.zoom * w) * 0.5f;
  overlay.zoom_offset_y = (h - overlay.zoom * h) * 0.5f;
}

void OVI_OverlayTransform(OV_Matrix* out) {
  OVI_Identity(out);
  // The scale goes in entries 0 and 5 and the offsets in entries 3 and 7 of an identity matrix.
  out->m[0] = out->m[5] = overlay.zoom;
  out->m[3] = overlay.zoom_offset_x;
  out->m[7] = overlay.zoom_offset_y;
}

void OVI_RefreshMemoryEstimates() {
  BitmapUsage bitmaps = OVI_BitmapUsage();
  FontUsage fonts = OVI_FontUsage();
  // Image bytes are stored in their own key but are not added to the total below.
  double system = bitmaps.system + fonts.system, gpu = bitmaps.gpu + fonts.gpu, image = bitmaps.image + fonts.image;
  double sound = OVI_SoundMemory();
  service_table.OV_SetKeyState(KEY_MEMORY_SYSTEM, static_cast<int>(system));
  service_table.OV_SetKeyState(KEY_MEMORY_GPU, static_cast<int>(gpu));
  service_table.OV_SetKeyState(KEY_MEMORY_IMAGE, static_cast<int>(image));
  service_table.OV_SetKeyState(KEY_MEMORY_SOUND, static_cast<int>(sound));
  service_table.OV_SetKeyState(KEY_MEMORY_TOTAL, static_cast<int>(system + gpu + sound));
}

void OVI_ListResourceUsage() {
  BitmapUsage usage = OVI_BitmapUsage();
  // Bitmap bytes come from the usage sums, while sound and font bytes are whatever the listing
  // calls return.
  double bitmaps = usage.system + usage.gpu, sounds = 0, fonts = 0;
  OV_LogLevel(LOG_SYSTEM, "Listing Resource Usage.");
  OV_LogLevel(LOG_SYSTEM, "\nBitmaps:");
  OVI_ListBitmaps();
  OV_LogLevel(LOG_SYSTEM, "\nSounds:");
  sounds = OVI_ListSounds();
  OV_LogLevel(LOG_SYSTEM, "\nFonts:");
  fonts = OVI_ListFonts();
  OV_LogLevel(LOG_SYSTEM, "Total %.1fKB allocated for bitmaps in (system+gpu) memory.", bitmaps / 1024);
  OV_LogLevel(LOG_SYSTEM, "Total %.1fKB allocated for sounds in system memory.", sounds / 1024);
  OV_LogLevel(LOG_SYSTEM, "Total %.1fKB allocated for fonts in (system+gpu) memory.", fonts / 1024);
  OV_LogLevel(LOG_SYSTEM, "Total %.1fKB allocated for all resources.", (bitmaps + sounds + fonts) / 1024);
  OV_LogLevel(LOG_SYSTEM, "ORVEL state size is %.1fKB.", sizeof(CoreState) / 1024.0);
  OV_Log("TOP%d Memory Hogs", 0);
}

void OVI_SampleMemory(int graph_width) {
  // Only every 30th call does any work; the counter keeps counting across skipped calls.
  if (++overlay.tracker_calls % 30 != 0) return;
  OVI_RefreshMemoryEstimates();
  MemorySample now = CurrentEstimates();
  // A sample is skipped only when at least four are stored and the last four all equal the current
  // total; with fewer than four stored, every 30th call appends.
  bool unchanged = overlay.samples.size() >= 4;
  for (size_t i = overlay.samples.size() >= 4 ? overlay.samples.size() - 4 : 0; i < overlay.samples.size(); ++i)
    unchanged = unchanged && overlay.samples[i].total == now.total;
  if (unchanged) return;
  overlay.samples.push_back(now);
  MemorySample& peak = overlay.peaks;
  // Peaks only ever rise, and only OVI_ResetOverlay clears them.
  if (now.total > peak.total) peak.total = now.total;
  if (now.gpu > peak.gpu) peak.gpu = now.gpu;
  if (now.system > peak.system) peak.system = now.system;
  if (now.sound > peak.sound) peak.sound = now.sound;
  // At 2 pixels per sample the graph is kept within three quarters of graph_width by dropping the
  // oldest sample, one per call. Example: graph_width 1820 holds at most 682 samples, since 683 *
  // 2 = 1366 > 1365.
  if (overlay.samples.size() * 2 > 0.75 * graph_width) overlay.samples.pop_front();
}

int OVI_MemorySampleCount() { return static_cast<int>(overlay.samples.size()); }
MemorySample OVI_MemorySample(int index) { return overlay.samples[static_cast<size_t>(index)]; }
MemorySample OVI_MemoryPeaks() { return overlay.peaks; }

void OVI_UpdateDeveloperOverlay(float seconds) {
  unsigned now = OVOS_Milliseconds();
  // The first frame after a reset starts the timing window.
  if (overlay.frames == 0 && overlay.fps_start == 0) overlay.fps_start = now;
  ++overlay.frames;
  float elapsed = (now - overlay.fps_start) * 0.001f;
  // The rate is averaged over windows of at least 1.5 s: 90 frames in 1.5 s give 60.
  if (elapsed >= 1.5f) {
    overlay.fps = overlay.frames / elapsed;
    overlay.frames = 0;
    overlay.fps_start = now;
  }
  overlay.frame_times.push_back(seconds * 1000.0f);
  // The history keeps only the newest FRAME_TIME_SAMPLES (2048) frame times.
  if (overlay.frame_times.size() > FRAME_TIME_SAMPLES) overlay.frame_times.pop_front();

  if (core.developer_mode) {
    // The tracker's graph width is 100 pixels less than the native screen width.
    OVI_SampleMemory(screen_info.native_width - 100);
    // Each tool runs once per press, through the service table's extension calls.
    if (WentDown(KEY_F4, overlay.f4_down)) service_table.OV_CallExtension("ListResourceUsage", nullptr);
    if (WentDown(KEY_F5, overlay.f5_down)) service_table.OV_CallExtension("Cache", "ReloadBitmaps");
  }
  OVI_AnimateConsole(seconds);
}
