// The Steam module against the stand-in Steam: natively the module's logic linked with the
// stand-in's (also under ThreadSanitizer), under Wine pellum.dll loaded beside the stand-in
// steam_api.dll, both driven through a small engine of the tests.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "services/extension_module.h"
#include "tests/steam/fake_engine.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "modules/pellum/pellum_context.h"
#include "modules/pellum/pellum_module.h"
#include "tests/steam/steam_standin.h"
#endif

namespace {

// The logged-on user: its account id (the low 32 bits) has the top bit set, so a signed format
// would show it negative.
const uint64_t kUser = 0x0110000180000001ull;
const char kUserAccount[] = "2147483649";
const uint64_t kFriend = 0x0110000100000002ull;

struct StandIn {
  ExtensionModule* module = nullptr;
  void (*load)(const char*) = nullptr;
  const char* (*call_log)() = nullptr;
  int (*calls_after_shutdown)() = nullptr;
  int (*get_stat)(const char*) = nullptr;
  int (*is_achieved)(const char*) = nullptr;
  int (*best_score)(const char*, unsigned long long) = nullptr;
  int (*hanging)() = nullptr;
  void (*release_hang)() = nullptr;
  void (*set_host)(const ExtensionModuleHost*) = nullptr;
};

#ifdef _WIN32
template <typename Function>
Function Symbol(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
#endif

const StandIn& Bind() {
  static StandIn bound;
  if (bound.module) return bound;
#ifdef _WIN32
  HMODULE pellum = LoadLibraryA("pellum.dll");
  HMODULE steam = GetModuleHandleA("steam_api.dll");
  if (!pellum || !steam) return bound;
  auto get = Symbol<OV_GetExtensionModuleInterfaceFunction>(pellum, OV_EXTENSION_MODULE_EXPORT);
  bound.load = Symbol<void (*)(const char*)>(steam, "StandIn_Load");
  bound.call_log = Symbol<const char* (*)()>(steam, "StandIn_CallLog");
  bound.calls_after_shutdown = Symbol<int (*)()>(steam, "StandIn_CallsAfterShutdown");
  bound.get_stat = Symbol<int (*)(const char*)>(steam, "StandIn_GetStat");
  bound.is_achieved = Symbol<int (*)(const char*)>(steam, "StandIn_IsAchieved");
  bound.best_score =
      Symbol<int (*)(const char*, unsigned long long)>(steam, "StandIn_BestScore");
  bound.hanging = Symbol<int (*)()>(steam, "StandIn_Hanging");
  bound.release_hang = Symbol<void (*)()>(steam, "StandIn_ReleaseHang");
  // As the runtime does when it loads a module library: the host record before anything else.
  auto set_host = Symbol<OV_SetExtensionModuleHostFunction>(pellum, OV_EXTENSION_MODULE_HOST_EXPORT);
  if (!set_host) return bound;
  set_host(fake_engine::Host());
  bound.set_host = set_host;
  bound.module = get ? get() : nullptr;
#else
  pellum::SetHost(fake_engine::Host());
  bound = StandIn{pellum::Module(),  StandIn_Load,       StandIn_CallLog,   StandIn_CallsAfterShutdown,
                  StandIn_GetStat,   StandIn_IsAchieved, StandIn_BestScore, StandIn_Hanging,
                  StandIn_ReleaseHang, pellum::SetHost};
#endif
  return bound;
}

std::string BaseState() {
  return "user " + std::to_string(kUser) + " Ada\nfriend " + std::to_string(kFriend) +
         " Bob\napp 480\nstat stat_wins 0\nstat wins 7\n";
}

const char kCategories[] =
    "<?xml version=\"1.0\"?>\n<root><array id=\"CATEGORIES\">"
    "<node id=\"Highscores\"/>"
    "<node id=\"Fastest\" sort=\"LOWEST_SCORE_FIRST\" display_type=\"MILLISECONDS\"/>"
    "</array></root>";
const char kItems[] =
    "<?xml version=\"1.0\"?>\n<root><array id=\"ITEMS\">"
    "<node id=\"sword\" steam_id=\"1001\"/><node id=\"shield\" steam_id=\"1002\"/><node id=\"hat\"/>"
    "</array></root>";

class PellumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    steam_ = Bind();
    ASSERT_NE(steam_.module, nullptr);
    steam_.set_host(fake_engine::Host());
    fake_engine::Reset();
    fake_engine::SetFeatures({"STEAM", "LEADERBOARDS", "ACHIEVEMENTS", "IN_APP_PURCHASES"});
    fake_engine::SetProductValue("steam_app_id", "480");
    fake_engine::AddFile("leaderboards/leaderboards.xml", kCategories);
    fake_engine::AddFile("in-app-purchases/in-app-purchases.xml", kItems);
  }
  void TearDown() override { Stop(); }

