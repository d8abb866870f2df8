// The simulated leaderboards.
#include "services/simulated_leaderboards.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "services/leaderboard_categories.h"
#include "services/service_events.h"

namespace {

const char kNameList[] =
    "Aada,Berit,Cosmo,Dagny,Elmer,Frida,Gaute,Hedda,Ilmari,Jorunn,Kasper,Liv,Magnus,Nora,Oskar,Pihla,Quentin,Runa,"
    "Sakari,Tuva,Ulrik,Vilja,Waldemar,Xenia,Yrjo,Zelda,Ahlgren,Bergqvist,Carlsen,Dahl,Eklund,Fagerlund,Granlund,"
    "Hakala,Isaksen,Jokinen,Karlsson,Lindqvist,Moberg,Nyberg,Ostman,Pettersen,Quist,Rantanen,Solberg,Toivonen,"
    "Uddenberg,Virtanen,Wikstrom,Ylonen,Zetterlund,Aalto,Borg";
const char* const kShortNames[] = {"Bo", "Ulla", "Ek", "Nemo", "Otto", "Ada", "Ivi", "Bob", "Anna"};
const char kOther[] = "OTHER_PLAYER_";

// Fake entries are recognized by the id prefix alone; sizeof counts the terminator, hence the
// minus one.
bool IsOther(const LeaderboardScore& entry) { return strncmp(entry.player_id, kOther, sizeof kOther - 1) == 0; }

// What a "SimulatedLeaderboards" thread posts.
struct PendingAnswer {
  bool success;
  std::string category, reason;
  int filter, first, total, delay_ms;
  std::vector<LeaderboardScore> window;
  const EngineServices* ov;
};

// Runs on its own thread, or inline when none could be made. It sleeps the drawn delay, sends
// either the window or the error, and then deletes the record, which it owns from Answer on.
void OV_CALL PostAnswer(void* argument) {
  PendingAnswer* answer = static_cast<PendingAnswer*>(argument);
  answer->ov->OV_Sleep(answer->delay_ms);
  if (answer->success)
    OVS_SendScores(answer->category.c_str(), answer->filter, answer->first, answer->total, answer->window.data(),
                   static_cast<int>(answer->window.size()));
  else
    OVS_SendScoresError(answer->category.c_str(), answer->filter, answer->reason.c_str());
  delete answer;
}

}  // namespace

SimulatedLeaderboardsImplementation::SimulatedLeaderboardsImplementation(const EngineServices* services)
    : ov_(services) {
  // Every method taking a player number checks it against 0..3, the four ids made here.
  for (int i = 0; i < 4; ++i) snprintf(player_ids_[i], sizeof player_ids_[i], "LOCAL_USER_%d", i);
  std::string list = kNameList;
  // Splits at commas. The loop runs while start is at most the length, so the last piece, with no
  // comma after it, is still taken: "A,B" gives "A" (start 2), then npos becomes 3 and gives "B",
  // and start 4 ends the loop.
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    names_.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  for (const char* name : kShortNames) names_.push_back(name);
}

bool SimulatedLeaderboardsImplementation::Initialize() {
  boards_ready_ = !ov_->OV_HasFeature("LEADERBOARDS");  // without the feature no boards are made
  return true;
}

// The engine starts the modules before it adds "res://", where the category file is; by the first
// frame it has. Each category gets a board and its friend: the entry at the category's position k
// of the board before it is sorted (scores fall from the first entry to the last).
void SimulatedLeaderboardsImplementation::EnsureBoards() {
  // The flag is set before the loop, so the boards are made in a single pass. A category without
  // an id gets no board until a submission creates one.
  if (boards_ready_) return;
  boards_ready_ = true;
  for (int k = 0; k < OVS_CategoryCount(); ++k) {
    const char* category = OVS_CategoryId(k);
    if (!category) continue;
    int n = rand() % 50001;  // the C library's RAND_MAX may keep it lower
    ov_->OV_Log("Initializing category '%s' with %d fake scores.", category, n);
    Board board = MakeBoard(n);
    // MakeBoard returns the board best first, so index k holds the (k+1)-th best score. That entry
    // becomes a friend only if no local player took it and its id is not listed yet. Each board
    // numbers its ids from 0, so a friend id can match entries in other categories too.
    if (k < static_cast<int>(board.size()) && IsOther(board[k]) &&
        std::find(friends_.begin(), friends_.end(), board[k].player_id) == friends_.end())
      friends_.push_back(board[k].player_id);
    SortBoard(category, &board);
    boards_[category] = std::move(board);
  }
}

