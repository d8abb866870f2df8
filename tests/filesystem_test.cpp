// The file API over real folders: names and modes, bookkeeping, search paths, listing, pak
// archives and the HTTP cache.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "core/service_table.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "filesystem/files.h"
#include "filesystem/pak_writer.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "render/bitmap.h"
#include "resources/bitmaps.h"
#include "tests/support/file_system_fixture.h"

namespace {

// Extends the shared fixture with a listing helper only; the tests also use the fixture's Write,
// Read, Logged and MakePak helpers and its root folder.
class FileSystem : public FileSystemFixture {
 protected:
  // The names are copied into strings before OV_FreeFileList releases the list, so the result
  // outlives it. The order is the list's own, which the archive cases later compare without
  // sorting.
  std::vector<std::string> Find(const char* directory, const char* patterns, bool recursive) {
    FileList* list = OV_FindFiles(directory, patterns, recursive);
    std::vector<std::string> names(list->names, list->names + list->count);
    OV_FreeFileList(list);
    return names;
  }
};

TEST(Names, ValidAndInvalid) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"res://a/../b", false}, {"/data/x", false},          {"res://a//b", false},   {"ui/button (big).png", true},
      {"user://save.dat", true}, {"nope://x", false},        {"c:/windows", false},   {"res://a\\b", false},
      {"res://t@2x.png", true},  {"res://ä.png", false},     {"http://host/x", true}, {"ui/x?.png", false},
  };
  // The name is streamed into the failure message so the failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(OVFS_IsValidName(c.name), c.valid) << c.name;
}

// Only the six plain read, write and append modes open a file. Combined or extended modes, an
// unknown letter and the empty mode are refused.
TEST_F(FileSystem, ModesAndRelativeNames) {
  struct Case {
    const char* mode;
    bool opens;
  } cases[] = {{"w", true}, {"wb", true}, {"a", true}, {"ab", true}, {"r", true}, {"rb", true},
               {"rw", false}, {"x", false}, {"", false}, {"r+", false}};
  // Every mode opens the same user file, and each handle is closed at once so the open-file count
  // does not grow across cases.
  for (const Case& c : cases) {
    FileHandle* file = OV_OpenFile("user://modes.txt", c.mode);
    EXPECT_EQ(file != nullptr, c.opens) << c.mode;
    if (file) OV_CloseFile(file);
  }
  EXPECT_EQ(Logged("ov->OpenFile: Illegal mode 'rw' while opening file 'user://modes.txt'"), 2);  // report and popup
  EXPECT_EQ(OV_OpenFile("res://bad//name", "rb"), nullptr);
  EXPECT_GE(Logged("ov->OpenFile: Illegal file name 'res://bad//name'."), 1);

  // Clearing the log makes the later count of "OpenFile" see only the relative opens below.
  CapturedLog().clear();
  OV_AddSearchPath("res://", 0);
  EXPECT_EQ(OV_OpenFile("new.txt", "w"), nullptr);  // a relative name never creates a file
  // A relative name that fails this way leaves no OpenFile message at all.
  EXPECT_EQ(Logged("OpenFile"), 0);
  Write("res://found.txt", "here");
  EXPECT_EQ(Read("found.txt"), "here");
}