  bool Start(const std::string& extra = "") {
    steam_.load((BaseState() + extra).c_str());
    started_ = true;
    return steam_.module->Initialize(fake_engine::Services());
  }
  // As the engine ends: quit, wait for the threads, shut the module down.
  void Stop() {
    if (!started_) return;
    started_ = false;
    fake_engine::Quit();
    EXPECT_TRUE(fake_engine::JoinThreads(15000));
    steam_.module->Shutdown();
    EXPECT_EQ(steam_.calls_after_shutdown(), 0);
  }
  template <typename T>
  T* Implementation(int feature) {
    return static_cast<T*>(steam_.module->GetImplementation(feature));
  }
  // One frame of the runtime: the module's update, then the dispatch of the queued events.
  void Frame() {
    fake_engine::StartFrames();
    steam_.module->Update(0.016f);
    fake_engine::DispatchEvents();
  }
  // Runs frames until the condition holds (a guard of 10 s against a hang, not a measure).
  bool Frames(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Calls() const { return steam_.call_log(); }
  int Count(const std::string& needle) const {
    std::string log = Calls();
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }
  // The events of a type the program has read; what is queued is dispatched first, as the
  // program's update in the frame running now would.
  std::vector<CapturedEvent> EventsOf(int type) const {
    fake_engine::DispatchEvents();
    std::vector<CapturedEvent> found;
    for (const CapturedEvent& event : fake_engine::Events())
      if (event.type == type) found.push_back(event);
    return found;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& logged : fake_engine::LogLines())
      if (logged == line) return true;
    return false;
  }

  StandIn steam_;
  bool started_ = false;
};

TEST_F(PellumTest, StartsInOrderWithTheInterfaceVersions) {
  ASSERT_TRUE(Start());
  const char* order[] = {"SteamAPI_RestartAppIfNecessary 480",
                         "SteamAPI_IsSteamRunning",
                         "SteamAPI_Init",
                         "SteamInternal_CreateInterface SteamClient017",
                         "GetISteamUser SteamUser019",
                         "GetISteamFriends SteamFriends015",
                         "GetISteamUtils SteamUtils009",
                         "GetISteamUserStats STEAMUSERSTATS_INTERFACE_VERSION011",
                         "GetISteamApps STEAMAPPS_INTERFACE_VERSION008",
                         "GetISteamRemoteStorage STEAMREMOTESTORAGE_INTERFACE_VERSION014",
                         "GetISteamUGC STEAMUGC_INTERFACE_VERSION010",
                         "SetOverlayNotificationPosition 1",
                         "SetWarningMessageHook",
                         "SteamAPI_RegisterCallback 1101",
                         "SteamAPI_RegisterCallback 1102",
                         "SteamAPI_RegisterCallback 1103",
                         "GetAppID",
                         "BLoggedOn",
                         "RequestCurrentStats"};
  std::string log = Calls();
  size_t at = 0;
  for (const char* call : order) {
    size_t found = log.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << " missing or out of order in\n" << log;
    at = found;
  }
  // The login waits for the first update: the engine starts modules before the program's frames.
  EXPECT_TRUE(EventsOf(17).empty());
  Frame();
  auto logins = EventsOf(17);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].word[0], 1);
  EXPECT_EQ(logins[0].text[1], kUserAccount);
  EXPECT_STREQ(steam_.module->CallExtensionFunction("GetPlayerOnlineID", nullptr), kUserAccount);
  EXPECT_STREQ(steam_.module->GetName(), "Steam");
}

TEST_F(PellumTest, InitFailureOffersNothing) {
  EXPECT_FALSE(Start("fail init\n"));
  EXPECT_TRUE(EventsOf(17).empty());
  Frame();
  auto logins = EventsOf(17);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].word[0], 0);
  EXPECT_EQ(logins[0].text[2], "Steam Init failed.");
  for (int feature = 0; feature < SERVICE_FEATURE_COUNT; ++feature)
    EXPECT_EQ(steam_.module->GetImplementation(feature), nullptr) << feature;
  for (const char* name : {"GetPlayerOnlineID", "GetServerTime", "GetLanguage", "GameCenter", "Steam"})
    EXPECT_EQ(steam_.module->CallExtensionFunction(name, "IsAvailable"), nullptr) << name;
  EXPECT_EQ(Count("SteamAPI_RunCallbacks"), 0);
}

TEST_F(PellumTest, AchievementsWaitForTheStats) {
  ASSERT_TRUE(Start());
  auto* achievements = Implementation<AchievementImplementation>(FEATURE_ACHIEVEMENTS);
  ASSERT_NE(achievements, nullptr);
  achievements->Unlock(1, "ACH_FIRST");  // the stats have not arrived
  EXPECT_EQ(Count("SetAchievement"), 0);
  Frame();  // UserStatsReceived
  achievements->Unlock(1, "ACH_FIRST");
  EXPECT_EQ(Count("SetAchievement ACH_FIRST"), 1);
  EXPECT_EQ(steam_.is_achieved("ACH_FIRST"), 1);
  Frame();
  EXPECT_TRUE(Logged("Stored Achievement for Steam"));
  EXPECT_STREQ(steam_.module->CallExtensionFunction("GameCenter", "UnlockAchievement,ACH_SECOND"), "OK");
  EXPECT_EQ(steam_.is_achieved("ACH_SECOND"), 1);
}

