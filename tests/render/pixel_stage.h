// The hand-over between a frame program and tests/render/check_pixels.py: the program writes the
// pixels it expects ("ready-N": the client area's screen origin and size, then one line per
// pixel), keeps drawing while the checker takes its screenshot, and goes on once "checked-N"
// exists.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

struct ExpectedPixel {
  std::string name;
  int x, y, r, g, b, tolerance;
};

inline bool FileExists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// Hands stage `number` over and draws frames with `frame` until the checker is done (at most
// 90 s); false when it never answered.
inline bool HandOverStage(int number, HWND window, int width, int height, const std::vector<ExpectedPixel>& expected,
                          void (*frame)()) {
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::string text = std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(width) + " " +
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
  MoveFileA("ready.tmp", ready);
  DWORD start = GetTickCount();
  while (!FileExists(checked) && GetTickCount() - start < 90000) {
    frame();
    Sleep(30);
  }
  return FileExists(checked);
}
