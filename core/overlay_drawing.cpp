// Drawing the console and the developer overlay with the engine's text: the FPS counter, the
// frame-time graph, the memory panel, the information panel and the console view. They use a
// UTF-8 font whose glyphs all come from the TrueType font at 14 pixels, so they work in any game
// without assets. The program's text settings, colour and alpha are left as they were found.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/key_codes.h"
#include "base/log.h"
#include "base/platforms.h"
#include "base/text.h"
#include "core/overlay.h"
#include "core/service_table.h"
#include "render/colour.h"
#include "render/draw_2d.h"
#include "render/transforms.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/text.h"
#include "shaders/shader_cache.h"
#include "sound/sounds.h"

namespace {

// F1 shows a second FPS counter, F2 the memory panel, F3 the frame-time graph and F6 the
// information panel, each only while its key is held in developer mode.
enum { KEY_F1 = OV_KEY_F1, KEY_F2 = OV_KEY_F2, KEY_F3 = OV_KEY_F3, KEY_F6 = OV_KEY_F6, CONSOLE_FONT_PIXELS = 14 };
const char* const kConsoleFont = "console (global.ttf 14px)";
// The sound-channel overlay: its title line, then one line per instance, 0.75 x 30 pixels apart.
const float SOUND_CHANNEL_X = 50, SOUND_CHANNEL_TITLE_Y = 10, SOUND_CHANNEL_FIRST_Y = 50;
const float SOUND_CHANNEL_TEXT_SCALE = 0.75f, SOUND_CHANNEL_LINE_STEP = 0.75f * 30;

// Cached pointer to the console font's table entry; OVI_ForgetConsoleFont clears it when the table
// is reset.
Font* console_font;

Font* ConsoleFont() {
  // The font is made again when there is none yet or when its entry no longer has a name; a null
  // result is passed on to callers.
  if (!console_font || !console_font->name) console_font = OVI_CreateTrueTypeFont(kConsoleFont, CONSOLE_FONT_PIXELS);
  return console_font;
}

void Colour(float r, float g, float b, float a) {
  // Colour goes through the service table and alpha is set directly; the engine calls take their
  // arguments by pointer, hence the local copies.
  service_table.OV_SetColor(&r, &g, &b);
  OV_SetAlpha(&a);
}

void Box(float x, float y, float w, float h) { OV_DrawRectangle(&x, &y, &w, &h); }

void Line(float x0, float y0, float x1, float y1) { OV_DrawLine(&x0, &y0, &x1, &y1); }

// The console's font is UTF-8: whatever the text holds (a log line with a Latin-1 path, a title
// in another encoding) is shown as valid UTF-8, bytes that are not shown as U+FFFD. A text the
// font could not convert would be reported in the log, which the console then shows next frame.
float Text(float x, float y, const std::string& text) {
  // Returns what OV_DrawText returns; DrawConsole adds this to x as the drawn width when it places
  // text after the thread name.
  return OV_DrawText(ConsoleFont(), &x, &y, "%s", OVI_ValidUtf8(text.c_str()).c_str());
}
float TextWidth(const std::string& text) {
  return OV_GetTextWidth(ConsoleFont(), "%s", OVI_ValidUtf8(text.c_str()).c_str());
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // Output longer than 511 characters is cut by vsnprintf.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Log text shown as itself: bars doubled so that they are not read as markup.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '|') out += '|';
  }
  return out;
}

// The entry's text with every occurrence of the filter marked; "" when it does not occur.
std::string Marked(const std::string& text, const std::string& filter) {
  // An empty filter, meaning no console input, keeps every entry unmarked.
  if (filter.empty()) return Literal(text);
  std::string out;
  size_t from = 0, found;
  bool any = false;
  while ((found = text.find(filter, from)) != std::string::npos) {
    any = true;
    // Example: text "load foo.png" with filter "foo" gives "load |#1199ff|foo|#ffffff|.png", so
    // the match shows in blue and the rest in white. The filter is escaped like the text.
    out += Literal(text.substr(from, found - from)) + "|#1199ff|" + Literal(filter) + "|#ffffff|";
    from = found + filter.size();
  }
  // An entry that does not contain the filter yields "", which DrawConsole takes as a signal to
  // skip it.
  return any ? out + Literal(text.substr(from)) : "";
}

