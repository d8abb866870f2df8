/* The sample's text. fonts/hello.mft is a UTF-8 font of 22 pixels without glyphs of its own, so
   every character is drawn from the TrueType font beside the runtime (global.ttf). Markup goes
   between bars: a colour in hexadecimal (it stays current after the call, so the lines end in
   white), and an inline image with its scale. */
#include "text.h"

#include <stddef.h>

static Font* font;
static Bitmap* inline_image;

void HelloTextInit(const EngineServices* ov) {
  font = ov->OV_LoadFont("fonts/hello.mft"); /* counted: released at shutdown */
  ov->OV_Log("hello: text font %s", font ? "loaded" : "missing");
  /* The image the markup names stays loaded while the text shows it, so each frame's tag finds
     it cached instead of loading it and letting it go again. */
  inline_image = ov->OV_LoadBitmap("sprite", 4 /* keep a texture */);
}

static const char* const intro =
    "|ffcc33|Hello ORVEL|ffffff| draws text with markup: |66ccff|colours|ffffff|, |ff6666c0|alpha|ffffff|, "
    "an inline image |img src='sprite' scale=0.75| and any character (caf\xc3\xa9, "
    "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1).";

void HelloTextDraw(const EngineServices* ov, float width, int frames) {
  float x = 20.0f, y = 16.0f, wrap = width - 40.0f, one = 1.0f, none = 0.0f, alpha = 1.0f;
  if (!font) return;
  ov->OV_SetTextWrapWidth(&wrap);
  ov->OV_SetTextFlags(0);
  ov->OV_SetTextScale(&one, &one, &none);
  ov->OV_SetAlpha(&alpha);
  ov->OV_DrawText(font, &x, &y, "%s", intro);
  y += ov->OV_GetTextHeight(font, "%s", intro) + 8.0f;
  ov->OV_DrawText(font, &x, &y, "Frame %d. Press |99ff99|Tab|ffffff| for the console, |99ff99|Escape|ffffff| to quit.",
                  frames);
}

void HelloTextShutdown(const EngineServices* ov) {
  if (font) ov->OV_ReleaseFont(font);
  if (inline_image) ov->OV_ReleaseBitmap(inline_image);
  font = NULL;
  inline_image = NULL;
}