TEST_F(PellumTest, StatisticNames) {
  ASSERT_TRUE(Start());
  auto* achievements = Implementation<AchievementImplementation>(FEATURE_ACHIEVEMENTS);
  EXPECT_EQ(steam_.module->CallExtensionFunction("GameCenter", "GetStatisticsInt,wins"), nullptr);  // stat_wins 0
  EXPECT_EQ(steam_.module->CallExtensionFunction("GameCenter", "SetStatisticsInt,wins,3"), nullptr);
  EXPECT_EQ(steam_.get_stat("stat_wins"), 3);
  EXPECT_STREQ(steam_.module->CallExtensionFunction("GameCenter", "GetStatisticsInt,wins"), "3");
  EXPECT_EQ(achievements->GetStatInt("wins"), 7);  // the slot takes the name unchanged
  EXPECT_TRUE(achievements->SetStatInt("wins", 8));
  EXPECT_EQ(steam_.get_stat("wins"), 8);
  EXPECT_EQ(achievements->GetStatInt("missing"), 0);
}

TEST_F(PellumTest, NamedFunctions) {
  struct Case {
    const char* state;
    const char* name;
    const char* argument;
    const char* answer;  // null: none
    const char* call;    // a Steam call or engine named function that must follow, or null
  } cases[] = {
      {"language koreana\n", "GetLanguage", nullptr, "kr", nullptr},
      {"language english\n", "GetLanguage", nullptr, nullptr, nullptr},
      {"language klingon\n", "GetLanguage", nullptr, nullptr, nullptr},
      {"server_time 3000000000\n", "GetServerTime", nullptr, "3000000000", nullptr},
      {"", "GameCenter", "IsAvailable", "OK", nullptr},
      {"", "OpenStoreWithAppId", "12345;extra", nullptr, "ActivateGameOverlayToStore 12345 0"},
      {"overlay 0\n", "OpenStoreWithAppId", "12345", nullptr, "OpenURL|steam://purchase/12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.state);
    ASSERT_TRUE(Start(c.state));
    const char* answer = steam_.module->CallExtensionFunction(c.name, c.argument);
    if (c.answer) EXPECT_STREQ(answer, c.answer);
    else EXPECT_EQ(answer, nullptr);
    if (c.call) {
      std::string calls = Calls();
      for (const std::string& call : fake_engine::ExtensionCalls()) calls += call + "\n";
      EXPECT_NE(calls.find(c.call), std::string::npos) << calls;
    }
    Stop();
    fake_engine::Reset();
    fake_engine::SetProductValue("steam_app_id", "480");
  }
}

class PellumBoardsTest : public PellumTest {
 protected:
  LeaderboardsImplementation* Boards(const std::string& state) {
    if (!Start(state)) return nullptr;
    auto* boards = Implementation<LeaderboardsImplementation>(FEATURE_LEADERBOARDS);
    if (!boards || !boards->Initialize()) return nullptr;
    // Three clients per category; the global and around-user clients ask for the board's size.
    if (!Frames([&] {
          boards->Update();  // as the engine does each frame, after the module's update
          return Count("GetLeaderboardEntryCount") >= 4;
        })) {
      for (const std::string& line : fake_engine::LogLines()) printf("log: %s\n", line.c_str());
      printf("%s", Calls().c_str());
      return nullptr;
    }
    return boards;
  }
  void ExpectEventMemoryToLiveUntilRead();
  std::string Entries() const {
    std::string state = "board Highscores 2\n";
    for (int i = 1; i <= 12; ++i) {
      uint64_t user = i == 3 ? kUser : i == 5 ? kFriend : 0x0110000100001000ull + i;
      if (i != 3 && i != 5) state += "friend " + std::to_string(user) + " Player" + std::to_string(i) + "\n";
      state += "entry Highscores " + std::to_string(user) + " " + std::to_string(1000 - i) + " " +
               std::to_string(i) + ",2,3\n";
    }
    return state;
  }
};

TEST_F(PellumBoardsTest, CategoriesAreFoundWithTheirSortAndDisplay) {
  ASSERT_NE(Boards(""), nullptr);
  EXPECT_EQ(Count("FindOrCreateLeaderboard Highscores 2 1"), 1);
  EXPECT_EQ(Count("FindOrCreateLeaderboard Fastest 1 3"), 1);
  // One call result per board for its three clients: a result that Steam delivered between three
  // registrations would reach only the clients registered before it.
  EXPECT_EQ(Count("SteamAPI_RegisterCallResult 1104"), 2);
}

TEST_F(PellumBoardsTest, DownloadsRangesAroundTheUserAndFriends) {
  LeaderboardsImplementation* boards = Boards(Entries());
  ASSERT_NE(boards, nullptr);
  struct Case {
    int first, count, filter;  // filter -1: around the user
    const char* steam_call;
    int event_filter, event_first, entries, total;
  } cases[] = {
      {1, 10, 0, "DownloadLeaderboardEntries 1 0 1 10", 0, 1, 10, 12},
      {11, 10, 0, "DownloadLeaderboardEntries 1 0 11 20", 0, 11, 2, 12},
      {0, 10, -1, "DownloadLeaderboardEntries 1 1 -5 4", 0, 1, 7, 12},  // the user is third
      {1, 10, 1, "DownloadLeaderboardEntries 1 2 1 10", 1, 1, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steam_call);
    size_t before = EventsOf(19).size();
    ASSERT_TRUE(c.filter < 0 ? boards->RequestScoresAroundUserRank(0, c.count, "Highscores")
                             : boards->RequestScores(c.first, c.count, c.filter, "Highscores"));
    ASSERT_TRUE(Frames([&] { return EventsOf(19).size() > before; }));
    CapturedEvent event = EventsOf(19).back();
    EXPECT_EQ(Count(c.steam_call), 1);
    EXPECT_EQ(event.word[0], 1);
    EXPECT_EQ(event.text[2], "Highscores");
    EXPECT_EQ(event.word[3], c.total);
    EXPECT_EQ(event.word[4], c.event_filter);
    EXPECT_EQ(event.word[5], c.event_first);
    ASSERT_EQ(event.word[6], c.entries);
    ASSERT_EQ(static_cast<int>(event.scores.size()), c.entries);
  }
  // The entries' data: the first global entry is Player1's.
  CapturedEvent first = EventsOf(19)[0];
  EXPECT_STREQ(first.scores[0].display_name, "Player1");
  EXPECT_EQ(first.scores[0].score, 999);
  EXPECT_EQ(first.scores[0].rank, 1);
  EXPECT_EQ(first.scores[0].data_length, 188);
  int32_t data[3];
  memcpy(data, first.scores[0].data, sizeof data);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[2], 3);
  EXPECT_STREQ(first.scores[2].player_id, kUserAccount);
  EXPECT_STREQ(first.scores[2].display_name, "Ada");
}