void LevelColour(int level) {
  switch (level) {
    case LOG_WARNING: Colour(1, 1, 0, 1); break;
    case LOG_ERROR: Colour(1, 0.2f, 0.2f, 1); break;
    case LOG_SYSTEM: Colour(0.3f, 1, 0.3f, 1); break;
    default: Colour(1, 1, 1, 1); break;
  }
}

void DrawConsole() {
  float amount = OVI_ConsoleOpenAmount();
  // Nothing is drawn while the log is off, while the console is fully closed, or when no font can
  // be made.
  if (!OVI_LogEnabled() || amount <= 0.0f || !ConsoleFont()) return;
  float width = static_cast<float>(screen_info.native_width), screen = static_cast<float>(screen_info.native_height);
  // The console eases open along a quarter sine, up to 80% of the screen. Example: open amount 0.5
  // on a 1080-high screen gives floor(864 * 0.7071) = 610 pixels.
  float height = floorf(screen * 0.8f * sinf(amount * 3.14159265f / 2));
  Colour(0, 0, 0, 0.85f);
  Box(0, 0, width, height);
  Colour(0.4f, 0.4f, 0.5f, 1);
  // A one-pixel border runs along the console's bottom edge.
  Box(0, height - 1, width, 1);

  float wrap = 0.0f, one = 1.0f, scale = 0.9f, none = 0.0f;
  OV_SetTextWrapWidth(&wrap);  // no wrapping: one entry per line
  OV_SetTextFlags(0);
  // The input line is drawn at full scale; the autocomplete line and the log lines use 0.9.
  OV_SetTextScale(&one, &one, &none);
  float step = ConsoleFont()->line_height * scale;
  std::string input = OVI_ConsoleInput();
  // The input line sits one line height plus 4 pixels above the bottom edge, and every other line
  // is stacked upward from it.
  float input_y = height - ConsoleFont()->line_height - 4;
  Colour(1, 1, 1, 1);
  // The cursor x is the width of the prompt plus the input up to the cursor position. It is
  // escaped the same way as the drawn input so that both widths agree.
  float cursor_x = 10 + TextWidth("> " + Literal(input.substr(0, OVI_ConsoleCursor())));
  Text(10, input_y, "> " + Literal(input));
  // The cursor fades with the blink value and is fully opaque when the blink value is 0.
  Colour(1, 1, 1, 1 - OVI_ConsoleBlink());
  Box(cursor_x, input_y + 2, 2, static_cast<float>(ConsoleFont()->size));
  float y = input_y;
  Colour(0.7f, 0.7f, 0.7f, 1);
  // The autocomplete hint takes the line above the input, but only while something has been typed.
  if (*OVI_ConsoleAutocompleteText() && !input.empty()) {
    y -= step;
    OV_SetTextScale(&scale, &scale, &none);
    Text(10, y, OVI_ConsoleAutocompleteText());
  }

  OV_SetTextScale(&scale, &scale, &none);
  char text[4096];
  // Entries are walked newest first, starting the scroll count back, and drawn upward until y
  // reaches the top or an entry cannot be read.
  for (int i = OVI_LogEntryCount() - 1 - OVI_ConsoleScroll(); i >= 0 && y > 0; --i) {
    LogEntry entry;
    if (!OVI_LogEntry(i, &entry, text, sizeof text)) break;
    // The console input also works as a filter: entries that don't contain it are skipped without
    // taking up a line.
    std::string shown = Marked(text, input);
    if (shown.empty()) continue;
    y -= step;
    LevelColour(entry.level);
    // Columns: the line number at x 10, minute and second at 60, the thread name (if any) at 110,
    // then the text 6 pixels after the thread name.
    Text(10, y, Printf("#%.4d: ", entry.line_number));
    Text(60, y, Printf("[%.2d:%.2d]", entry.date.minute, entry.date.second));
    float x = 110;
    if (entry.thread[0]) x += Text(x, y, Literal(entry.thread)) + 6;
    Text(x, y, shown);
  }
}

