// The operating-system services, in both builds.
#include "os/ov_os.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(OsThreads, RunsFunctionWithArgumentAndWaitReportsCompletion) {
  std::atomic<int> value{0};
  // The lambda captures nothing, so it converts to a plain function pointer. The atomic's address
  // travels as the void* argument, and the thread stores 42 through it.
  void* thread = OVOS_StartThread([](void* p) { static_cast<std::atomic<int>*>(p)->store(42); }, &value);
  ASSERT_NE(thread, nullptr);
  // A true result means the thread finished within 5000 ms, so its store is already done when
  // value is read below.
  EXPECT_TRUE(OVOS_WaitThread(thread, 5000));
  EXPECT_EQ(value.load(), 42);
  OVOS_CloseThread(thread);
}

TEST(OsThreads, WaitTimesOutWhileThreadRuns) {
  std::atomic<bool> release{false};
  void* thread = OVOS_StartThread(
      [](void* p) {
        while (!static_cast<std::atomic<bool>*>(p)->load()) OVOS_Sleep(1);
      },
      &release);
  ASSERT_NE(thread, nullptr);
  // The worker spins until release is set, so a 30 ms wait must report false. Setting release
  // afterwards lets the second wait see the thread finish.
  EXPECT_FALSE(OVOS_WaitThread(thread, 30));
  release = true;
  EXPECT_TRUE(OVOS_WaitThread(thread, 5000));
  OVOS_CloseThread(thread);
}

TEST(OsThreads, ThreadIdsDiffer) {
  // It is static so the captureless lambda can write it without an argument. The wait below
  // finishes the write before it is read.
  static unsigned other;
  void* thread = OVOS_StartThread([](void*) { other = OVOS_CurrentThreadId(); }, nullptr);
  ASSERT_TRUE(OVOS_WaitThread(thread, 5000));
  OVOS_CloseThread(thread);
  // Checking for zero keeps an id that was never set from passing as a different one.
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, OVOS_CurrentThreadId());
}

struct Counter {
  OVOS_CriticalSection* section;
  int value;
};

TEST(OsCriticalSection, IsRecursiveAndExcludesOtherThreads) {
  // Counter carries the section and the value together because a thread function receives only one
  // pointer.
  Counter counter{OVOS_CreateCriticalSection(), 0};
  OVOS_EnterCriticalSection(counter.section);
  // Try-enter succeeding while this thread already holds the section shows it is recursive. The
  // leave that follows undoes only this second entry, so the section stays held for the probe.
  EXPECT_TRUE(OVOS_TryEnterCriticalSection(counter.section));  // same thread enters again
  OVOS_LeaveCriticalSection(counter.section);

  // It is static because a captureless lambda cannot reach locals. The value -1 marks "not yet
  // written", apart from the 0 or 1 the probe stores.
  static std::atomic<int> other_got_it;
  other_got_it = -1;
  void* probe = OVOS_StartThread(
      [](void* p) {
        OVOS_CriticalSection* section = static_cast<OVOS_CriticalSection*>(p);
        bool entered = OVOS_TryEnterCriticalSection(section);
        if (entered) OVOS_LeaveCriticalSection(section);
        other_got_it = entered;
      },
      counter.section);
  ASSERT_TRUE(OVOS_WaitThread(probe, 5000));
  OVOS_CloseThread(probe);
  // Zero means the probe's try-enter failed while this thread held the section.
  EXPECT_EQ(other_got_it.load(), 0);
  // This releases the entry that was still held. It must come after the probe has run, or the
  // probe could take the section.
  OVOS_LeaveCriticalSection(counter.section);

  // Four threads incrementing under the section lose no update.
  void* threads[4];
  for (void*& t : threads) {
    t = OVOS_StartThread(
        [](void* p) {
          Counter* c = static_cast<Counter*>(p);
          for (int i = 0; i < 20000; ++i) {
            OVOS_EnterCriticalSection(c->section);
            // The read and the write are separate steps, so interleaved threads without exclusion
            // would overwrite each other's increments. Four threads times 20000 makes the expected
            // 80000.
            int v = c->value;
            c->value = v + 1;
            OVOS_LeaveCriticalSection(c->section);
          }
        },
        &counter);
    ASSERT_NE(t, nullptr);
  }
  for (void* t : threads) {
    EXPECT_TRUE(OVOS_WaitThread(t, 30000));
    OVOS_CloseThread(t);
  }
  EXPECT_EQ(counter.value, 80000);
  OVOS_DestroyCriticalSection(counter.section);
}

