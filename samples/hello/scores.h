/* The sample's high-score table (scores.c). */
#ifndef HELLO_SCORES_H
#define HELLO_SCORES_H

#include <orvel/orvel.h>

/* Asks for the table, logs the answer, and submits each run's length. */
void HelloScores_Start(const EngineServices* ov);
void HelloScores_Event(const EngineServices* ov, const ProgramEvent* event);
void HelloScores_Submit(const EngineServices* ov, int frames);

#endif