// The engine initialises the implementations before it has added its search paths: the
// category file is read only once frames run.
TEST_F(PellumBoardsTest, CategoriesAreReadOnceFramesRun) {
  ASSERT_TRUE(Start());
  auto* boards = Implementation<LeaderboardsImplementation>(FEATURE_LEADERBOARDS);
  ASSERT_TRUE(boards->Initialize());
  auto reader_started = [] {
    for (const std::string& name : fake_engine::ThreadNames())
      if (name == "Steam_Leaderboards_Initialize") return true;
    return false;
  };
  Frame();
  EXPECT_FALSE(reader_started());
  boards->Update();
  EXPECT_TRUE(reader_started());
}

// A result thread that the system deschedules just as it posts (here: held at the engine's door
// while frames go on) must not find the event's texts and scores freed when the program reads them.
TEST_F(PellumBoardsTest, EventMemoryLivesUntilTheProgramHasReadIt) {
  ExpectEventMemoryToLiveUntilRead();
}

// An engine without the host record (or a module library from before it): the module posts through
// the service table and frees the memory itself two frames after the post, so the held result
// thread still finds it alive. The words carry 32-bit addresses: the Windows build only.
#ifdef _WIN32
TEST_F(PellumBoardsTest, WithoutTheHostEventMemoryLivesUntilTheProgramHasReadIt) {
  steam_.set_host(nullptr);
  ExpectEventMemoryToLiveUntilRead();
}
#endif

void PellumBoardsTest::ExpectEventMemoryToLiveUntilRead() {
  LeaderboardsImplementation* boards = Boards(Entries());
  ASSERT_NE(boards, nullptr);
  fake_engine::HoldNextPost();
  ASSERT_TRUE(boards->RequestScores(1, 3, 0, "Highscores"));
  ASSERT_TRUE(Frames([] { return fake_engine::PostHeld(); }));
  for (int i = 0; i < 4; ++i) Frame();  // the frames that go on meanwhile
  fake_engine::ReleasePost();
  ASSERT_TRUE(Frames([&] { return !EventsOf(19).empty(); }));
  CapturedEvent event = EventsOf(19)[0];
  EXPECT_EQ(event.text[2], "Highscores");
  ASSERT_EQ(event.scores.size(), 3u);
  EXPECT_EQ(event.scores[0].score, 999);
  EXPECT_EQ(event.scores[2].rank, 3);
}