TEST_F(FileSystem, PlainFilesReadWriteSeekAndAppend) {
  Write("user://data/numbers.bin", "0123456789");
  FileHandle* file = OV_OpenFile("user://data/numbers.bin", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->name, "user://data/numbers.bin");
  EXPECT_EQ(file->size, 10);
  // Origin 2 counts from the end: 10 - 3 = 7, so the next byte is '7' and the position afterwards
  // is 8.
  EXPECT_TRUE(OV_SeekFile(file, -3, 2));
  EXPECT_EQ(OV_ReadFileByte(file), '7');
  EXPECT_EQ(OV_TellFile(file), 8);
  char two[2];
  // Two one-byte elements take '8' and '9', which leaves the position at 10, the file's size.
  EXPECT_EQ(OV_ReadFileElements(two, 1, 2, file), 2);
  EXPECT_EQ(OV_ReadFileByte(file), 0);  // nothing left
  // An origin other than 0, 1 or 2 makes the seek fail.
  EXPECT_FALSE(OV_SeekFile(file, 0, 7));
  OV_CloseFile(file);
  // Mode "a" writes after the existing ten bytes, which gives "0123456789ab".
  FileHandle* append = OV_OpenFile("user://data/numbers.bin", "a");
  OV_WriteFile("ab", 2, append);
  OV_CloseFile(append);
  EXPECT_EQ(Read("user://data/numbers.bin"), "0123456789ab");
  EXPECT_TRUE(OV_DeleteFile("user://data/numbers.bin"));
  // The fixture's Read returns "(none)" for a file that cannot be opened.
  EXPECT_EQ(Read("user://data/numbers.bin"), "(none)");
  // The file is already gone, and this relative name is not found through any search path.
  EXPECT_FALSE(OV_DeleteFile("data/numbers.bin"));
}

TEST_F(FileSystem, ManyOpenFilesAreReportedAndDoubleClosesToo) {
  Write("user://f.txt", "x");
  std::vector<FileHandle*> files;
  // Each open returns its own handle, even for the same file, and every handle is counted.
  for (int i = 0; i < 17; ++i) files.push_back(OV_OpenFile("user://f.txt", "rb"));
  EXPECT_EQ(OVFS_OpenFileCount(), 17);
  // The warning is raised at the 16th open and again at the 17th. Each time it appears as a log
  // line, a report and a popup, so each text is counted three times.
  EXPECT_EQ(Logged("OV_OpenFile: suspiciously many (16) files opened without closing. Last file opened 'user://f.txt'."), 3);
  EXPECT_EQ(Logged("suspiciously many (17)"), 3);  // the log line, the report and its popup
  for (FileHandle* file : files) OV_CloseFile(file);
  EXPECT_EQ(OVFS_OpenFileCount(), 0);
  OV_CloseFile(files[0]);  // again: reported by name, the freed handle is not touched
  EXPECT_GE(Logged("CloseFile closing file 'user://f.txt' which was never opened or was already closed."), 1);
}

TEST_F(FileSystem, SearchPathsKeepOrderAndDropDuplicates) {
  OV_AddSearchPath("res://data", 0);
  OV_AddSearchPath("docs://dlc/pack", 1);
  OV_AddSearchPath("res://data", 0);
  OV_AddSearchPath("user://nope", 0);
  ASSERT_EQ(OV_GetSearchPathCount(), 2);
  EXPECT_STREQ(OV_GetSearchPath(0), "docs://dlc/pack/");
  EXPECT_STREQ(OV_GetSearchPath(1), "res://data/");
  // An index past the last path gives null instead of a name.
  EXPECT_EQ(OV_GetSearchPath(2), nullptr);
  EXPECT_EQ(Logged("Duplicate search path, removing the old one: 'res://data/'"), 1);
  EXPECT_GE(Logged("ov->AddSearchPath ('user://nope'): path name needs to start with prefix such as res://."), 1);
  // Removal matches the stored path even though the name is passed without its trailing slash.
  OV_RemoveSearchPath("docs://dlc/pack");
  EXPECT_EQ(OV_GetSearchPathCount(), 1);

  Write("res://data/a.txt", "data");
  Write("docs://dlc/pack/a.txt", "dlc");
  OV_AddSearchPath("docs://dlc/pack", 1);
  EXPECT_EQ(Read("a.txt"), "dlc");
  // With true, only a file that exists is returned.
  const char* found = OVFS_FindInSearchPaths("a.txt", true);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "docs://dlc/pack/a.txt");
  EXPECT_EQ(OVFS_FindInSearchPaths("missing.txt", true), nullptr);
  // With false, the name is placed in the first search path, even though nothing exists there yet.
  const char* creatable = OVFS_FindInSearchPaths("missing.txt", false);
  ASSERT_NE(creatable, nullptr);
  EXPECT_STREQ(creatable, "docs://dlc/pack/missing.txt");
  EXPECT_EQ(Read("docs://dlc/pack/missing.txt"), "(none)");  // the probe file is deleted again
}

