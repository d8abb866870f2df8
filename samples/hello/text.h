/* The sample's text: a few lines with markup drawn over the scene. */
#ifndef HELLO_TEXT_H
#define HELLO_TEXT_H

#include <orvel/orvel.h>

void HelloTextInit(const EngineServices* services);
/* Draws the lines at the top left of a screen `width` pixels wide. */
void HelloTextDraw(const EngineServices* services, float width, int frames);
void HelloTextShutdown(const EngineServices* services);

#endif
