// The online services through the service table's sub-tables: the module registry, local and
// simulated leaderboards, the simulated cloud and social service, and a module library.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/service_table.h"
#include "base/threads.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "services/cloud_file.h"
#include "services/leaderboard_categories.h"
#include "services/local_leaderboards.h"
#include "services/module_registry.h"
#include "services/service_events.h"
#include "services/simulated_cloud.h"
#include "services/simulated_leaderboards.h"
#include "tests/support/file_system_fixture.h"

namespace {

// An event as the program would read it, its texts and arrays copied out.
struct Seen {
  // The event's own fields, copied by value.
  ProgramEvent event;
  std::string reason, category;
  std::vector<LeaderboardScore> scores;
  std::vector<std::pair<std::string, int>> users;  // id, score
  std::vector<std::string> names;
};

// Guards seen because Receive runs on the simulated services' answer threads while the test thread
// drains the list with Taken.
std::mutex seen_lock;
std::vector<Seen> seen;

// Copies everything the test needs out of the owned buffers before freeing them: for leaderboard
// events the reason, the category and word[6] scores in buffers 0 to 2; for cloud and social
// events the user array in the last buffer, one user for the cloud or word[1] users for social
// events.
void Receive(const ProgramEvent* event, void* const* owned, int owned_count) {
  Seen one{*event, "", "", {}, {}, {}};
  if (event->type == OV_EVENT_LEADERBOARD) {
    if (owned[0]) one.reason = static_cast<const char*>(owned[0]);
    if (owned[1]) one.category = static_cast<const char*>(owned[1]);
    auto* scores = static_cast<const LeaderboardScore*>(owned[2]);
    if (scores) one.scores.assign(scores, scores + event->word[6]);
  } else if (event->type == OV_EVENT_CLOUD || event->type == OV_EVENT_SOCIAL) {
    auto* users = static_cast<const SocialUser*>(owned[owned_count - 1]);
    int count = event->type == OV_EVENT_CLOUD ? 1 : event->word[1];
    for (int i = 0; i < count; ++i) {
      one.users.emplace_back(users[i].id, users[i].score);
      one.names.emplace_back(users[i].name);
    }
  }
  // The receiver owns and frees every buffer, so the texts above must be copied into strings
  // first.
  for (int i = 0; i < owned_count; ++i) free(owned[i]);
  // The lock covers only the append; the copying above runs unlocked because it touches no shared
  // state.
  std::lock_guard<std::mutex> hold(seen_lock);
  seen.push_back(one);
}

// Swapping hands back every event since the last call and leaves seen empty, so each call sees
// only new events.
std::vector<Seen> Taken() {
  std::lock_guard<std::mutex> hold(seen_lock);
  std::vector<Seen> taken;
  taken.swap(seen);
  return taken;
}

// Three categories: points has no sort attribute and is treated by the tests as best-high, laps
// sorts ASCENDING, and times sorts lowest first and shows as a time.
const char kCategories[] =
    "<?xml version=\"1.0\"?>\n<root>\n<array id=\"CATEGORIES\">\n"
    "<node id=\"points\"/>\n<node id=\"laps\" sort=\"ASCENDING\"/>\n<node id=\"times\" sort=\"LOWEST_SCORE_FIRST\" "
    "display_type=\"TIME\"/>\n</array>\n</root>\n";

class Services : public FileSystemFixture {
 protected:
  void SetUp() override {
    FileSystemFixture::SetUp();
    // Lets the data base save through a temporary file that is then renamed over the real one; the
    // tests check that no .tmp file is left.
    OVD_SetRenameFunction(OVFS_RenameFile);
    OV_AddSearchPath("res://", 0);
    Write("res://leaderboards/leaderboards.xml", kCategories);
    // Drops any category data already loaded, so the file written just above is read fresh.
    OVD_UnloadDataBase(LEADERBOARD_CATEGORY_FILE);
    // Discards events left over from before, so each test starts with an empty list.
    Taken();
    OVS_SetEventReceiver(Receive);
  }
  void TearDown() override {
    // Shuts the modules down and waits for their threads before detaching the receiver, so late
    // answers still land in the list rather than reaching the next test.
    OVS_ShutdownModules();
    OVI_WaitForThreads(60, 100);
    OVS_SetEventReceiver(nullptr);
    OVD_UnloadDataBase(LEADERBOARD_CATEGORY_FILE);
    // Clears the features so the next test starts with none enabled.
    UseFeatures("");
    FileSystemFixture::TearDown();
  }
  // The engine's module set-up for the program's features.
  void Start(const char* features) {
    UseFeatures(features);
    OVS_SetUpModules();
  }
  void Restart() {
    // Keeps the current features; setting the modules up again reloads what they stored, which is
    // how the tests check what survives between runs.
    OVS_ShutdownModules();
    OVS_SetUpModules();
  }
  const EngineServices& ov = service_table;
  // Copies at most 188 bytes of data while keeping data_length as given, so a caller can store a
  // length larger than the buffer.
  static LeaderboardScore Score(int points, int data_length = 0, const unsigned char* data = nullptr) {
    LeaderboardScore score = {};
    score.score = points;
    score.data_length = data_length;
    if (data) memcpy(score.data, data, static_cast<size_t>(data_length < 188 ? data_length : 188));
    return score;
  }
  // One request answered at once; the event it sent.
  Seen Request(int first, int count, int filter, const char* category) {
    // For implementations that answer at once the event must already be in the list when the call
    // returns.
    EXPECT_TRUE(ov.leaderboards->RequestScores(first, count, filter, category));
    std::vector<Seen> events = Taken();
    EXPECT_EQ(events.size(), 1u);
    // Returns an empty Seen when no event came, so the following checks fail instead of reading
    // past an empty vector.
    return events.empty() ? Seen{} : events[0];
  }
  static std::vector<int> Points(const Seen& answer) {
    std::vector<int> points;
    for (const LeaderboardScore& score : answer.scores) points.push_back(score.score);
    return points;
  }
};

// ---- Without implementations every entry is harmless.

TEST_F(Services, WithoutImplementationsEntriesAnswerTheirDefaults) {
  Start("");
  // With no features only the local fallbacks are registered.
  EXPECT_EQ(OVS_ModuleCount(), 1);
  EXPECT_STREQ(OVS_Module(0)->GetName(), "Local Fallbacks");
  EXPECT_FALSE(ov.cloud->IsAvailable());
  EXPECT_FALSE(ov.cloud->Write("a", "x", 1));
  EXPECT_EQ(ov.cloud->Read("a"), nullptr);
  EXPECT_FALSE(ov.leaderboards->RequestScores(1, 10, 0, "points"));
  EXPECT_EQ(ov.leaderboards->GetPlayerId(0), nullptr);
  EXPECT_FALSE(ov.social->IsAvailable());
  EXPECT_FALSE(ov.ugc->IsAvailable());
  // Without an implementation the subscription list counts as ready and empty.
  EXPECT_TRUE(ov.ugc->IsSubscriptionListReady());
  EXPECT_EQ(ov.ugc->GetSubscribedItemCount(), 0);
  EXPECT_FALSE(ov.notifications->IsAvailable());
  EXPECT_EQ(ov.achievements->GetStatInt("wins"), 0);
  // Login without an implementation reports a popup in the log rather than failing silently.
  ov.leaderboards->Login(0);
  EXPECT_EQ(Logged("[POPUP] No leaderboard implementation defined while calling ov->leaderboards->Login."), 1);
  // The categories come from their file whatever the implementation.
  EXPECT_EQ(ov.leaderboards->GetCategoryCount(), 3);
  EXPECT_STREQ(ov.leaderboards->GetCategoryId(2), "times");
  // Index 3 is one past the three categories, so no id comes back.
  EXPECT_EQ(ov.leaderboards->GetCategoryId(3), nullptr);
  EXPECT_EQ(ov.leaderboards->GetCategoryIndex("laps"), 1);
  EXPECT_EQ(ov.leaderboards->GetCategoryIndex("none"), -1);
  EXPECT_STREQ(ov.leaderboards->GetCategoryValue("times", "display_type"), "TIME");
  // None of the calls above sent an event.
  EXPECT_EQ(Taken().size(), 0u);
}

TEST_F(Services, LeaderboardsNeedTheirProgramFeature) {
  Start("LOCAL_LEADERBOARDS");
  // LOCAL_LEADERBOARDS alone resolves nothing without the LEADERBOARDS feature, so requests still
  // fail.
  EXPECT_EQ(OVS_Resolved(FEATURE_LEADERBOARDS), nullptr);
  EXPECT_FALSE(ov.leaderboards->RequestScores(1, 10, 0, "points"));
}

// ---- Local leaderboards.

TEST_F(Services, LocalWindowsAreRankedAndCutAtTheEnd) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  // Ranked best first these become 70, 60, 50, 40, 30, 20, 10, a total of 7.
  for (int points : {30, 70, 10, 50, 20, 60, 40}) ov.leaderboards->SubmitScore(0, Score(points), "points");
  struct Case {
    int first, count;
    std::vector<int> points;
    int first_rank;
  } cases[] = {
      {1, 3, {70, 60, 50}, 1}, {5, 10, {30, 20, 10}, 5}, {8, 5, {}, 0}, {-1, 3, {70}, 1}, {3, 0, {}, 0},
  };
  for (const Case& c : cases) {
    Seen answer = Request(c.first, c.count, LEADERBOARD_FILTER_GLOBAL, "points");
    SCOPED_TRACE(c.first);
    EXPECT_EQ(answer.event.type, OV_EVENT_LEADERBOARD);
    // word[0] is 1 for a successful answer, even when it holds no scores.
    EXPECT_EQ(answer.event.word[0], 1);
    EXPECT_EQ(answer.category, "points");
    EXPECT_EQ(answer.event.word[3], 7);  // total
    // word[5] echoes the first rank as requested, -1 included, rather than as clamped.
    EXPECT_EQ(answer.event.word[5], c.first);
    EXPECT_EQ(answer.event.word[6], static_cast<int>(c.points.size()));
    EXPECT_EQ(Points(answer), c.points);
    if (!answer.scores.empty()) {
      EXPECT_EQ(answer.scores[0].rank, c.first_rank);
    }
  }
}