void DrawFps(float x, float y) {
  std::string text = Printf("%.0f", OVI_FramesPerSecond());
  // The backing box is 4 pixels wider than the text and one line high, with the text inset 2
  // pixels.
  float w = TextWidth(text);
  Colour(0, 0, 0, 0.8f);
  Box(x, y, w + 4, static_cast<float>(ConsoleFont()->line_height));
  Colour(1, 1, 1, 1);
  Text(x + 2, y, text);
}

void DrawFrameGraph() {
  // The graph spans the screen width less 10 pixels on each side and is 100 pixels high, with one
  // pixel per frame.
  float width = static_cast<float>(screen_info.native_width - 20), height = 100;
  Colour(0, 0, 0, 0.8f);
  Box(10, 10, width, height);
  Colour(0.3f, 1, 0.3f, 1);
  int count = OVI_FrameTimeCount();
  // Segments run from the right edge leftward, newest frame first, until either the frames or the
  // width run out.
  for (int i = 1; i < count && i < width; ++i) {
    // Times are clamped at 100 ms, so y = 110 - t maps 0 ms to the box's bottom edge and 100 ms to
    // its top. The second index never drops below 0.
    float a = fminf(OVI_FrameTime(count - i), 100.0f), b = fminf(OVI_FrameTime(count - i - 1 >= 0 ? count - i - 1 : 0), 100.0f);
    Line(10 + width - i, 110 - a, 10 + width - i - 1, 110 - b);
  }
  Colour(1, 1, 1, 1);
  Text(14, 12, "High: 100ms");
}

void DrawMemoryPanel() {
  float left = 100, top = 100;
  // The panel keeps a 100-pixel margin on every side and is skipped on screens 200 pixels or
  // smaller in either direction.
  float width = static_cast<float>(screen_info.native_width - 200), height = static_cast<float>(screen_info.native_height - 200);
  if (width <= 0 || height <= 0) return;
  // The scale starts at 32 MiB and grows in 20 MiB steps until it exceeds every sample's total.
  // Example: a 60 MiB peak goes 32, then 52, then 72 MiB.
  double highest = 33554432;
  int count = OVI_MemorySampleCount();
  for (int i = 0; i < count; ++i)
    while (OVI_MemorySample(i).total > highest) highest += 20971520;
  Colour(0, 0, 0, 0.8f);
  Box(left, top, width, height);
  Colour(0.25f, 0.25f, 0.25f, 1);
  // Grid lines are drawn every 10 MiB, from the bottom up.
  for (double grid = 0; grid <= highest; grid += 10485760) {
    float y = top + height - static_cast<float>(grid / highest * height);
    Line(left, y, left + width, y);
  }
  // One colour per series, in the order total (white), GPU (blue), system (amber), sound (green),
  // matching the order of va and vb below.
  const float colours[4][3] = {{1, 1, 1}, {0.3f, 0.6f, 1}, {1, 0.8f, 0.2f}, {0.3f, 1, 0.3f}};
  for (int series = 0; series < 4; ++series) {
    Colour(colours[series][0], colours[series][1], colours[series][2], 1);
    for (int i = 1; i < count; ++i) {
      MemorySample a = OVI_MemorySample(i - 1), b = OVI_MemorySample(i);
      const int va[4] = {a.total, a.gpu, a.system, a.sound}, vb[4] = {b.total, b.gpu, b.system, b.sound};
      // Two pixels per sample, the same spacing that OVI_SampleMemory budgets for.
      Line(left + (i - 1) * 2, top + height - static_cast<float>(va[series] / highest * height), left + i * 2,
           top + height - static_cast<float>(vb[series] / highest * height));
    }
  }
  MemorySample peaks = OVI_MemoryPeaks();
  const float mb = 1.0f / 1048576;
  float y = top + 4, step = static_cast<float>(ConsoleFont()->line_height);
  Colour(1, 1, 1, 1);
  // Current values are read back from the key states that OVI_RefreshMemoryEstimates fills, and
  // peaks come from the tracker; both are divided by 1048576.
  Text(left + 4, y, Printf("System mem %.1f MB (peak %.1f MB)", OV_GetKeyState(KEY_MEMORY_SYSTEM) * mb, peaks.system * mb));
  Text(left + 4, y += step, Printf("GPU %.1f MB (peak %.1f MB)", OV_GetKeyState(KEY_MEMORY_GPU) * mb, peaks.gpu * mb));
  Text(left + 4, y += step, Printf("Sound %.1f MB (peak %.1f MB)", OV_GetKeyState(KEY_MEMORY_SOUND) * mb, peaks.sound * mb));
  Text(left + 4, y += step, Printf("Total %.1f MB (peak %.1f MB)", OV_GetKeyState(KEY_MEMORY_TOTAL) * mb, peaks.total * mb));
}

