/* The sample's own shader (shaders/tint.xml, in the engine's shading language): a band along the
   bottom of the window drawn in a colour that the program changes over time through the
   shader's pixel constant "tint". */
#ifndef HELLO_TINT_H
#define HELLO_TINT_H

#include <orvel/orvel.h>

/* Loads the shader and logs whether it loaded ("hello: tint shader loaded"). */
void HelloTintInit(const EngineServices* services);
/* Draws the band for a window width x height, tinted for the time since the start. */
void HelloTintDraw(float seconds, float width, float height);

#endif