TEST_F(Services, LocalOrderFollowsTheCategoryAndKeepsTiesInSubmissionOrder) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  for (int points : {20, 10, 20, 10}) {
    ov.leaderboards->SubmitScore(0, Score(points), "laps");
    ov.leaderboards->SubmitScore(0, Score(points), "points");
  }
  // laps sorts ascending: stored as 20, 10, 20, 10 with indices 0 to 3, the two 10s come first in
  // their stored order (1, then 3), then the two 20s (0, then 2).
  Seen low = Request(1, 4, LEADERBOARD_FILTER_GLOBAL, "laps");
  EXPECT_EQ(Points(low), (std::vector<int>{10, 10, 20, 20}));
  // Ids are the stored nodes' indices in hexadecimal: ties keep the order they were stored in.
  std::vector<std::string> ids;
  for (const LeaderboardScore& score : low.scores) ids.push_back(score.player_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "0", "2"}));
  EXPECT_EQ(Points(Request(1, 4, LEADERBOARD_FILTER_GLOBAL, "points")), (std::vector<int>{20, 20, 10, 10}));
}

TEST_F(Services, LocalFriendsAndUnknownCategoriesGiveEmptyAnswers) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  ov.leaderboards->SubmitScore(0, Score(5), "points");
  // A friends request and an unknown category both succeed with a total and a count of zero.
  for (auto [filter, category] : {std::pair<int, const char*>{LEADERBOARD_FILTER_FRIENDS, "points"}, {0, "unknown"}}) {
    Seen answer = Request(1, 10, filter, category);
    EXPECT_EQ(answer.event.word[0], 1);
    EXPECT_EQ(answer.event.word[3], 0);
    EXPECT_EQ(answer.event.word[6], 0);
    EXPECT_TRUE(answer.scores.empty());
  }
}