void DrawInformationPanel() {
  std::vector<std::string> lines = OVI_InformationPanelLines();
  float step = static_cast<float>(ConsoleFont()->line_height);
  int count = static_cast<int>(lines.size());
  Colour(0, 0, 0, 0.8f);
  // A fixed 210-pixel-wide box, one line height per line plus 8 pixels of padding.
  Box(0, 0, 210, step * count + 8);
  Colour(1, 1, 1, 1);
  for (int i = 0; i < count; ++i) Text(4, 4 + i * step, Literal(lines[i]));
}

// Both portrait codes read as PORTRAIT and both landscape codes as LANDSCAPE.
const char* OrientationName(int orientation) {
  switch (orientation) {
    case ORIENTATION_PORTRAIT:
    case ORIENTATION_PORTRAIT_UPSIDE_DOWN: return "PORTRAIT";
    case ORIENTATION_LANDSCAPE_LEFT:
    case ORIENTATION_LANDSCAPE_RIGHT: return "LANDSCAPE";
    default: return "UNKNOWN";
  }
}

}  // namespace

void OVI_DrawDeveloperOverlay() {
  bool fps = OVI_HasFeature("SHOW_FPS"), developer = core.developer_mode;
  // F1 to F3 and F6 are read as held states, so each panel shows only while its key is down.
  bool info = OVI_HasFeature("SHOW_INFO") || (developer && key_states[KEY_F6]);
  bool console = OVI_LogEnabled() && OVI_ConsoleOpenAmount() > 0.0f;
  bool tools = developer && (key_states[KEY_F1] || key_states[KEY_F2] || key_states[KEY_F3]);
  // On frames with nothing to draw, not even the settings are saved.
  if (!fps && !info && !console && !tools) return;
  if (!ConsoleFont()) return;
  // The program's settings come back afterwards, so the overlay never changes a game's layout.
  TextSettings settings = OVI_GetTextSettings();
  OV_Color colour;
  OV_GetColor(&colour);
  float alpha = OV_GetAlpha();
  // Drawing starts from default text settings under the zoom transform; the transform is popped
  // before the settings, colour and alpha are restored.
  OVI_ResetTextSettings();
  OV_Matrix zoom;
  OVI_OverlayTransform(&zoom);
  OV_PushTransform(&zoom);
  if (fps) DrawFps(2, 2);
  if (developer && key_states[KEY_F1]) DrawFps(100, 50);
  if (developer && key_states[KEY_F2]) DrawMemoryPanel();
  if (developer && key_states[KEY_F3]) DrawFrameGraph();
  if (info) DrawInformationPanel();
  // The console is drawn last so that it covers the panels.
  DrawConsole();
  OV_PopTransform();
  OVI_SetTextSettings(settings);
  service_table.OV_SetColor(&colour.r, &colour.g, &colour.b);
  OV_SetAlpha(&alpha);
}

void OVI_DrawSoundChannels() {
  if (!core.developer_mode || !OVI_HasFeature("DRAW_SOUND_CHANNELS")) return;
  std::vector<std::string> lines = OVI_SoundChannelLines();
  // The first line is the title; an empty list draws nothing.
  if (lines.empty() || !ConsoleFont()) return;
  TextSettings settings = OVI_GetTextSettings();
  OVI_ResetTextSettings();
  const float scale = SOUND_CHANNEL_TEXT_SCALE, angle = 0;
  OV_SetTextScale(&scale, &scale, &angle);
  Colour(1, 1, 1, 1);
  Text(SOUND_CHANNEL_X, SOUND_CHANNEL_TITLE_Y, Literal(lines[0]));
  for (size_t i = 1; i < lines.size(); ++i)
    Text(SOUND_CHANNEL_X, SOUND_CHANNEL_FIRST_Y + (i - 1) * SOUND_CHANNEL_LINE_STEP, Literal(lines[i]));
  OVI_SetTextSettings(settings);
  // Colour is reset to the engine default here rather than restored to what it was.
  OVI_ResetColour();
}