// Events posted while the engine starts the modules never reach the program: the purchases'
// "ready" comes with the first frame.
TEST_F(PellumTest, PurchasesReadyReachesTheProgram) {
  ASSERT_TRUE(Start());
  auto* purchases = Implementation<InAppPurchaseImplementation>(FEATURE_IN_APP_PURCHASES);
  ASSERT_TRUE(purchases->Initialize());  // the engine's start-up, before frames
  Frame();
  auto ready = EventsOf(32);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].word[0], 1);
  EXPECT_EQ(ready[0].word[1], 0);
  Frame();
  EXPECT_EQ(EventsOf(32).size(), 1u);  // once
  EXPECT_EQ(fake_engine::DroppedEvents(), 0);
}

TEST_F(PellumBoardsTest, UnknownCategoryIsRefused) {
  LeaderboardsImplementation* boards = Boards("");
  ASSERT_NE(boards, nullptr);
  EXPECT_FALSE(boards->RequestScores(1, 10, 0, "Nowhere"));
  EXPECT_TRUE(Logged("RequestScore - client for category Nowhere not found."));
}

TEST_F(PellumBoardsTest, DownloadFailureReachesTheGame) {
  LeaderboardsImplementation* boards = Boards("fail io DownloadLeaderboardEntries\n");
  ASSERT_NE(boards, nullptr);
  ASSERT_TRUE(boards->RequestScores(1, 10, 0, "Highscores"));
  ASSERT_TRUE(Frames([&] { return !EventsOf(19).empty(); }));
  CapturedEvent event = EventsOf(19).back();
  EXPECT_EQ(event.word[0], 0);
  EXPECT_EQ(event.text[2], "Highscores");
  EXPECT_TRUE(event.has_text[1]);
}

TEST_F(PellumBoardsTest, UploadWithAnIOFailureIsRetried) {
  LeaderboardsImplementation* boards = Boards("fail io UploadLeaderboardScore\n");
  ASSERT_NE(boards, nullptr);
  LeaderboardScore entry = {};
  entry.score = 4242;
  boards->SubmitScore(0, entry, "Highscores");
  ASSERT_TRUE(Frames([&] { return steam_.best_score("Highscores", kUser) == 4242; }));
  EXPECT_EQ(Count("UploadLeaderboardScore 1 1 4242 47"), 2);
  EXPECT_STREQ(boards->GetPlayerId(0), kUserAccount);
  EXPECT_EQ(boards->GetLoginState(0), 2);
}

// Work still pending at the end: a name that never arrives and a retried upload. The threads
// end with the engine and nothing calls Steam after its shutdown (checked by Stop).
TEST_F(PellumBoardsTest, ShutdownWithWorkPending) {
  LeaderboardsImplementation* boards = Boards(Entries() + "persona never\nfail io UploadLeaderboardScore 10\n");
  ASSERT_NE(boards, nullptr);
  LeaderboardScore entry = {};
  entry.score = 1;
  boards->SubmitScore(0, entry, "Highscores");
  ASSERT_TRUE(boards->RequestScores(1, 5, 0, "Highscores"));
  ASSERT_TRUE(Frames([&] { return Count("RequestUserInformation") >= 6 && Count("UploadLeaderboardScore") >= 1; }));
  Stop();
  EXPECT_TRUE(EventsOf(19).empty());
}

// A result thread stuck inside a Steam call holds the gate: the shutdown gives up waiting for it
// after a while, says so, and leaves Steam as it is instead of hanging the quit.
TEST_F(PellumBoardsTest, ShutdownWithAThreadStuckInASteamCall) {
  // The first name request comes from the download's result on the main thread, the second from
  // the result thread: that one does not return.
  LeaderboardsImplementation* boards = Boards(Entries() + "hang RequestUserInformation 1\n");
  ASSERT_NE(boards, nullptr);
  ASSERT_TRUE(boards->RequestScores(1, 1, 0, "Highscores"));
  ASSERT_TRUE(Frames([&] { return steam_.hanging() == 1; }));
  fake_engine::Quit();
  std::atomic<bool> returned{false};
  std::thread shutdown([&] {
    steam_.module->Shutdown();
    returned = true;
  });
  // A guard against a hang, not a measure: the shutdown's own waits are about 5 s.
  for (int i = 0; i < 1200 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  bool shut_down = returned;
  steam_.release_hang();
  shutdown.join();
  started_ = false;  // the module is shut down
  EXPECT_TRUE(shut_down);
  EXPECT_TRUE(Logged("Steam: a module thread is still inside a Steam call; Steam is not shut down under it."));
  EXPECT_EQ(Count("SteamAPI_Shutdown"), 0);
  EXPECT_TRUE(fake_engine::JoinThreads(15000));
  EXPECT_EQ(steam_.calls_after_shutdown(), 0);
}

// A worker the module cannot get back in time: the shutdown leaves the objects it may still use
// in place, and the worker, once it runs on, finds them whole.
TEST_F(PellumBoardsTest, ShutdownKeepsWhatAThreadStillRunningMayUse) {
  ASSERT_NE(Boards(""), nullptr);
  fake_engine::HoldThreads();
  // Both queue workers come to their queue's lock (a guard against a hang, not a measure).
  for (int i = 0; i < 2000 && fake_engine::HeldThreads() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(fake_engine::HeldThreads(), 2);
  started_ = false;
  fake_engine::Quit();
  steam_.module->Shutdown();
  bool kept = false;  // the count may include the statistics updater, still in its sleep
  for (const std::string& line : fake_engine::LogLines())
    kept |= line.find("module threads still running at shutdown; their objects are not freed.") != std::string::npos;
  EXPECT_TRUE(kept);
  fake_engine::ReleaseThreads();
  EXPECT_TRUE(fake_engine::JoinThreads(15000));
  EXPECT_EQ(fake_engine::DestroyedMutexLocks(), 0);
  EXPECT_EQ(steam_.calls_after_shutdown(), 0);
}

TEST_F(PellumTest, CloudWriteReadRemove) {
  ASSERT_TRUE(Start("file short.txt abcdef\nfail short_read short.txt\n"));
  auto* cloud = Implementation<CloudImplementation>(FEATURE_CLOUD);
  ASSERT_NE(cloud, nullptr);
  ASSERT_TRUE(cloud->Initialize());
  EXPECT_EQ(Count("SetCloudEnabledForApp 1"), 1);
  ASSERT_TRUE(cloud->Write("save.dat", "hello", 5));
  ByteBuffer* read = cloud->Read("save.dat");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read->data), read->size), "hello");
  fake_engine::Services()->OV_FreeBuffer(read);
  EXPECT_EQ(cloud->Read("short.txt"), nullptr);  // fewer bytes came back
  EXPECT_TRUE(cloud->Remove("save.dat"));
  EXPECT_EQ(cloud->Read("save.dat"), nullptr);
  EXPECT_FALSE(cloud->Remove("save.dat"));
}