TEST_F(Services, LocalCategoryKeepsTheBestHundred) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  // 100 scores with two equal worst ones; the 101st removes the later of them.
  for (int i = 0; i < 100; ++i) {
    // Scores 0 and 1 are the two equal worst, 5, marked by data byte 0 and 1; the rest are 102 to
    // 199.
    LeaderboardScore score = Score(i < 2 ? 5 : 100 + i, 1);
    score.data[0] = static_cast<unsigned char>(i);
    ov.leaderboards->SubmitScore(0, score, "points");
  }
  ov.leaderboards->SubmitScore(0, Score(1000), "points");
  // After 1000 joins, the board is 1000, then 199 down to 102 at ranks 2 to 99, then the remaining
  // 5 at rank 100, so the window from 99 holds 102 and 5.
  Seen answer = Request(99, 5, LEADERBOARD_FILTER_GLOBAL, "points");
  EXPECT_EQ(answer.event.word[3], 100);
  EXPECT_EQ(Points(answer), (std::vector<int>{102, 5}));
  ASSERT_EQ(answer.scores.size(), 2u);
  EXPECT_EQ(answer.scores[1].data[0], 0);  // the earlier of the two equal worst scores stays
  // For low-first categories the highest goes.
  for (int i = 0; i < 101; ++i) ov.leaderboards->SubmitScore(0, Score(i == 50 ? 9999 : i), "laps");
  answer = Request(100, 1, LEADERBOARD_FILTER_GLOBAL, "laps");
  EXPECT_EQ(Points(answer), (std::vector<int>{100}));
}

TEST_F(Services, LocalScoresSurviveARestartWithTheirDataBytes) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  const unsigned char bytes[] = {0, 255, 7, 0};
  ov.leaderboards->SubmitScore(0, Score(42, 4, bytes), "points");
  // A length beyond the entry's 188 bytes stores the 188.
  LeaderboardScore huge = Score(41, 188);
  memset(huge.data, 255, sizeof huge.data);
  huge.data_length = 5000;
  ov.leaderboards->SubmitScore(0, huge, "points");
  // No temporary file is left behind after the saves.
  EXPECT_EQ(Read("user://leaderboards-db.xml.tmp"), "(none)");
  Restart();
  Seen answer = Request(1, 2, LEADERBOARD_FILTER_GLOBAL, "points");
  ASSERT_EQ(answer.scores.size(), 2u);
  EXPECT_EQ(answer.scores[0].data_length, 4);
  // The stored data keeps its zero bytes and its exact length of 4.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.scores[0].data), 4), std::string("\0\xff\x07\0", 4));
  EXPECT_EQ(answer.scores[1].data_length, 188);
  EXPECT_EQ(answer.scores[1].data[187], 255);
}

