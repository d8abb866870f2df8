// The hand-over between a frame program and tests/render/check_pixels.py: the program writes the
// pixels it expects ("ready-N": the client area's screen origin and size, then one line per
// pixel), keeps drawing while the checker takes its screenshot, and goes on once "checked-N"
// exists.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#include <stdio.h>

#include <string>
#include <vector>

struct ExpectedPixel {
  std::string name;
  int x, y, r, g, b, tolerance;
};

// A file the frame program writes for the engine to read (a shader description, a font source).
inline void WriteFile(const char* name, const std::string& bytes) {
  FILE* out = fopen(name, "wb");
  if (!out) return;
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
}

#ifdef _WIN32
inline bool FileExists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }
inline unsigned StageClock() { return GetTickCount(); }
inline void StagePause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
inline bool StageRename(const char* from, const char* to) { return MoveFileA(from, to) != 0; }
#else
inline bool FileExists(const char* name) {
  struct stat status;
  return stat(name, &status) == 0;
}
inline unsigned StageClock() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}
inline void StagePause(int milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }
inline bool StageRename(const char* from, const char* to) { return rename(from, to) == 0; }
#endif

// Hands stage `number` over, the client area at (x, y) on the screen, and draws frames with
// `frame` until the checker is done (at most 90 s); false when it never answered.
inline bool HandOverStageAt(int number, int x, int y, int width, int height, const std::vector<ExpectedPixel>& expected,
                            void (*frame)()) {
  std::string text = std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                     std::to_string(height) + "\n";
  for (const ExpectedPixel& e : expected) {
    std::string name = e.name;
    for (char& c : name)
      if (c == ' ') c = '_';
    char line[128];
    snprintf(line, sizeof line, "%s %d %d %d %d %d %d\n", name.c_str(), e.x, e.y, e.r, e.g, e.b, e.tolerance);
    text += line;
  }
  char ready[32], checked[32];
  snprintf(ready, sizeof ready, "ready-%d", number);
  snprintf(checked, sizeof checked, "checked-%d", number);
  FILE* out = fopen("ready.tmp", "wb");
  if (!out) return false;
  fwrite(text.data(), 1, text.size(), out);
  fclose(out);
  StageRename("ready.tmp", ready);
  unsigned start = StageClock();
  while (!FileExists(checked) && StageClock() - start < 90000) {
    frame();
    StagePause(30);
  }
  return FileExists(checked);
}

#ifdef _WIN32
inline bool HandOverStage(int number, HWND window, int width, int height, const std::vector<ExpectedPixel>& expected,
                          void (*frame)()) {
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  return HandOverStageAt(number, origin.x, origin.y, width, height, expected, frame);
}
#endif