TEST_F(PellumTest, DlcOwnershipAndPurchaseEvents) {
  ASSERT_TRUE(Start("dlc 1001 1 1 Sword\ndlc 1002 0 1 Shield\nbuys 1002\n"));
  auto* purchases = Implementation<InAppPurchaseImplementation>(FEATURE_IN_APP_PURCHASES);
  ASSERT_NE(purchases, nullptr);
  ASSERT_TRUE(purchases->Initialize());
  Frame();
  EXPECT_EQ(EventsOf(32).size(), 1u);
  purchases->RequestItemData("sword,shield,hat");
  auto data = EventsOf(33);
  ASSERT_EQ(data.size(), 2u);  // the hat has no steam_id
  EXPECT_EQ(data[0].text[1], "sword");
  EXPECT_EQ(data[0].word[2], 1);
  EXPECT_EQ(data[1].text[1], "shield");
  EXPECT_EQ(data[1].word[2], 0);
  // The shield is bought in the overlay: the next ownership poll reports it by its item.
  purchases->PurchaseItem("shield");
  EXPECT_EQ(Count("ActivateGameOverlayToStore 1002 2"), 1);
  Frame();
  fake_engine::AdvanceClock(2500);
  Frame();
  auto results = EventsOf(34);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].text[1], "shield");
  EXPECT_EQ(results[0].text[5], "shield");
  EXPECT_EQ(results[0].word[2], 1);
  purchases->RestorePurchases();
  EXPECT_EQ(EventsOf(33).size(), 4u);
  EXPECT_EQ(EventsOf(33)[2].text[1], "1001");
}

TEST_F(PellumTest, PurchaseAbortedInTheOverlay) {
  ASSERT_TRUE(Start("dlc 1002 0 1 Shield\n"));
  auto* purchases = Implementation<InAppPurchaseImplementation>(FEATURE_IN_APP_PURCHASES);
  ASSERT_TRUE(purchases->Initialize());
  purchases->PurchaseItem("shield");
  Frame();
  auto results = EventsOf(34);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].word[2], 0);
  EXPECT_EQ(results[0].text[1], "shield");
}

UGCItem NewItem(const char* tags) {
  UGCItem item = {};
  item.title = const_cast<char*>("My Level");
  item.description = const_cast<char*>("A level");
  item.tags = const_cast<char*>(tags);
  item.content_folder = const_cast<char*>("res://mods/x");
  item.visibility = 1;
  item.subscribe_after_submit = 1;
  return item;
}

