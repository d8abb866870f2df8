// The developer overlay's bookkeeping: the FPS counter, the frame-time history, the memory
// estimates and their tracker, the resource listing and the function-key tools. Drawing them
// (core/overlay_drawing.cpp) uses the engine's text.
#pragma once

#include <string>
#include <vector>

#include "orvel/orvel.h"

enum {
  KEY_MEMORY_SYSTEM = OV_KEY_MEMORY_SYSTEM,
  KEY_MEMORY_GPU = OV_KEY_MEMORY_GPU,
  KEY_MEMORY_IMAGE = OV_KEY_MEMORY_IMAGE,
  KEY_MEMORY_SOUND = OV_KEY_MEMORY_SOUND,
  KEY_MEMORY_TOTAL = OV_KEY_MEMORY_TOTAL,
  FRAME_TIME_SAMPLES = 2048,
};

void OVI_ResetOverlay();
// End of every eye pass: counts the frame, runs the developer tools and animates the console.
void OVI_UpdateDeveloperOverlay(float seconds);
float OVI_FramesPerSecond();
// The frame times kept for the graph, in milliseconds (0 = oldest).
int OVI_FrameTimeCount();
float OVI_FrameTime(int index);

// End of every eye pass, before the eye ends: the FPS counter, the function-key panels and the
// console, drawn zoomed; the program's text settings, colour and alpha are restored afterwards.
void OVI_DrawDeveloperOverlay();
// With the feature DRAW_SOUND_CHANNELS in a developer run: the live sound instances (their count,
// then the id and sound name of each) in the console font at three quarters of its size, drawn
// after the program's render with the drawing state reset.
void OVI_DrawSoundChannels();
// The console font's slot is gone (state reset): it is made again when next drawn.
void OVI_ForgetConsoleFont();
// The font the console and the developer tools draw with (made on first use); null when the font
// table is full.
struct Font;
Font* OVI_ConsoleFont();

// The information panel's lines (device, boot settings, autoscaling, overlay zoom, program,
// system and resource counts), top to bottom.
std::vector<std::string> OVI_InformationPanelLines();

// Sums the resource tables into the key states 2001 (system), 2002 (GPU), 2003 (image),
// 2004 (sound) and 2005 (total = system + GPU + sound), in bytes.
void OVI_RefreshMemoryEstimates();
void OVI_ListResourceUsage();

// The memory tracker samples the estimates on every 30th call, unless the last four samples all
// hold the current total, and keeps samples for a graph graph_width pixels wide (2 per sample).
struct MemorySample {
  int total, gpu, system, sound;
};
void OVI_SampleMemory(int graph_width);
int OVI_MemorySampleCount();
MemorySample OVI_MemorySample(int index);  // 0 = oldest
MemorySample OVI_MemoryPeaks();

// The overlay (console and developer tools) is drawn zoomed about the screen centre: a zoom z
// places it at z times its size, offset by (W - z W) / 2 and (H - z H) / 2 of the native size.
// Setting the zoom applies it at once; a zoom that is not a positive number is taken as 1.
float OVI_OverlayZoom();
void OVI_SetOverlayZoom(float zoom);
// The world transform the overlay is drawn with: the zoom and its offsets.
void OVI_OverlayTransform(OV_Matrix* out);