TEST(OsNamedMutex, SecondHolderOfTheNameIsTold) {
  bool exists = true;
  // exists starts true, so the false checked below can only come from the call.
  OVOS_NamedMutex* first = OVOS_CreateNamedMutex("orvel-os-test-instance", &exists);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(exists);
  OVOS_NamedMutex* second = OVOS_CreateNamedMutex("orvel-os-test-instance", &exists);
  EXPECT_TRUE(exists);
  OVOS_CloseNamedMutex(second);
  OVOS_CloseNamedMutex(first);
  // Once both handles are closed the name is free again, so a fresh create reports no earlier
  // holder.
  OVOS_NamedMutex* again = OVOS_CreateNamedMutex("orvel-os-test-instance", &exists);
  EXPECT_FALSE(exists);
  OVOS_CloseNamedMutex(again);
}

#ifdef _WIN32
// The instance mutex only marks the name: another thread can take it at once.
TEST(OsNamedMutex, IsCreatedWithoutOwnership) {
  // Passing nullptr for the exists flag checks that the out-parameter may be left out.
  OVOS_NamedMutex* mine = OVOS_CreateNamedMutex("orvel-os-test-unowned", nullptr);
  ASSERT_NE(mine, nullptr);
  DWORD waited = WAIT_FAILED;
  std::thread other([&waited] {
    HANDLE same = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "orvel-os-test-unowned");
    if (!same) return;
    // A zero timeout returns at once. WAIT_OBJECT_0 means this other thread gained ownership,
    // which it could not do if the creating thread owned the mutex.
    waited = WaitForSingleObject(same, 0);
    if (waited == WAIT_OBJECT_0) ReleaseMutex(same);
    CloseHandle(same);
  });
  other.join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
  OVOS_CloseNamedMutex(mine);
}
#endif

TEST(OsClock, SleepAdvancesTheClock) {
  OVOS_BeginTimerPeriod();
  unsigned start = OVOS_Milliseconds();
  OVOS_Sleep(30);
  // Unsigned subtraction still gives the right difference if the millisecond counter wraps between
  // the two reads.
  unsigned elapsed = OVOS_Milliseconds() - start;
  OVOS_EndTimerPeriod();
  EXPECT_GE(elapsed, 25u);  // the multimedia clock may round a millisecond or two
  EXPECT_LT(elapsed, 5000u);
}

TEST(OsLibraries, LoadsLibraryAndFindsSymbol) {
  void* library = OVOS_LoadLibrary(TEST_LIBRARY);
  ASSERT_NE(library, nullptr) << OVOS_LibraryError();
  auto answer = reinterpret_cast<int (*)(int)>(OVOS_GetSymbol(library, "TestLibraryAnswer"));
  ASSERT_NE(answer, nullptr);
  // The test library's function must map 20 to 41.
  EXPECT_EQ(answer(20), 41);
  EXPECT_EQ(OVOS_GetSymbol(library, "NoSuchSymbol"), nullptr);
  // After a failed lookup, the error text must name the missing symbol.
  EXPECT_NE(std::string(OVOS_LibraryError()).find("NoSuchSymbol"), std::string::npos);
  OVOS_FreeLibrary(library);
}

TEST(OsLibraries, MissingLibraryFailsWithError) {
  EXPECT_EQ(OVOS_LoadLibrary("no-such-library-anywhere.dll"), nullptr);
  EXPECT_STRNE(OVOS_LibraryError(), "");
}