TEST_F(FileSystem, SearchPathsBringTheirManifests) {
  Write("docs://manifest-dlc-pack.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"files\"><node id=\"a.png\"/></array></root>\n");
  OV_AddSearchPath("docs://dlc/pack", 0);
  OV_AddSearchPath("res://nothing", 0);  // no manifest there
  OV_AddSearchPath("docs://dlc/pack", 0);  // added again: the manifest stays one
  // Adding the same path twice does not load its manifest twice, and a path without a manifest
  // adds none.
  ASSERT_EQ(OVFS_Manifests().size(), 1u);
  EXPECT_STREQ(OVFS_Manifests()[0]->name.c_str(), "docs://manifest-dlc-pack.xml");
  EXPECT_NE(OVFS_Manifests()[0]->FindArray("files"), nullptr);
  EXPECT_EQ(Logged("Added manifest 'docs://manifest-dlc-pack.xml'."), 1);
  // Unloads the manifest database by the name it was loaded under.
  OVD_UnloadDataBase("docs://manifest-dlc-pack.xml");
}

TEST_F(FileSystem, FindFilesWithPatternsPaksAndPrefixes) {
  // (no two names differ only in case: Windows folders would take them for one file)
  for (const char* name : {"res://gfx/a.png", "res://gfx/b.jpg", "res://gfx/c.PNG", "res://gfx/.png",
                           "res://gfx/sub/c.png", "res://gfx/.hidden/d.png"})
    Write(name, "x");
  // Directories without a prefix are looked up through this search path.
  OV_AddSearchPath("res://", 0);
  struct Case {
    const char* directory;
    const char* patterns;
    bool recursive;
    std::vector<std::string> names;  // sorted
  } cases[] = {
      {"gfx", "*.png;*.jpg", false, {"a.png", "b.jpg"}},
      {"gfx/", "*.png", true, {"a.png", "sub/c.png"}},
      {"res://gfx", "*.PNG", false, {"c.PNG"}},
      {"res://gfx", "a*;b*", false, {"a.png", "b.jpg"}},
      {"gfx", "*", false, {".png", "a.png", "b.jpg", "c.PNG"}},
      {"user://gfx", "*", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = Find(c.directory, c.patterns, c.recursive);
    // Loose files are sorted before comparing, since their listing order is not what is under
    // test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.directory << " " << c.patterns;
  }
  EXPECT_GE(Logged("OVFS_FindFiles should be passed only res:// or docs:// paths or paths without prefix. 'user://' not permitted."), 1);

  // Archive entries of a search path are listed first; duplicates keep their first place.
  OV_AddSearchPath("res://data", 0);
  MakePak("data", {{"maps/one.map", "1"}, {"maps/deep/two.map", "2"}, {"readme.txt", "r"}});
  Write("res://data/maps/one.map", "loose");
  Write("res://data/maps/three.map", "3");
  // one.map is both packed and loose but is listed once, in its archive place before the loose
  // three.map. deep/two.map appears only in the recursive listing, between them.
  EXPECT_EQ(Find("maps", "*.map", false), (std::vector<std::string>{"one.map", "three.map"}));
  EXPECT_EQ(Find("maps", "*.map", true), (std::vector<std::string>{"one.map", "deep/two.map", "three.map"}));
}

// Listing asks for a search path's archive by the rule that opening uses: the archive of the first
// folder after the prefix.
TEST_F(FileSystem, FindFilesReadsTheArchiveThatOpeningReads) {
  MakePak("data", {{"sub/maps/one.map", "1"}, {"top.txt", "t"}});
  MakePak("maps", {{"two.map", "2"}});
  OV_AddSearchPath("res://data/sub", 0);
  OV_AddSearchPath("res://", 0);
  EXPECT_EQ(Read("maps/one.map"), "1");
  EXPECT_EQ(Read("maps/two.map"), "2");
  EXPECT_EQ(Find("maps", "*.map", false), (std::vector<std::string>{"one.map", "two.map"}));
  // An empty directory has no first folder, so no archive is asked. top.txt is therefore not
  // listed, and no illegal name is formed.
  EXPECT_EQ(Find("", "*.txt", false), std::vector<std::string>{});
  EXPECT_EQ(Logged("Illegal file name"), 0);
}

TEST_F(FileSystem, PakEntriesHideLooseFilesAndSeekWithinTheEntry) {
  std::string hundred(100, 'p');
  // One hundred bytes, the last four of which, positions 96 to 99, read "tail".
  hundred.replace(96, 4, "tail");
  MakePak("data", {{"images/a.png", "packed"}, {"big.bin", hundred}});
  // The loose file differs only in letter case, and the packed entry is still the one read.
  Write("res://data/Images/A.PNG", "loose");
  Write("res://data/other.txt", "only loose");
  EXPECT_EQ(Read("res://data/Images/A.PNG"), "packed");  // entry names ignore letter case
  EXPECT_EQ(Read("res://data/other.txt"), "only loose");
  // Both reads use one archive, which is opened only once.
  EXPECT_EQ(Logged("Opening new pak 'res://data.pak'."), 1);

  FileHandle* file = OV_OpenFile("res://data/big.bin", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size, 100);
  // An entry's handle carries its name inside the archive, not the path that opened it.
  EXPECT_STREQ(file->name, "big.bin");
  // Origin 2 is the entry's end: 100 - 4 = 96.
  EXPECT_TRUE(OV_SeekFile(file, -4, 2));
  EXPECT_EQ(OV_TellFile(file), 96);
  char tail[64] = {};
  EXPECT_EQ(OV_ReadFile(tail, sizeof tail - 1, file), 4);  // a read stops at the entry's end
  EXPECT_STREQ(tail, "tail");
  EXPECT_EQ(OV_ReadFile(tail, 1, file), 0);
  // The seek is accepted because it stays inside the archive, but reads outside the entry's range
  // return nothing.
  EXPECT_TRUE(OV_SeekFile(file, -3, 0));  // before the entry: the bytes of "packed"
  EXPECT_EQ(OV_ReadFile(tail, 1, file), 0);
  // An entry opened for reading accepts no write.
  EXPECT_EQ(OV_WriteFile("x", 1, file), 0);
  OV_CloseFile(file);

  Write("res://readme.txt", "top");  // no folder: never looked for in an archive
  EXPECT_EQ(Read("res://readme.txt"), "top");
}

// Two entries of one archive open at once: each keeps its own position and counts as one open
// file; the archive handles the engine keeps (the directory's, and one behind each entry) are not
// files the program has open.
TEST_F(FileSystem, PakEntriesOpenTogetherKeepTheirOwnPositions) {
  MakePak("data", {{"one.txt", "abcdef"}, {"two.txt", "uvwxyz"}});
  EXPECT_EQ(Read("res://data/one.txt"), "abcdef");  // loads the directory, which keeps a handle
  int before = OVFS_OpenFileCount();
  // The handle held by the loaded directory is not counted as an open file.
  EXPECT_EQ(before, 0);
  FileHandle* one = OV_OpenFile("res://data/one.txt", "rb");
  FileHandle* two = OV_OpenFile("res://data/two.txt", "rb");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(OVFS_OpenFileCount(), 2);
  const char* names[64];
  // The entries are listed in the order they were opened, under their names inside the archive.
  int listed = OVFS_OpenFileNames(names, 64);
  ASSERT_EQ(listed, 2);
  EXPECT_STREQ(names[0], "one.txt");
  EXPECT_STREQ(names[1], "two.txt");
  char buffer[4] = {};
  EXPECT_EQ(OV_ReadFile(buffer, 2, one), 2);
  EXPECT_EQ(OV_ReadFile(buffer + 2, 1, two), 1);
  EXPECT_EQ(OV_ReadFile(buffer + 3, 1, one), 1);
  // The entries are read in turn: one gives "ab", two gives "u", then one continues with "c". Each
  // entry keeps its own position.
  EXPECT_EQ(std::string(buffer, 4), "abuc");
  EXPECT_EQ(OV_TellFile(one), 3);
  EXPECT_EQ(OV_TellFile(two), 1);
  // Origin 1 moves two from position 1 to 2, which is the 'w' of "uvwxyz".
  EXPECT_TRUE(OV_SeekFile(two, 1, 1));
  EXPECT_EQ(OV_ReadFile(buffer, 1, two), 1);
  EXPECT_EQ(buffer[0], 'w');
  EXPECT_FALSE(OV_SeekFile(one, -1000, 0));  // before the archive's start
  OV_CloseFile(one);
  OV_CloseFile(two);
  EXPECT_EQ(OVFS_OpenFileCount(), before);
}

TEST_F(FileSystem, BadArchivesFallThroughToLooseFiles) {
  struct Case {
    const char* name;
    size_t offset;  // byte to change in the archive
    unsigned char value;
  } cases[] = {
      {"wrong magic", 1, 'X'},
      {"recorded size differs", 12, 0x7f},
      {"entry outside the archive", 0, 0},  // patched below: the entry's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OVFS_Stop();
    ASSERT_TRUE(OVFS_Start());  // forgets the archives it knows
    MakePak("data", {{"a.txt", "packed"}});
    std::string path = root + "/res/data.pak";
    FILE* archive = fopen(path.c_str(), "r+b");
    ASSERT_NE(archive, nullptr);
    if (strcmp(c.name, "entry outside the archive") == 0) {
      // The offset is 16 + 6 + 4 + 6 + 4 = 36: a 16-byte header, the six data bytes of "packed", a
      // four-byte count, the name "a.txt" with its terminator, then the four-byte offset. The
      // entry's size follows.
      fseek(archive, 16 + 6 + 4 + 6 + 4, SEEK_SET);  // header, data, count, "a.txt\0", offset: the size
      // A little-endian size far larger than the archive itself.
      unsigned char huge[4] = {0xff, 0xff, 0xff, 0x0f};
      fwrite(huge, 1, 4, archive);
    } else {
      fseek(archive, static_cast<long>(c.offset), SEEK_SET);
      fwrite(&c.value, 1, 1, archive);
    }
    fclose(archive);
    Write("res://data/a.txt", "loose");
    // Each kind of damage makes the archive unusable, so the loose file is read instead.
    EXPECT_EQ(Read("res://data/a.txt"), "loose");
  }
}

TEST_F(FileSystem, DirectoriesAreCreatedAlongThePathAndRemovedWhenEmpty) {
  EXPECT_FALSE(OV_CreateDirectory("user://one/two/three"));  // the result is always false
  Write("user://one/two/three/x.txt", "x");
  EXPECT_EQ(Read("user://one/two/three/x.txt"), "x");
  // Both calls refuse a folder that still holds a file. The quoted message appears once over the
  // two calls.
  EXPECT_FALSE(OV_RemoveDirectory("user://one/two/three", 0));  // not empty
  EXPECT_FALSE(OV_RemoveDirectory("user://one/two/three", 1));
  EXPECT_EQ(Logged("RemoveDirectory: 'user://one/two/three' failed because not allowing removing directories with files in them."), 1);
  OV_DeleteFile("user://one/two/three/x.txt");
  // Once its only file is deleted, the folder is empty and is removed.
  EXPECT_TRUE(OV_RemoveDirectory("user://one/two/three", 0));
}

TEST_F(FileSystem, ResolveStaysInsideTheBaseFolder) {
  OVFS_SetBaseFolder("ugc", "");  // not set by the extension
  struct Case {
    const char* name;
    const char* native;  // under root; null when the name must not resolve
  } cases[] = {
      {"cache://x/y.bin", "/cache/x/y.bin"},
      {"res://", "/res/"},
      {"res://a..b/c.png", "/res/a..b/c.png"},
      {"res://./x", "/res/./x"},
      {"res://x\\y", "/res/x\\y"},
      {"res://..", nullptr},
      {"res://../x", nullptr},
      {"user://a/../../x", nullptr},
      {"docs://a/..", nullptr},
      {"res://..\\x", nullptr},
      {"res://a\\..\\..\\x", nullptr},
      {"res://.../x", nullptr},
      {"res://.. /x", nullptr},
      {"ugc://x", nullptr},
      {"http://host/x", nullptr},
      {"ms-appdata://x", nullptr},
      {"relative/x", nullptr},
      {"nope://x", nullptr},
  };
  for (const Case& c : cases) {
    char native[OVFS_PATH_SIZE] = "";
    bool resolved = OVFS_Resolve(c.name, native, sizeof native);
    if (c.native) {
      EXPECT_TRUE(resolved) << c.name;
      // Each prefix resolves to the folder of the same name under root, with the rest of the name
      // appended unchanged.
      EXPECT_EQ(native, root + c.native) << c.name;
    } else {
      EXPECT_FALSE(resolved) << c.name << " -> " << native;
    }
  }
  // A name longer than the output buffer fails instead of being cut short.
  std::string long_name = "res://" + std::string(OVFS_PATH_SIZE, 'x');
  char native[OVFS_PATH_SIZE];
  EXPECT_FALSE(OVFS_Resolve(long_name.c_str(), native, sizeof native));

  ASSERT_TRUE(OVFS_Resolve("cache://x/y.bin", native, sizeof native));
  char back[OVFS_PATH_SIZE];
  // Virtualise turns the native path back into the same prefixed name.
  ASSERT_TRUE(OVFS_Virtualise(native, back, sizeof back));
  EXPECT_STREQ(back, "cache://x/y.bin");
}

TEST_F(FileSystem, AnUnsetBaseFolderOpensNothing) {
  OVFS_SetBaseFolder("ugc", "");
  FileHandle* file = OV_OpenFile("ugc://orvel-stray.txt", "wb");
  EXPECT_EQ(file, nullptr);
  if (file) {  // (the stray file landed outside every base folder: remove it)
    OV_CloseFile(file);
    OV_DeleteFile("ugc://orvel-stray.txt");
  }
  EXPECT_GE(Logged("'ugc://orvel-stray.txt'"), 1);  // reported
  OVFS_SetBaseFolder("ugc", (root + "/user").c_str());
  Write("ugc://set.txt", "ugc");
  EXPECT_EQ(Read("user://set.txt"), "ugc");
}

// Files and folders beside the base folders must survive whatever path the program passes.
TEST_F(FileSystem, DiskOperationsNeverLeaveTheBaseFolder) {
  // A file and an empty folder beside the base folders act as targets that must survive.
  FILE* outside = fopen((root + "/outside.txt").c_str(), "wb");
  ASSERT_NE(outside, nullptr);
  fclose(outside);
  ASSERT_TRUE(OVOS_CreateFolder((root + "/empty").c_str()));
  OV_AddSearchPath("res://", 0);
  // None of these directories climbs above the base folders, so each lists nothing.
  for (const char* directory : {"res://..", "res://..\\", "..", "sub/../.."}) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(Find(directory, "*", true), std::vector<std::string>{});
  }
  const char* const climbing[] = {"user://../outside.txt", "user://..\\outside.txt", "res://sub/../../outside.txt"};
  for (const char* path : climbing) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OV_DeleteFile(path));
  }
  for (const char* path : {"user://../empty", "user://..\\empty"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OV_RemoveDirectory(path, 0));
    // The final listing of root checks that these "-made" folders were not created beside the base
    // folders.
    OV_CreateDirectory((std::string(path) + "-made").c_str());
  }
  Bitmap shot = {};
  unsigned char pixel[4] = {1, 2, 3, 4};
  shot.width = shot.height = shot.image_width = shot.image_height = 1;
  shot.pixels = pixel;
  for (const char* path : {"user://../shot.tga", "user://..\\shot.tga", "orvel-relative-shot.tga"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OV_SaveBitmap(&shot, path, 90));
  }
  OVOS_DeleteFile("orvel-relative-shot.tga");  // (written to the working folder before the fix)

  std::vector<std::string> beside;
  // Root must hold only the four base folders, the res folder and the two targets made above. Any
  // stray file or folder would show here.
  OVOS_ListFolder(
      root.c_str(), [](const char* name, bool, void* raw) { static_cast<std::vector<std::string>*>(raw)->push_back(name); },
      &beside);
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"cache", "docs", "empty", "outside.txt", "res", "user"}));
}