TEST_F(PellumTest, WorkshopCreateUpdateSubmitWithATimeoutRetried) {
  ASSERT_TRUE(Start("fail result CreateItem 16\n"));
  auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
  ASSERT_NE(ugc, nullptr);
  ASSERT_TRUE(ugc->Initialize());
  UGCItem source = NewItem("maps,hard,co-op");
  UGCItem* item = ugc->CreateOrUpdate(&source);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->progress, 1);
  // The timeout is a failure the program hears of; the creation starts again and succeeds.
  ASSERT_TRUE(Frames([&] { return EventsOf(42).size() >= 2; }));
  EXPECT_EQ(EventsOf(42).size(), 2u);
  EXPECT_EQ(EventsOf(42)[0].word[0], 1);
  EXPECT_EQ(EventsOf(42)[1].word[0], 0);
  EXPECT_EQ(Count("SteamAPI_ISteamUGC_CreateItem 480 0"), 2);
  const char* sequence[] = {"StartItemUpdate 480 9001", "SetItemTitle My Level", "SetItemDescription A level",
                            "SetItemVisibility 1", "SetItemTags 3 maps|hard|co-op",
                            "SetItemContent C:/game/mods/x", "SetItemPreview C:/game/mods/x/preview.jpg",
                            "SubmitItemUpdate First version.", "SubscribeItem 9001"};
  std::string log = Calls();
  size_t at = 0;
  for (const char* call : sequence) {
    size_t found = log.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << "\n" << log;
    at = found;
  }
  EXPECT_STREQ(item->published_id, "9001");
  EXPECT_EQ(item->progress, 100);
}

TEST_F(PellumTest, WorkshopTimeoutsAreRetriedABoundedNumberOfTimes) {
  ASSERT_TRUE(Start("fail result CreateItem 16 10\n"));
  auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
  ASSERT_TRUE(ugc->Initialize());
  UGCItem source = NewItem(nullptr);
  ASSERT_NE(ugc->CreateOrUpdate(&source), nullptr);
  ASSERT_TRUE(Frames([&] { return Count("SteamAPI_ISteamUGC_CreateItem") >= 3 && EventsOf(42).size() >= 3; }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Count("SteamAPI_ISteamUGC_CreateItem"), 3);
  auto failures = EventsOf(42);
  ASSERT_EQ(failures.size(), 3u);  // one for each timeout
  for (const CapturedEvent& failure : failures) EXPECT_EQ(failure.word[0], 1);
  EXPECT_TRUE(Logged("Creating Steam UGC item 'My Level' timed out 3 times; not trying again."));
  EXPECT_EQ(Count("SetItemTags"), 0);
}

// An update of a published item on its way up: its progress follows the upload until the result
// arrives.
TEST_F(PellumTest, WorkshopUploadProgress) {
  ASSERT_TRUE(Start("upload 3 3000000000 6000000000\n"));  // k_EItemUpdateStatusUploadingContent
  auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
  ASSERT_TRUE(ugc->Initialize());
  UGCItem source = NewItem("maps");
  source.published_id = const_cast<char*>("777");
  UGCItem* item = ugc->CreateOrUpdate(&source);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Count("SubmitItemUpdate Updated."), 1);
  EXPECT_EQ(item->progress, 3);
  ugc->Update();  // the engine's per-frame update of the implementation
  EXPECT_TRUE(Logged("Uploading 3000000000/6000000000"));
  EXPECT_EQ(item->progress, 52);
  ASSERT_TRUE(Frames([&] { return !EventsOf(42).empty(); }));
  EXPECT_EQ(EventsOf(42)[0].word[0], 0);
  EXPECT_EQ(item->progress, 100);
  int asked = Count("GetItemUpdateProgress");
  ugc->Update();
  EXPECT_EQ(Count("GetItemUpdateProgress"), asked);  // the update is over
  EXPECT_EQ(item->progress, 100);
}

TEST_F(PellumTest, OpenWorkshopShowsTheAppsWorkshopInTheOverlay) {
  ASSERT_TRUE(Start());
  auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
  ASSERT_TRUE(ugc->Initialize());
  ugc->OpenWorkshop();
  EXPECT_EQ(Count("ActivateGameOverlayToWebPage "
                  "https://steamcommunity.com/workshop/browse/?appid=480&browsesort=trend&section=readytouseitems"),
            1);
}

