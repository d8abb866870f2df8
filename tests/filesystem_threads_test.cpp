// The file system shared between threads: worker threads open files while the main thread loads
// pak archives and changes the search paths and manifests. Meant for the ThreadSanitizer build,
// which reports any unguarded access; the other builds check that every read still finds its file.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "tests/support/file_system_fixture.h"

namespace {

constexpr int kWorkers = 3;

class FileSystemThreads : public FileSystemFixture {
 protected:
  // Runs work(worker index) on kWorkers threads while the main thread runs main_work().
  template <typename Work, typename MainWork>
  void Race(Work work, MainWork main_work) {
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back(work, i);
    main_work();
    for (std::thread& worker : workers) worker.join();
  }
};

TEST_F(FileSystemThreads, PakArchivesLoadWhileOtherThreadsOpen) {
  constexpr int kArchives = 24;
  for (int i = 0; i < kArchives; ++i) MakePak("pak" + std::to_string(i), {{"a.txt", std::to_string(i)}});
  // Every thread opens an entry of every archive, each in its own order, so the first open of an
  // archive (which loads its directory) happens on any of them.
  auto open_all = [](int offset, int* mismatches) {
    for (int step = 0; step < kArchives; ++step) {
      int i = (step * 7 + offset * 5) % kArchives;
      if (Read("res://pak" + std::to_string(i) + "/a.txt") != std::to_string(i)) ++*mismatches;
    }
  };
  int mismatches[kWorkers + 1] = {};
  Race([&](int worker) { open_all(worker + 1, &mismatches[worker]); }, [&] { open_all(0, &mismatches[kWorkers]); });
  for (int count : mismatches) EXPECT_EQ(count, 0);
  EXPECT_EQ(Logged("Opening new pak 'res://pak0.pak'."), 1);
}

TEST_F(FileSystemThreads, SearchPathsAndManifestsChangeWhileOtherThreadsRead) {
  constexpr int kPacks = 16;
  Write("res://base/a.txt", "base");
  for (int i = 0; i < kPacks; ++i) {
    std::string pack = "pack" + std::to_string(i);
    Write("res://" + pack + "/a.txt", pack);
    Write("res://manifest-" + pack + ".xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"files\"><node id=\"a.png\"/></array></root>\n");
  }
  OV_AddSearchPath("res://base", 0);
  // What a bitmap load asks of the file system: the manifests and the search paths.
  int misses[kWorkers] = {};
  auto read = [&](int worker) {
    for (int step = 0; step < 200; ++step) {
      OVFS_FindInManifests("a");
      if (Read("a.txt") == "(none)") ++misses[worker];
    }
  };
  auto change = [] {
    for (int i = 0; i < kPacks; ++i) OV_AddSearchPath(("res://pack" + std::to_string(i)).c_str(), 1);
    for (int i = 0; i < kPacks; ++i) OV_RemoveSearchPath(("res://pack" + std::to_string(i)).c_str());
  };
  Race(read, change);
  for (int count : misses) EXPECT_EQ(count, 0);
  EXPECT_EQ(OV_GetSearchPathCount(), 1);
  EXPECT_EQ(OVFS_Manifests().size(), static_cast<size_t>(kPacks));
  for (int i = 0; i < kPacks; ++i) OVD_UnloadDataBase(("res://manifest-pack" + std::to_string(i) + ".xml").c_str());
}

}  // namespace