// A scripted web request behind the HTTP opener.
struct Download {
  // The status FakeWebRequest returns.
  int status;
  // The bytes placed in the response.
  std::string body;
  // The length copied into the response's capacity, which the opener compares with the bytes
  // received.
  int announced;
  // The number of requests made since the last reset.
  int requests;
} download;

// Checks that the opener asks for the expected URL with kind 2. It builds a response from the
// scripted body and announces the scripted length.
int OV_CALL FakeWebRequest(int kind, const char* url, const char*, const void*, int, ByteBuffer** response,
                           volatile int*) {
  ++download.requests;
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(url, "http://example.test/pics/a.png");
  *response = OVI_CreateBuffer(0);
  OVI_AppendBytes(*response, download.body.data(), static_cast<int>(download.body.size()));
  (*response)->capacity = download.announced;
  return download.status;
}

TEST_F(FileSystem, HttpFilesAreDownloadedOnceIntoTheCache) {
  // Every web request of the file system now goes to the scripted fake.
  service_table.OV_WebRequest = FakeWebRequest;
  const char* url = "http://example.test/pics/a.png";
  const char* cache_file = "cache://http___example.test_pics_a.png";
  struct Step {
    const char* what;
    int status;
    const char* body;
    int announced;
    const char* read;
    int requests;
  } steps[] = {
      {"not found", 404, "", 0, "(none)", 1},
      {"short body is not saved", 200, "abc", 10, "(none)", 1},
      {"complete download", 200, "image", 5, "image", 1},
      {"served from the cache", 200, "other", 5, "image", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The request count is reset for each step, so a zero proves the cache answered.
    download = Download{step.status, step.body, step.announced, 0};
    EXPECT_EQ(Read(url), step.read);
    EXPECT_EQ(download.requests, step.requests);
  }
  EXPECT_EQ(Read(cache_file), "image");
  // An empty cache file counts as absent, so the URL is fetched again.
  Write(cache_file, "");  // an empty cache file is downloaded again
  download = Download{200, "fresh", 5, 0};
  EXPECT_EQ(Read(url), "fresh");
  EXPECT_EQ(download.requests, 1);
  // 3 of 10 bytes is the 30% in the message.
  EXPECT_GE(Logged("Download for 'http://example.test/pics/a.png' not complete (30% of 0.0KB done). Not saving."), 1);
}

TEST_F(FileSystem, EachDownloadWritesItsOwnPartialFile) {
  service_table.OV_WebRequest = FakeWebRequest;
  // Another open of the same URL is still downloading into its partial file.
  Write("cache://http___example.test_pics_a.png.part", "other");
  download = Download{200, "image", 5, 0};
  EXPECT_EQ(Read("http://example.test/pics/a.png"), "image");
  // The other partial file is left as it was. The finished download did not reuse it.
  EXPECT_EQ(Read("cache://http___example.test_pics_a.png.part"), "other");
  std::vector<std::string> cached;
  OVOS_ListFolder(
      (root + "/cache").c_str(),
      [](const char* name, bool, void* raw) { static_cast<std::vector<std::string>*>(raw)->push_back(name); }, &cached);
  std::sort(cached.begin(), cached.end());
  // Only the finished cache file and the other open's partial file remain, so this download's own
  // partial file was removed.
  EXPECT_EQ(cached, (std::vector<std::string>{"http___example.test_pics_a.png", "http___example.test_pics_a.png.part"}));
}

}  // namespace