TEST_F(Services, LocalStoreIsScrambledOutsideDeveloperRunsAndKeepsMarkupInNames) {
  // A store as an earlier run left it, with a name holding markup characters.
  DataManager earlier(&service_table, "earlier");
  DataNode* node = earlier.AddArray("points")->AddNode();
  node->SetParameter("player", "A \"<&> B");
  node->SetParameter("points", "12");
  // Saved with false as the second argument, unlike the leaderboard store itself below, which is
  // expected to be scrambled.
  ASSERT_TRUE(earlier.Save("user://leaderboards-db.xml", false));
  // Outside developer runs the leaderboard store is written scrambled.
  core.developer_mode = false;
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  ov.leaderboards->SubmitScore(0, Score(3), "points");
  // After one submission the whole store, including the earlier entry, is rewritten with the
  // scrambled marker at its start.
  EXPECT_EQ(Read("user://leaderboards-db.xml").rfind("42KELP_CIPHER", 0), 0u);
  Restart();
  Seen answer = Request(1, 1, LEADERBOARD_FILTER_GLOBAL, "points");
  ASSERT_EQ(answer.scores.size(), 1u);
  // The quote, angle brackets and ampersand in the name come back unchanged after scrambling and
  // reloading.
  EXPECT_STREQ(answer.scores[0].display_name, "A \"<&> B");
}

// A category keeps 100 scores however many are submitted, and so does the store's memory.
TEST_F(Services, LocalStoreMemoryStaysWithTheKeptScores) {
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  // The resolved implementation is cast to reach StoreBytes, which is not part of the service
  // table.
  auto* local = static_cast<LocalLeaderboardsImplementation*>(OVS_Resolved(FEATURE_LEADERBOARDS));
  ASSERT_NE(local, nullptr);
  unsigned char data[188];
  for (int i = 0; i < 188; ++i) data[i] = static_cast<unsigned char>(200 + i % 50);  // three digits each
  for (int i = 0; i < 150; ++i) ov.leaderboards->SubmitScore(0, Score(i, 188, data), "points");
  // Measured after 150 submissions, when the category already holds its full 100 scores.
  size_t kept = local->StoreBytes();
  size_t most = 0;
  for (int i = 0; i < 850; ++i) {
    ov.leaderboards->SubmitScore(0, Score(1000 + i, 188, data), "points");
    most = std::max(most, local->StoreBytes());
  }
  // Without compaction about 1 KB more per submission; with it, at most about twice the kept
  // scores' memory.
  EXPECT_LE(most, 3 * kept);
  Seen answer = Request(1, 200, LEADERBOARD_FILTER_GLOBAL, "points");
  ASSERT_EQ(answer.scores.size(), 100u);
  // The best 100 of 1000 to 1849 are 1849 down to 1750.
  EXPECT_EQ(answer.scores[0].score, 1849);
  EXPECT_EQ(answer.scores[99].score, 1750);
  EXPECT_EQ(answer.scores[0].data_length, 188);
  EXPECT_EQ(memcmp(answer.scores[0].data, data, 188), 0);
  // Drains the event list before TearDown.
  Taken();
}

TEST_F(Services, LoginChecksCategoryIdsInDeveloperRuns) {
  Write("res://leaderboards/leaderboards.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"CATEGORIES\"><node id=\"abcdefghijklmnopqrstuvwxyz012345\"/><node id=\"1st\"/>"
        "<node id=\"a-b\"/><node id=\"good_1\"/></array></root>");
  // Drops the categories loaded in SetUp so the file just written is the one checked.
  OVD_UnloadDataBase(LEADERBOARD_CATEGORY_FILE);
  Start("LEADERBOARDS,LOCAL_LEADERBOARDS");
  ov.leaderboards->Login(0);
  // Each report is logged, then answered.
  EXPECT_EQ(Logged("[POPUP] Leaderboard category id 'abcdefghijklmnopqrstuvwxyz012345' is too long (can be max 31 characters)."), 1);
  EXPECT_EQ(Logged("[POPUP] Leaderboard category id '1st' has to start with an English alphabet."), 1);
  EXPECT_EQ(Logged("[POPUP] Leaderboard category id 'a-b' can only contain English alphabets"), 1);
  EXPECT_EQ(Logged("good_1"), 0);
}

// ---- Simulated leaderboards.