// Buying opens the store in the overlay; without the overlay the Steam client's purchase link, and
// without the utils or friends interface the store's web page.
TEST_F(PellumTest, PurchaseOpensTheStoreOrALink) {
  struct Case {
    const char* state;
    const char* call;  // a Steam call or "OpenURL|address"
  } cases[] = {
      {"", "ActivateGameOverlayToStore 1002 2"},
      {"overlay 0\n", "OpenURL|steam://purchase/1002"},
      {"fail interface SteamFriends015\n", "OpenURL|https://store.steampowered.com/app/1002/"},
      {"fail interface SteamUtils009\n", "OpenURL|https://store.steampowered.com/app/1002/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(Start(c.state));
    auto* purchases = Implementation<InAppPurchaseImplementation>(FEATURE_IN_APP_PURCHASES);
    ASSERT_TRUE(purchases->Initialize());
    purchases->PurchaseItem("shield");
    purchases->PurchaseItem("hat");  // no steam_id: nothing at all
    std::string calls = Calls();
    int opened = 0;
    for (const std::string& call : fake_engine::ExtensionCalls()) {
      calls += call + "\n";
      opened += call.rfind("OpenURL|", 0) == 0;
    }
    EXPECT_NE(calls.find(c.call), std::string::npos) << calls;
    EXPECT_EQ(opened, strncmp(c.call, "OpenURL|", 8) == 0 ? 1 : 0);
    EXPECT_EQ(Count("ActivateGameOverlayToStore"), c.state[0] ? 0 : 1);
    Stop();
    fake_engine::Reset();
    fake_engine::SetProductValue("steam_app_id", "480");
    fake_engine::AddFile("in-app-purchases/in-app-purchases.xml", kItems);
  }
}

TEST_F(PellumTest, SubscriptionsRefreshKeepsHeldRecords) {
  ASSERT_TRUE(Start("item 501 1 4 C:\\steam\\workshop\\501 Castle\nitem 502 9 0 - Gone\n"));
  auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
  ASSERT_TRUE(ugc->Initialize());
  ugc->RefreshSubscriptions();
  EXPECT_FALSE(ugc->IsSubscriptionListReady());
  EXPECT_EQ(ugc->GetSubscribedItemCount(), 0);
  ASSERT_TRUE(Frames([&] { return ugc->IsSubscriptionListReady(); }));
  ASSERT_EQ(ugc->GetSubscribedItemCount(), 1);
  UGCItem* held = ugc->GetSubscribedItem(0);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held->published_id, "501");
  EXPECT_STREQ(held->install_path, "ugc://501");
  EXPECT_EQ(Count("UnsubscribeItem 502"), 1);
  bool base_path = false;
  for (const std::string& call : fake_engine::ExtensionCalls()) base_path |= call == "SetUGCBasePath|C:/steam/workshop";
  EXPECT_TRUE(base_path);
  const char* held_title = held->title;
  for (int refresh = 0; refresh < 3; ++refresh) {
    ugc->RefreshSubscriptions();
    ASSERT_TRUE(Frames([&] { return ugc->IsSubscriptionListReady(); }));
    // The same item keeps its record (a refresh does not add one per item), whole and unchanged.
    ASSERT_EQ(ugc->GetSubscribedItemCount(), 1);
    EXPECT_EQ(ugc->GetSubscribedItem(0), held);
    EXPECT_STREQ(held->title, "Castle");
    EXPECT_EQ(held->title, held_title);
  }
  // Only an item of the subscribed list is subscribed to.
  ugc->Subscribe("777");
  EXPECT_EQ(Count("SubscribeItem 777"), 0);
  ugc->Subscribe("501");
  EXPECT_EQ(Count("SubscribeItem 501"), 1);
  EXPECT_EQ(ugc->GetSubscribedItem(5), nullptr);
}

// Without an app id (or without the UGC interface) the workshop answers as if there were no
// implementation: not available, and a subscription list that is ready and empty.
TEST_F(PellumTest, WorkshopWithoutAnAppIdAnswersAsNone) {
  struct Case {
    const char* state;
    bool app_id;
  } cases[] = {{"", false}, {"fail interface STEAMUGC_INTERFACE_VERSION010\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (!c.app_id) fake_engine::SetProductValue("steam_app_id", "");
    ASSERT_TRUE(Start(c.state));
    auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
    ASSERT_NE(ugc, nullptr);
    EXPECT_FALSE(ugc->Initialize());
    EXPECT_FALSE(ugc->IsAvailable());
    ugc->RefreshSubscriptions();
    Frame();
    EXPECT_TRUE(ugc->IsSubscriptionListReady());
    EXPECT_EQ(ugc->GetSubscribedItemCount(), 0);
    EXPECT_EQ(ugc->GetSubscribedItem(0), nullptr);
    Stop();
    fake_engine::Reset();
    fake_engine::SetProductValue("steam_app_id", "480");
  }
}

// An installed item with an update on its way (state 4 | 16): its progress follows the download,
// and a download whose size is not known yet (total 0) counts as just started.
TEST_F(PellumTest, DownloadProgressOfASubscribedItem) {
  struct Case {
    const char* download;  // bytes done, total
    int progress;
    const char* logged;
  } cases[] = {
      {"0 0", 5, "Downloading 0/0"},
      {"0 100", 5, "Downloading 0/100"},
      {"3000000000 6000000000", 52, "Downloading 3000000000/6000000000"},
      {"100 100", 100, "Downloading 100/100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.download);
    ASSERT_TRUE(Start(std::string("item 501 1 20 C:\\w\\501 Castle\ndownload 501 ") + c.download + "\n"));
    auto* ugc = Implementation<UGCImplementation>(FEATURE_UGC);
    ASSERT_TRUE(ugc->Initialize());
    ugc->RefreshSubscriptions();
    ASSERT_TRUE(Frames([&] { return ugc->IsSubscriptionListReady(); }));
    ASSERT_EQ(ugc->GetSubscribedItemCount(), 1);
    ugc->Update();
    EXPECT_EQ(ugc->GetSubscribedItem(0)->progress, c.progress);
    EXPECT_TRUE(Logged(c.logged));
    Stop();
    fake_engine::Reset();
    fake_engine::SetProductValue("steam_app_id", "480");
  }
}

}  // namespace
