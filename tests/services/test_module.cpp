// A small extension module library for the tests: it counts its Update calls, pauses the
// program's time when asked, offers a leaderboards and a notification implementation that only
// record their calls, and logs its Initialize and Shutdown through the service table. Built with
// TEST_MODULE_VERSION=2 it reports an interface version the engine refuses.
//   CallExtensionFunction("TestModule", "Updates")          -> the number of Update calls
//   CallExtensionFunction("TestModule", "Pause")            -> "OK"; IsPausing answers true from then on
//   CallExtensionFunction("TestModule", "LastNotification") -> "title|text|data|seconds"
//   CallExtensionFunction("TestModule", "Linger")           -> "OK"; an engine thread runs the
//                                                             library's code for 300 ms more
#include <stdio.h>
#include <string.h>

#include "services/extension_module.h"

#ifndef TEST_MODULE_VERSION
#define TEST_MODULE_VERSION 1
#endif

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

namespace {

const EngineServices* ov;
char answer[600];

// Runs in the library for a while, as a module's worker that outlives the module's shutdown.
void OV_CALL Linger(void*) {
  for (int i = 0; i < 30; ++i) ov->OV_Sleep(10);
  ov->OV_Log("test module: lingering thread ends");
}

class RecordingLeaderboards final : public LeaderboardsImplementation {
 public:
  void SubmitScore(int, LeaderboardScore, const char*) override {}
  bool RequestScores(int, int, int, const char*) override { return false; }
  bool RequestScoresAroundUserRank(int, int, const char*) override { return false; }
  const char* GetPlayerId(int) override { return "TEST_MODULE_PLAYER"; }
};

class RecordingNotifications final : public NotificationImplementation {
 public:
  void RegisterForNotifications() override {}
  void RemoveAllLocalNotifications() override { snprintf(last, sizeof last, "removed"); }
  void SetLocalNotification(const char* title, const char* text, const char* data, int seconds) override {
    snprintf(last, sizeof last, "%s|%s|%s|%d", title, text, data, seconds);
  }
  char last[512] = "";
};

class TestModule final : public ExtensionModule {
 public:
  int GetInterfaceVersion() override { return TEST_MODULE_VERSION; }
  const char* GetName() override { return "Test Module"; }
  bool Initialize(const EngineServices* services) override {
    ov = services;
    ov->OV_Log("test module: initialize");
    return true;
  }
  void Shutdown() override { ov->OV_Log("test module: shutdown after %d updates", updates_); }
  bool IsPausing() override { return pausing_; }
  void Update(float) override { ++updates_; }
  const char* CallExtensionFunction(const char* name, const char* argument) override {
    if (!name || strcmp(name, "TestModule") != 0 || !argument) return nullptr;
    if (strcmp(argument, "Updates") == 0) snprintf(answer, sizeof answer, "%d", updates_);
    else if (strcmp(argument, "Pause") == 0) pausing_ = true, snprintf(answer, sizeof answer, "OK");
    else if (strcmp(argument, "Linger") == 0)
      snprintf(answer, sizeof answer, "%s", ov->OV_CreateThread("TestModuleLinger", Linger, nullptr, 0) ? "OK" : "no");
    else if (strcmp(argument, "LastNotification") == 0) snprintf(answer, sizeof answer, "%s", notifications_.last);
    else return nullptr;
    return answer;
  }
  BaseImplementation* GetImplementation(int feature) override {
    if (feature == FEATURE_LEADERBOARDS) return &leaderboards_;
    if (feature == FEATURE_NOTIFICATIONS) return &notifications_;
    return nullptr;
  }

 private:
  int updates_ = 0;
  bool pausing_ = false;
  RecordingLeaderboards leaderboards_;
  RecordingNotifications notifications_;
};

TestModule module;

}  // namespace

extern "C" EXPORT ExtensionModule* OV_CALL OV_GetExtensionModuleInterface(void) { return &module; }