// The runtime starts the modules before "res://" is a search path; the category file is found
// once frames run, and every category keeps its own order.
TEST_F(Services, SimulatedBoardsAreMadeOnceTheCategoryFileCanBeFound) {
  // Without search paths the category file cannot be found while the modules are set up.
  OVFS_ClearSearchPaths();
  Start("LEADERBOARDS,SIMULATED_LEADERBOARDS");
  OV_AddSearchPath("res://", 0);
  // The first update finds the file and makes the boards.
  OVS_UpdateModules(0.016f);  // the first frame
  for (const char* category : {"points", "laps", "times"})
    EXPECT_TRUE(ov.leaderboards->RequestScores(1, 20, LEADERBOARD_FILTER_GLOBAL, category));
  // 0 from the wait means no answer thread was still running.
  EXPECT_EQ(OVI_WaitForThreads(60, 100), 0);
  std::vector<Seen> answers = Taken();
  ASSERT_EQ(answers.size(), 3u);
  for (const Seen& answer : answers) {
    SCOPED_TRACE(answer.category);
    ASSERT_EQ(answer.event.word[0], 1) << answer.reason;
    // points ranks high first and strictly falls; laps and times rank low first and strictly rise.
    bool ascending = answer.category != "points";
    for (size_t i = 1; i < answer.scores.size(); ++i)
      EXPECT_TRUE(ascending ? answer.scores[i - 1].score < answer.scores[i].score
                            : answer.scores[i - 1].score > answer.scores[i].score);
  }
}

// The friend of the category at position k is the entry at position k of the board as it is
// made (best score first), whatever order the category ranks in: rank k + 1 of a high-first
// board, rank n - k of a low-first board of n entries.
TEST_F(Services, SimulatedFriendIsTakenBeforeTheBoardIsSorted) {
  Start("LEADERBOARDS,SIMULATED_LEADERBOARDS");
  const char* categories[] = {"points", "laps", "times"};
  for (const char* category : categories) {
    EXPECT_TRUE(ov.leaderboards->RequestScores(1, 50, LEADERBOARD_FILTER_FRIENDS, category));
    // A count of 60000 asks for the whole board, so the global answer holds every entry.
    EXPECT_TRUE(ov.leaderboards->RequestScores(1, 60000, LEADERBOARD_FILTER_GLOBAL, category));
  }
  EXPECT_EQ(OVI_WaitForThreads(60, 100), 0);
  std::vector<Seen> answers = Taken();
  int friends_checked = 0;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(categories[k]);
    const Seen *friends = nullptr, *global = nullptr;
    for (const Seen& answer : answers)
      if (answer.category == categories[k])
        (answer.event.word[4] == LEADERBOARD_FILTER_FRIENDS ? friends : global) = &answer;
    ASSERT_TRUE(friends && global);
    int n = static_cast<int>(global->scores.size());
    ASSERT_EQ(global->event.word[3], n);
    // Friends of the other categories may be on this board too; the one of this category is the
    // entry at the expected rank, unless a local player took that place (then it has none).
    int expected_rank = k == 0 ? k + 1 : n - k;
    if (expected_rank < 1 || expected_rank > n) continue;
    const LeaderboardScore& at = global->scores[static_cast<size_t>(expected_rank - 1)];
    if (strncmp(at.player_id, "OTHER_PLAYER_", 13) != 0) continue;
    bool listed = false;
    for (const LeaderboardScore& score : friends->scores) listed |= strcmp(score.player_id, at.player_id) == 0;
    EXPECT_TRUE(listed) << at.player_id << " at rank " << expected_rank << " of " << n;
    ++friends_checked;
  }
  EXPECT_GE(friends_checked, 1);  // three random boards: one without its friend is rare, three never
}

TEST_F(Services, SimulatedAnswersArriveLaterFromTheirThreads) {
  Start("LEADERBOARDS,SIMULATED_LEADERBOARDS");
  auto* boards = static_cast<SimulatedLeaderboardsImplementation*>(OVS_Resolved(FEATURE_LEADERBOARDS));
  // Fills the points board with 40 random entries before the local user submits.
  boards->FillBoard("points", 40);
  // 2^30 beats any entry of the filled board, so user 2 ranks first.
  ov.leaderboards->SubmitScore(2, Score(1 << 30), "points");
  EXPECT_TRUE(ov.leaderboards->RequestScores(1, 5, LEADERBOARD_FILTER_GLOBAL, "points"));
  // An unknown category is still accepted here; the failure arrives later as an event.
  EXPECT_TRUE(ov.leaderboards->RequestScores(1, 5, LEADERBOARD_FILTER_GLOBAL, "x"));
  EXPECT_TRUE(ov.leaderboards->RequestScoresAroundUser(2, 4, "points"));
  EXPECT_TRUE(Taken().empty());  // nothing yet: the answers wait at least half a second
  EXPECT_EQ(OVI_WaitForThreads(60, 100), 0);
  std::vector<Seen> answers = Taken();
  ASSERT_EQ(answers.size(), 3u);
  for (const Seen& answer : answers) {
    if (answer.category == "x") {
      // word[0] is 0 and the reason text names the unknown category.
      EXPECT_EQ(answer.event.word[0], 0);
      EXPECT_EQ(answer.reason, "Unknown leaderboard category 'x'.");
    } else {
      EXPECT_EQ(answer.event.word[0], 1);
      ASSERT_FALSE(answer.scores.empty());
      EXPECT_STREQ(answer.scores[0].player_id, "LOCAL_USER_2");  // the best score, first in both windows
      EXPECT_STREQ(answer.scores[0].display_name, "Local Player 2");
      EXPECT_EQ(answer.scores[0].rank, 1);
    }
  }
}