void SimulatedLeaderboardsImplementation::Update() { EnsureBoards(); }

void SimulatedLeaderboardsImplementation::FakeName(char* out, int index) const {
  const std::string& first = names_[static_cast<size_t>(rand()) % names_.size()];
  const std::string& last = names_[static_cast<size_t>(rand()) % names_.size()];
  snprintf(out, sizeof(LeaderboardScore::display_name), "%s %d %s", first.c_str(), index, last.c_str());
}

// Scores grow by 1 to 10000 per entry before the reverse, so the first entry scores highest:
// increments 5 and 3 give 5 and 8, reversed to 8 and 5. Two local players can land on the same
// entry, leaving fewer than four on the board. Ranks are left for SortBoard.
SimulatedLeaderboardsImplementation::Board SimulatedLeaderboardsImplementation::MakeBoard(int size) const {
  Board board(static_cast<size_t>(size > 0 ? size : 0));
  int now = ov_->OV_GetSystemTime(), score = 0;
  for (size_t i = 0; i < board.size(); ++i) {
    LeaderboardScore& entry = board[i];
    entry = LeaderboardScore{};
    snprintf(entry.player_id, sizeof entry.player_id, "%s%d", kOther, static_cast<int>(i));
    FakeName(entry.display_name, static_cast<int>(i));
    score += 1 + rand() % 10000;
    entry.score = score;
    entry.time = now - rand() % 10000;
  }
  std::reverse(board.begin(), board.end());
  for (int player = 0; player < 4 && !board.empty(); ++player) {
    LeaderboardScore& entry = board[static_cast<size_t>(rand()) % board.size()];
    snprintf(entry.player_id, sizeof entry.player_id, "%s", player_ids_[player]);
    snprintf(entry.display_name, sizeof entry.display_name, "Local Player %d", player);
  }
  return board;
}

// EnsureBoards runs first so that the first update cannot later replace this board with a randomly
// sized one.
void SimulatedLeaderboardsImplementation::FillBoard(const char* category, int size) {
  EnsureBoards();
  Board board = MakeBoard(size);
  SortBoard(category, &board);
  boards_[category] = std::move(board);
}

int SimulatedLeaderboardsImplementation::BoardSize(const char* category) const {
  auto found = category ? boards_.find(category) : boards_.end();
  return found == boards_.end() ? -1 : static_cast<int>(found->second.size());
}

int SimulatedLeaderboardsImplementation::RandomOtherPlayer(const Board& board) const {
  std::vector<int> others;
  for (size_t i = 0; i < board.size(); ++i)
    if (IsOther(board[i])) others.push_back(static_cast<int>(i));
  return others.empty() ? -1 : others[static_cast<size_t>(rand()) % others.size()];
}

// Ranks follow position after sorting, starting at 1. Equal scores still get different ranks, in
// whatever order the unstable sort leaves them.
void SimulatedLeaderboardsImplementation::SortBoard(const char* category, Board* board) {
  bool lowest_first = OVS_IsLowestScoreFirst(category);
  std::sort(board->begin(), board->end(), [lowest_first](const LeaderboardScore& a, const LeaderboardScore& b) {
    return lowest_first ? a.score < b.score : a.score > b.score;
  });
  for (size_t i = 0; i < board->size(); ++i) (*board)[i].rank = static_cast<int>(i) + 1;
}