TEST(OsFolders, UserFoldersAreAbsoluteWithoutTrailingSeparator) {
  for (OVOS_Folder folder : {OVOS_FOLDER_APP_DATA, OVOS_FOLDER_DOCUMENTS}) {
    char path[1024];
    ASSERT_TRUE(OVOS_GetUserFolder(folder, path, sizeof path)) << folder;
    std::string p(path);
    ASSERT_FALSE(p.empty());
    // A path counts as absolute if it starts with a slash or has a drive letter followed by a
    // colon.
    EXPECT_TRUE(p[0] == '/' || (p.size() > 2 && p[1] == ':')) << p;
    EXPECT_NE(p.back(), '/');
    EXPECT_NE(p.back(), '\\');
    char tiny[2];
    // A two-byte buffer cannot hold any absolute path, so the call must report false.
    EXPECT_FALSE(OVOS_GetUserFolder(folder, tiny, sizeof tiny));
  }
}

// A folder watch signals a write in its folder and stays quiet while nothing changes; natively it
// also signals writes in subfolders, in folders made after it too. (Windows watches the whole tree
// as well, but Wine 8.0 signals nothing from subfolders, so the Windows build checks the top
// folder only.) Each wait is bounded by 5 s: a guard, not a measure.
TEST(OsFolders, AWatchSignalsChangesUnderTheFolder) {
  const char* temp = getenv("TMP") ? getenv("TMP") : getenv("TEMP") ? getenv("TEMP") : "/tmp";
  // The millisecond suffix keeps one run from meeting a folder left behind by another.
  std::string root = std::string(temp) + "/orvel-watch-" + std::to_string(OVOS_Milliseconds());
  ASSERT_TRUE(OVOS_CreateFolder(root.c_str()));
  ASSERT_TRUE(OVOS_CreateFolder((root + "/images").c_str()));
  auto write = [](const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs("edited", file);
    fclose(file);
  };
  void* watch = OVOS_WatchFolder(root.c_str());
  ASSERT_NE(watch, nullptr);
  // With nothing written yet, a 50 ms wait must stay quiet.
  EXPECT_FALSE(OVOS_WaitForFolderChanges(&watch, 1, 50));
  write(root + "/top.png");
  EXPECT_TRUE(OVOS_WaitForFolderChanges(&watch, 1, 5000));
#ifndef _WIN32
  write(root + "/images/a.png");
  EXPECT_TRUE(OVOS_WaitForFolderChanges(&watch, 1, 5000));
  // sounds is created after the watch started, to check that new folders are covered too.
  ASSERT_TRUE(OVOS_CreateFolder((root + "/sounds").c_str()));
  OVOS_Sleep(100);
  // The pause and this drain swallow the events caused by creating the folder, so the next true
  // can only come from the write.
  while (OVOS_WaitForFolderChanges(&watch, 1, 50)) {
  }  // the events so far, in whatever number the system sends them
  write(root + "/sounds/b.wav");
  EXPECT_TRUE(OVOS_WaitForFolderChanges(&watch, 1, 5000));
#endif
  OVOS_CloseFolderWatch(watch);
  // All three names are deleted, including the ones the Windows build never wrote.
  for (const char* file : {"/top.png", "/images/a.png", "/sounds/b.wav"}) OVOS_DeleteFile((root + file).c_str());
  OVOS_RemoveFolder((root + "/images").c_str());
  OVOS_RemoveFolder((root + "/sounds").c_str());
  OVOS_RemoveFolder(root.c_str());
}

TEST(OsPopups, HeadlessPopupAnswersWithFirstButton) {
  // Headless popups answer without showing anything. The mode is switched off at the end so later
  // tests start from the default.
  OVOS_SetHeadlessPopups(true);
  // The first button of OK/Cancel is OK, and the first of Yes/No is Yes; the third argument does
  // not change the answer.
  EXPECT_EQ(OVOS_MessageBox("Caption", "Text", 1, OVOS_BUTTONS_OK_CANCEL), OVOS_RESULT_OK);
  EXPECT_EQ(OVOS_MessageBox("Caption", "Question", 3, OVOS_BUTTONS_YES_NO), OVOS_RESULT_YES);
  OVOS_SetHeadlessPopups(false);
}

}  // namespace
