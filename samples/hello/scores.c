/* The sample's high-score table, kept between runs by the engine's local leaderboards (features
   LEADERBOARDS and LOCAL_LEADERBOARDS in prog.xml, the category in leaderboards/leaderboards.xml):
   at start the best five runs are asked for and logged when the answer arrives (an event of type
   19); at shutdown the number of frames this run lasted is submitted. */
#include <string.h>

#include <orvel/orvel.h>
#include "scores.h"

#define CATEGORY "frames"

void HelloScores_Start(const EngineServices* ov) {
  ov->leaderboards->Login(0);
  ov->leaderboards->RequestScores(1, 5, 0 /* everyone */, CATEGORY);
}

void HelloScores_Event(const EngineServices* ov, const ProgramEvent* event) {
  int i, delivered;
  const LeaderboardScore* scores;
  if (event->type != OV_EVENT_LEADERBOARD) return;
  if (!event->word[0]) {
    ov->OV_Log("hello: high scores unavailable");
    return;
  }
  ov->OV_Log("hello: %d high scores kept", event->word[3]);
  /* The entries travel as an address in an event word, which holds one in the 32-bit engine. */
  if (sizeof(void*) != sizeof(int)) return;
  delivered = event->word[6];
  scores = (const LeaderboardScore*)(size_t)(unsigned)event->word[7];
  for (i = 0; i < delivered && scores; ++i)
    ov->OV_Log("hello: #%d %d frames (%s)", scores[i].rank, scores[i].score, scores[i].display_name);
}

void HelloScores_Submit(const EngineServices* ov, int frames) {
  LeaderboardScore score;
  memset(&score, 0, sizeof score);
  score.score = frames;
  ov->leaderboards->SubmitScore(0, score, CATEGORY);
}