TEST_F(Services, SimulatedFriendsFilterAndSortOrder) {
  Start("LEADERBOARDS,SIMULATED_LEADERBOARDS");  // the file's three categories get random boards
  // Local user ids are LOCAL_USER_ followed by the user number.
  EXPECT_STREQ(ov.leaderboards->GetPlayerId(3), "LOCAL_USER_3");
  EXPECT_STREQ(ov.OV_CallExtension("GetPlayerOnlineID", nullptr), "SimulatedPlayer");
  for (const char* category : {"points", "laps"}) {
    EXPECT_TRUE(ov.leaderboards->RequestScores(1, 50, LEADERBOARD_FILTER_FRIENDS, category));
    EXPECT_TRUE(ov.leaderboards->RequestScores(1, 50, LEADERBOARD_FILTER_GLOBAL, category));
  }
  EXPECT_EQ(OVI_WaitForThreads(60, 100), 0);
  std::vector<Seen> answers = Taken();
  ASSERT_EQ(answers.size(), 4u);
  int friends_listed = 0, global_listed = 0;
  for (const Seen& answer : answers) {
    SCOPED_TRACE(answer.category + (answer.event.word[4] == LEADERBOARD_FILTER_FRIENDS ? " friends" : " global"));
    ASSERT_EQ(answer.event.word[0], 1);
    EXPECT_EQ(answer.event.word[6], static_cast<int>(answer.scores.size()));
    bool ascending = answer.category == "laps";
    for (size_t i = 0; i < answer.scores.size(); ++i) {
      // In both the friends and the global answers ranks are consecutive from 1.
      EXPECT_EQ(answer.scores[i].rank, static_cast<int>(i) + 1);
      if (i > 0) {
        EXPECT_TRUE(ascending ? answer.scores[i - 1].score <= answer.scores[i].score
                              : answer.scores[i - 1].score >= answer.scores[i].score);
      }
    }
    if (answer.event.word[4] == LEADERBOARD_FILTER_FRIENDS) {
      // One friend per category, and friends of the other categories when they are on this board.
      EXPECT_LE(answer.event.word[3], 3);
      EXPECT_EQ(answer.event.word[3], static_cast<int>(answer.scores.size()));
      for (const LeaderboardScore& score : answer.scores) EXPECT_EQ(strncmp(score.player_id, "OTHER_PLAYER_", 13), 0);
      friends_listed += static_cast<int>(answer.scores.size());
    } else {
      // The global answer holds min(50, total) scores.
      EXPECT_EQ(answer.scores.size(), static_cast<size_t>(std::min(50, answer.event.word[3])));
      global_listed += static_cast<int>(answer.scores.size());
    }
  }
  EXPECT_GE(friends_listed, 1);
  EXPECT_GE(global_listed, 1);
}

TEST_F(Services, SimulatedEmptyBoardNeverReadsPastItsEnd) {
  Start("LEADERBOARDS,SIMULATED_LEADERBOARDS");
  auto* boards = static_cast<SimulatedLeaderboardsImplementation*>(OVS_Resolved(FEATURE_LEADERBOARDS));
  // An empty board: the reads below must still stay inside it.
  boards->FillBoard("points", 0);
  EXPECT_EQ(boards->BoardSize("points"), 0);
  for (int i = 0; i < 8; ++i) ov.leaderboards->SubmitScore(0, Score(10 + i), "points");  // stirs an empty field
  EXPECT_TRUE(ov.leaderboards->RequestScoresAroundUser(0, 10, "points"));
  EXPECT_TRUE(ov.leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_FRIENDS, "points"));
  OVI_WaitForThreads(60, 100);
  for (const Seen& answer : Taken()) {
    EXPECT_EQ(answer.event.word[0], 1);
    for (const LeaderboardScore& score : answer.scores) {
      // Apart from newly made entries, the only entries allowed are those of local user 0.
      if (strncmp(score.player_id, "OTHER_PLAYER_NEW_", 17) != 0) {
        EXPECT_STREQ(score.player_id, "LOCAL_USER_0");
      }
    }
  }
}

// ---- Simulated cloud.

