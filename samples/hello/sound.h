/* The sample's sound: an effect on a click and looping music. */
#ifndef HELLO_SOUND_H
#define HELLO_SOUND_H

#include <orvel/orvel.h>

void HelloSoundInit(const EngineServices* services);
/* A click at x across a window width wide: the effect is panned to it. */
void HelloSoundClick(float x, float width);
void HelloSoundShutdown(void);

#endif