std::vector<std::string> OVI_InformationPanelLines() {
  // Under boot settings, "fullscreen" requires a loaded program whose video record is not
  // windowed.
  std::vector<std::string> lines = {
      "Device Info:",
      Printf("Screen: %dx%d", screen_info.native_width, screen_info.native_height),
      Printf("Desktop: %dx%d", screen_info.desktop_width, screen_info.desktop_height),
      OVI_HasFeature("FREE_RESOLUTION") ? "Free resolution" : "Fixed resolution",
      Printf("Orientation: %s", OrientationName(screen_info.native_orientation)),
      "Boot Settings:",
      Printf("Screen: %dx%d (%s)", core.override_width, core.override_height,
             core.program && !core.program->video.windowed ? "fullscreen" : "window"),
  };
  if (core.autoscale) {
    lines.push_back("Autoscaling");
    lines.push_back(Printf("Scale X %.3f", core.autoscale_scale_x));
    lines.push_back(Printf("Scale Y %.3f", core.autoscale_scale_y));
    lines.push_back(Printf("Offset X %.3f", core.autoscale_offset_x));
    lines.push_back(Printf("Offset Y %.3f", core.autoscale_offset_y));
  } else {
    lines.push_back("Not autoscaling");
  }
  // The zoom's offsets keep the zoomed overlay centred on the native screen.
  float zoom = OVI_OverlayZoom();
  lines.push_back("Overlay Zoom");
  lines.push_back(Printf("Zoom %.3f", zoom));
  // Uses the same formula as OVI_SetOverlayZoom, applied to the current native size.
  lines.push_back(Printf("Offset X %.3f", (screen_info.native_width - zoom * screen_info.native_width) * 0.5f));
  lines.push_back(Printf("Offset Y %.3f", (screen_info.native_height - zoom * screen_info.native_height) * 0.5f));
  // Without a program, the reference size reads 0x0 and the title and version are empty.
  const VideoParameters none = {};
  const VideoParameters& video = core.program ? core.program->video : none;
  lines.push_back("Program:");
  lines.push_back(Printf("Current size %dx%d", core.current.width, core.current.height));
  lines.push_back(Printf("Ref size %dx%d", video.reference_width, video.reference_height));
  lines.push_back(Printf("Validated size %dx%d", core.requested.width, core.requested.height));
  lines.push_back(Printf("Title: %s", core.program ? core.program->title : ""));
  lines.push_back(Printf("Version: %s", core.program ? core.program->version : ""));
  lines.push_back("System:");
  lines.push_back(Printf("Native platform: %s", PlatformName(system_information.platform_id)));
  lines.push_back(Printf("Mouse %d, %d", OV_GetKeyState(KEY_MOUSE_X), OV_GetKeyState(KEY_MOUSE_Y)));
  lines.push_back("Resources:");
  // Each resource line shows the slots in use against the table's fixed capacity.
  lines.push_back(Printf("Bitmaps: %d / %d", OVI_BitmapSlotsUsed(), static_cast<int>(BITMAP_SLOTS)));
  lines.push_back(Printf("Sounds: %d / %d", OVI_SoundSlotsUsed(), static_cast<int>(SOUND_SLOTS)));
  lines.push_back(Printf("Fonts: %d / %d", OVI_FontSlotsUsed(), static_cast<int>(FONT_SLOTS)));
  lines.push_back(Printf("Shaders: %d / %d", OVI_ShaderSlotsUsed(), static_cast<int>(SHADER_SLOTS)));
  return lines;
}

// The font entry is not freed here; ConsoleFont makes a new one the next time it is used.
void OVI_ForgetConsoleFont() { console_font = nullptr; }

Font* OVI_ConsoleFont() { return ConsoleFont(); }