TEST_F(Services, CloudRoundTripOverwriteAndRemove) {
  Start("SIMULATED_CLOUD");
  ASSERT_TRUE(ov.cloud->IsAvailable());
  EXPECT_TRUE(ov.cloud->Write("save", "abc", 3));
  // An empty record can be written and read back as a zero-size buffer before the restart.
  EXPECT_TRUE(ov.cloud->Write("empty", "", 0));
  EXPECT_TRUE(ov.cloud->Write("other", "12345", 5));
  EXPECT_TRUE(ov.cloud->Write("other", "9", 1));  // overwrite
  ByteBuffer* empty = ov.cloud->Read("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0);
  ov.OV_FreeBuffer(empty);
  EXPECT_TRUE(ov.cloud->Remove("save"));
  // Removing an absent record returns false.
  EXPECT_FALSE(ov.cloud->Remove("save"));
  EXPECT_EQ(ov.cloud->Read("save"), nullptr);
  Restart();  // removing does not rewrite the file; empty records are not kept
  struct Case {
    const char* name;
    const char* bytes;
  } cases[] = {{"save", "abc"}, {"other", "9"}, {"empty", nullptr}, {"never", nullptr}};
  for (const Case& c : cases) {
    ByteBuffer* buffer = ov.cloud->Read(c.name);
    SCOPED_TRACE(c.name);
    if (!c.bytes) {
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), static_cast<size_t>(buffer->size)), c.bytes);
    ov.OV_FreeBuffer(buffer);
  }
  // No temporary file is left after the writes.
  EXPECT_EQ(Read("user://simulated.cloud.tmp"), "(none)");
}

TEST_F(Services, CloudWriteThatCannotReachItsFileFails) {
  Start("SIMULATED_CLOUD");
  // The temporary name is taken by a folder.
  ASSERT_TRUE(OVOS_CreateFolder((root + "/user/simulated.cloud.tmp").c_str()));
  EXPECT_FALSE(ov.cloud->Write("save", "abc", 3));
}

// Builds a real cloud image, then overwrites its first strlen(magic) bytes with magic; the default
// changes nothing, and SIMULATED_CLOUX changes only the last letter.
std::string CloudImage(const std::vector<std::pair<std::string, std::string>>& records, const char* magic = "SIMULATED_CLOUD") {
  CloudFiles files;
  for (const auto& [name, data] : records) files[name].assign(data.begin(), data.end());
  std::vector<unsigned char> image = OVS_BuildCloudFile(files);
  std::string bytes(image.begin(), image.end());
  bytes.replace(0, strlen(magic), magic);
  return bytes;
}

TEST_F(Services, DamagedCloudFilesGiveTheRecordsBeforeTheDamage) {
  std::string whole = CloudImage({{"a", "first"}, {"b", "second"}});
  std::string huge_length = whole;
  huge_length[whole.find("b") + 2 + 3] = '\x7f';  // b's length becomes huge
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> kept;
  } cases[] = {
      {"whole", whole, {"a", "b"}},
      {"wrong magic", CloudImage({{"a", "first"}}, "SIMULATED_CLOUX"), {}},
      {"cut in b's data", whole.substr(0, whole.size() - 2), {"a"}},
      {"cut in b's length", whole.substr(0, whole.find("b") + 4), {"a"}},
      {"cut in b's name", whole.substr(0, whole.find("b") + 1), {"a"}},
      {"cut in the count", whole.substr(0, 18), {}},
      {"huge length", huge_length, {"a"}},
      {"magic only", std::string("SIMULATED_CLOUD", 16), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before Start so the module reads this file when it is set up.
    Write("user://simulated.cloud", c.bytes);
    Start("SIMULATED_CLOUD");
    for (const char* name : {"a", "b"}) {
      ByteBuffer* buffer = ov.cloud->Read(name);
      bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
      EXPECT_EQ(buffer != nullptr, kept) << name;
      ov.OV_FreeBuffer(buffer);
    }
    // Shut down each round so the next Start reads the next case's file.
    OVS_ShutdownModules();
  }
}

// ---- Simulated social.

TEST_F(Services, SocialLoginAndFriendsEvents) {
  Start("SIMULATED_SOCIAL");
  ASSERT_TRUE(ov.social->IsAvailable());
  ov.social->RequestFriends();  // not logged in: nothing
  EXPECT_TRUE(Taken().empty());
  ov.social->Login();
  ov.social->Login();  // once only
  // Two logins give one event.
  std::vector<Seen> login = Taken();
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].event.type, 37);
  EXPECT_EQ(login[0].event.word[0], 1);
  EXPECT_EQ(login[0].users[0].first, "652513990");
  EXPECT_EQ(login[0].names[0], "Local User");
  ov.social->SetScore(1000);
  ov.social->RequestFriends();
  std::vector<Seen> friends = Taken();
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].event.type, 38);
  // word[1] is the friend count, 11 with the local user first.
  EXPECT_EQ(friends[0].event.word[1], 11);
  ASSERT_EQ(friends[0].users.size(), 11u);
  // The local user comes first with the score just set.
  EXPECT_EQ(friends[0].users[0], (std::pair<std::string, int>{"652513990", 1000}));
  // Scores never rise down the list.
  for (size_t i = 1; i < 11; ++i) EXPECT_GE(friends[0].users[i - 1].second, friends[0].users[i].second);
  EXPECT_EQ(ov.social->GetProfilePicture(nullptr, 64), nullptr);
  ov.social->Logout();
  // After logout a friends request sends nothing.
  ov.social->RequestFriends();
  EXPECT_TRUE(Taken().empty());
}