// An existing entry of this player only takes the new score, even a worse one; its time and data
// stay. An unknown category gets a new board. Then three random fake players gain 1 to 50000
// points. With a chance of one in four each, three fake players join and three leave, and the
// board is sorted again.
void SimulatedLeaderboardsImplementation::SubmitScore(int player, LeaderboardScore entry, const char* category) {
  if (!category || player < 0 || player > 3) return;
  EnsureBoards();
  snprintf(entry.player_id, sizeof entry.player_id, "%s", player_ids_[player]);
  snprintf(entry.display_name, sizeof entry.display_name, "Local Player %d", player);
  if (entry.data_length < 0) entry.data_length = 0;
  if (entry.data_length > static_cast<int>(sizeof entry.data)) entry.data_length = sizeof entry.data;
  int now = ov_->OV_GetSystemTime();
  entry.time = now;
  Board& board = boards_[category];
  auto mine = std::find_if(board.begin(), board.end(), [&entry](const LeaderboardScore& e) {
    return strcmp(e.player_id, entry.player_id) == 0;
  });
  if (mine != board.end()) mine->score = entry.score;
  else board.push_back(entry);
  for (int i = 0; i < 3; ++i) {
    int other = RandomOtherPlayer(board);
    if (other >= 0) board[static_cast<size_t>(other)].score += 1 + rand() % 50000;
  }
  if (rand() % 4 == 0) {
    for (int i = 0; i < 3; ++i) {
      LeaderboardScore joined = {};
      snprintf(joined.player_id, sizeof joined.player_id, "%sNEW_%x_%d", kOther, static_cast<unsigned>(now), i);
      FakeName(joined.display_name, static_cast<int>(board.size()));
      joined.score = rand() % 100000;
      joined.time = now - rand() % 10000;
      board.push_back(joined);
    }
  }
  if (rand() % 4 == 0) {
    for (int i = 0; i < 3; ++i) {
      int other = RandomOtherPlayer(board);
      if (other >= 0) board.erase(board.begin() + other);
    }
  }
  SortBoard(category, &board);
}

// Always returns true: the outcome, even for an unknown category, arrives later through the posted
// answer.
bool SimulatedLeaderboardsImplementation::RequestScores(int first, int count, int filter, const char* category) {
  EnsureBoards();
  auto found = category ? boards_.find(category) : boards_.end();
  if (found == boards_.end()) {
    char reason[160];
    snprintf(reason, sizeof reason, "Unknown leaderboard category '%s'.", category ? category : "");
    Answer(false, category, filter, 0, 0, {}, reason);
    return true;
  }
  Board listed;
  const Board* from = &found->second;
  // Friends are taken in board order and ranked 1 upward among themselves. A filter other than
  // friends or global answers success with no entries and a total of 0.
  if (filter == LEADERBOARD_FILTER_FRIENDS) {
    for (const LeaderboardScore& entry : found->second)
      if (std::find(friends_.begin(), friends_.end(), entry.player_id) != friends_.end()) {
        listed.push_back(entry);
        listed.back().rank = static_cast<int>(listed.size());
      }
    from = &listed;
  } else if (filter != LEADERBOARD_FILTER_GLOBAL) {
    Answer(true, category, filter, first, 0, {}, "");
    return true;
  }
  std::vector<LeaderboardScore> window;
  // end is computed in long long so first plus count cannot overflow. A first below 1 starts at 1.
  // For first 3 and count 2 on a board of 10, the window holds ranks 3 and 4 with total 10, and
  // the requested first is reported unchanged.
  long long end = static_cast<long long>(first) + (count > 0 ? count : 0);
  for (long long rank = first < 1 ? 1 : first; rank < end && rank <= static_cast<long long>(from->size()); ++rank)
    window.push_back((*from)[static_cast<size_t>(rank - 1)]);
  Answer(true, category, filter, first, static_cast<int>(from->size()), std::move(window), "");
  return true;
}

// Centres the window on the player's rank: rank 40 with count 10 gives first 35, so ranks 35 to
// 44. A player missing from the board, or outside 0..3, starts from rank 1.
bool SimulatedLeaderboardsImplementation::RequestScoresAroundUserRank(int player, int count, const char* category) {
  EnsureBoards();
  int first = 1;
  auto found = category ? boards_.find(category) : boards_.end();
  if (found != boards_.end() && player >= 0 && player <= 3)
    for (const LeaderboardScore& entry : found->second)
      if (strcmp(entry.player_id, player_ids_[player]) == 0) first = std::max(1, entry.rank - count / 2);
  return RequestScores(first, count, LEADERBOARD_FILTER_GLOBAL, category);
}

const char* SimulatedLeaderboardsImplementation::GetPlayerId(int player) {
  return player >= 0 && player <= 3 ? player_ids_[player] : nullptr;
}

// The delay is drawn as 501 to 3000 ms, and the new thread takes the record.
void SimulatedLeaderboardsImplementation::Answer(bool success, const char* category, int filter, int first, int total,
                                                 std::vector<LeaderboardScore> window, const std::string& reason) {
  PendingAnswer* answer =
      new PendingAnswer{success, category ? category : "", reason, filter, first, total, 501 + rand() % 2500,
                        std::move(window), ov_};
  if (!ov_->OV_CreateThread("SimulatedLeaderboards", PostAnswer, answer, 0)) {
    answer->delay_ms = 0;  // no thread to wait on: answer now
    PostAnswer(answer);
  }
}
