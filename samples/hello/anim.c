/* The turning coin: one bitmap holding all the frames of the sequence file; OV_SetBitmapFrame
   picks the frame to draw (the engine wraps the index around the frame count, so the program
   never needs to know it). The sequence file stores frames that look alike once, and the
   duplicates draw from the same place in its atlas. */
#include "anim.h"

#include <stddef.h>

enum { COIN_FRAMES_PER_SECOND = 15, COIN_SIDE = 64, COIN_MARGIN = 24 };

static const EngineServices* ov;
static Bitmap* coin;
static Font* caption;

/* True when the file opens: OV_LoadBitmap gives a record back even for a file that is missing. */
static int FileExists(const char* name) {
  FileHandle* file = ov->OV_OpenFile(name, "rb");
  if (!file) return 0;
  ov->OV_CloseFile(file);
  return 1;
}

void HelloAnimInit(const EngineServices* services) {
  ov = services;
  coin = FileExists("res://anim/coin.bms") ? ov->OV_LoadBitmap("res://anim/coin.bms", 4 /* keep a texture */) : NULL;
  ov->OV_Log("hello: animation %s", coin ? "loaded" : "missing");
  caption = ov->OV_LoadFont("fonts/caption.mft");
  ov->OV_Log("hello: caption font %s", caption ? "loaded" : "missing");
}

void HelloAnimDraw(float seconds, float width) {
  float white = 1.0f, x = width - COIN_SIDE - COIN_MARGIN, y = COIN_MARGIN;
  if (!coin) return;
  ov->OV_SetBitmapFrame(coin, (int)(seconds * COIN_FRAMES_PER_SECOND));
  ov->OV_SetColor(&white, &white, &white);
  ov->OV_DrawBitmap(coin, &x, &y);
  if (caption) {
    float text_x = x - 12.0f - ov->OV_GetTextWidth(caption, "turning coin");
    float text_y = y + COIN_SIDE * 0.5f - ov->OV_GetTextHeight(caption, "turning coin") * 0.5f;
    ov->OV_DrawText(caption, &text_x, &text_y, "turning coin");
  }
}

void HelloAnimShutdown(void) {
  if (coin) ov->OV_ReleaseBitmap(coin);
  if (caption) ov->OV_ReleaseFont(caption);
  coin = NULL;
  caption = NULL;
}