// ---- Module libraries.

class ModuleLibraries : public Services {
 protected:
  void SetUp() override {
    Services::SetUp();
    for (const char* library : {TEST_MODULE, TEST_MODULE_V2}) {
      // The file name after the last slash or backslash; with neither, find_last_of gives npos and
      // npos + 1 is 0, so the whole path is used.
      std::string path = library, name = path.substr(path.find_last_of("/\\") + 1);
      FILE* in = fopen(library, "rb");
      ASSERT_NE(in, nullptr) << library;
      std::string bytes;
      char block[65536];
      for (size_t got; (got = fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, got);
      fclose(in);
      Write("res://" + name, bytes);
    }
  }
  static std::string Ask(const char* what) {
    const char* answer = service_table.OV_CallExtension("TestModule", what);
    // A null answer is turned into "(null)" so it can be compared as a string.
    return answer ? answer : "(null)";
  }
};

TEST_F(ModuleLibraries, FeatureWordLoadsTheLibraryWhichIsUpdatedAndShutDown) {
  Start("TEST_EXTENSION_MODULE,LEADERBOARDS,SIMULATED_LEADERBOARDS");
  // The local fallbacks at 0, then the test module at 1.
  ASSERT_EQ(OVS_ModuleCount(), 2);
  EXPECT_STREQ(OVS_Module(1)->GetName(), "Test Module");
  EXPECT_EQ(Logged("test module: initialize"), 1);
  // The local-fallbacks module is asked first.
  EXPECT_STREQ(ov.leaderboards->GetPlayerId(0), "LOCAL_USER_0");
  EXPECT_TRUE(ov.notifications->IsAvailable());
  // Modules report no pause until the test module is asked to pause below.
  EXPECT_FALSE(OVS_ModulesPause());
  OVS_UpdateModules(0.016f);
  OVS_UpdateModules(0.016f);
  // The module counted the two updates.
  EXPECT_EQ(Ask("Updates"), "2");
  EXPECT_EQ(Ask("Pause"), "OK");
  EXPECT_TRUE(OVS_ModulesPause());
  // The notification names reach the module's implementation, the seconds 5 when left out.
  ov.OV_CallExtension("SetLocalNotification", "Title;Text;Data");
  EXPECT_EQ(Ask("LastNotification"), "Title|Text|Data|5");
  ov.OV_CallExtension("SetLocalNotification", "T;X;D;30");
  EXPECT_EQ(Ask("LastNotification"), "T|X|D|30");
  OVS_ShutdownModules();
  // Shutting down logs the number of updates seen.
  EXPECT_EQ(Logged("test module: shutdown after 2 updates"), 1);
}

// A thread of the module's still running at shutdown runs the library's code: the library stays
// loaded (and the log says so), and the thread ends normally.
TEST_F(ModuleLibraries, LibraryStaysLoadedWhileAThreadRuns) {
  Start("TEST_EXTENSION_MODULE");
  // Starts a thread of the module's that is still running when the modules shut down.
  ASSERT_EQ(Ask("Linger"), "OK");
  OVS_ShutdownModules();
  EXPECT_EQ(Logged("is not unloaded: 1 threads are still running."), 1);
  // The wait returns 0 once that thread has ended.
  EXPECT_EQ(OVI_WaitForThreads(60, 100), 0);
  EXPECT_EQ(Logged("test module: lingering thread ends"), 1);
}

TEST_F(ModuleLibraries, OtherInterfaceVersionsAndMissingLibrariesAreRefused) {
  Start("");
  std::string v2 = std::string(TEST_MODULE_V2).substr(std::string(TEST_MODULE_V2).find_last_of("/\\") + 1);
  // The v2 library reports interface version 2 against 1 and is refused.
  EXPECT_FALSE(OVS_RegisterModuleLibrary(v2.c_str()));
  EXPECT_EQ(Logged("interface version mismatch. (2 != 1)"), 1);
  EXPECT_FALSE(OVS_RegisterModuleLibrary("missing_module.so"));
  EXPECT_EQ(Logged("Unable to load module 'missing_module.so'."), 1);
  // Neither refused library was registered; the fallbacks remain alone.
  EXPECT_EQ(OVS_ModuleCount(), 1);
}

TEST_F(ModuleLibraries, ModuleImplementationIsUsedWhenTheFallbacksOfferNone) {
  Start("TEST_EXTENSION_MODULE,LEADERBOARDS");
  // Without SIMULATED_LEADERBOARDS the fallbacks offer no leaderboards, so the test module's
  // player id answers.
  EXPECT_STREQ(ov.leaderboards->GetPlayerId(1), "TEST_MODULE_PLAYER");
  EXPECT_FALSE(ov.leaderboards->RequestScores(1, 5, 0, "points"));
  // A false return from RequestScores is logged, and no event follows it.
  EXPECT_EQ(Logged("RequestScores returned false. No return event will be sent."), 1);
}

}  // namespace
