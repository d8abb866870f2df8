// Leaderboards with invented competitors, for testing a program's score screens: each category
// of the category file gets a board of fake players that changes with every submission. The
// boards are made at the first update (or first request), once the category file can be found. Answers
// are computed at once and posted by a short-lived "SimulatedLeaderboards" thread after a delay
// of 501 to 3000 ms, as a network would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/extension_module.h"

class SimulatedLeaderboardsImplementation final : public LeaderboardsImplementation {
 public:
  explicit SimulatedLeaderboardsImplementation(const EngineServices* services);
  bool Initialize() override;
  void Update() override;  // the first one makes the boards
  void SubmitScore(int player, LeaderboardScore entry, const char* category) override;
  bool RequestScores(int first, int count, int filter, const char* category) override;
  bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
  const char* GetPlayerId(int player) override;

  // A board of this many fake entries for the category (tests; the first update draws the size).
  void FillBoard(const char* category, int size);
  int BoardSize(const char* category) const;

 private:
  typedef std::vector<LeaderboardScore> Board;
  // Reads the categories and makes their boards, once; before that there are none.
  void EnsureBoards();
  // size fake entries, best first, four of them taken by the local players; not yet sorted.
  Board MakeBoard(int size) const;
  // The index of a random "OTHER_PLAYER_" entry of the board, or -1 when it has none.
  int RandomOtherPlayer(const Board& board) const;
  void FakeName(char* out, int index) const;
  void SortBoard(const char* category, Board* board);
  // Posts the answer from a new thread after the delay.
  void Answer(bool success, const char* category, int filter, int first, int total, std::vector<LeaderboardScore> window,
              const std::string& reason);
  const EngineServices* ov_;
  char player_ids_[4][32];
  std::vector<std::string> names_;
  std::map<std::string, Board> boards_;
  std::vector<std::string> friends_;
  bool boards_ready_ = true;  // until Initialize
};
