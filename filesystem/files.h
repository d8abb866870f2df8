// Open files and the openers that make them: plain files of the operating system, read-only
// entries of pak archives, and http:// files downloaded into cache://.
#pragma once

#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvel/orvel.h"

class ovFile {
 public:
  virtual ~ovFile();
  virtual bool Seek(int offset, int origin) = 0;
  virtual int Tell() = 0;
  virtual int Size() = 0;
  virtual const char* Name() = 0;
  virtual void Flush() = 0;
  virtual int Read(void* buffer, int count) = 0;
  virtual int Write(const void* buffer, int count) = 0;
  virtual void Close() = 0;  // closes the file and destroys the object
  // The file on disk the bytes come from (a pak entry's archive); null when there is none.
  virtual const char* NativePath() { return nullptr; }
};

class ovFilePosix : public ovFile {
 public:
  // Opens a native path in a C-library mode; null when it cannot be opened.
  static ovFilePosix* Open(const char* virtual_name, const char* native_path, const char* mode);
  bool Seek(int offset, int origin) override;
  int Tell() override;
  int Size() override { return size_; }
  const char* Name() override { return name_.c_str(); }
  void Flush() override;
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  void Close() override;
  FILE* Stream() { return stream_; }
  const char* NativePath() override { return native_path_.c_str(); }

 private:
  ovFilePosix() = default;
  std::string name_;
  std::string native_path_;
  int size_ = 0;
  FILE* stream_ = nullptr;
  bool written_ = false;
};

struct PakDirectory;
struct PakEntry;

// The archive as one pak entry sees it: the container of the entry, with a position of its own.
// Reads go straight to the stream the directory keeps open, at that position (a positioned read,
// so entries never share or move a stream position). Owned by its entry; closing it does nothing.
class ovFilePakArchive : public ovFile {
 public:
  explicit ovFilePakArchive(const PakDirectory* directory) : directory_(directory) {}
  bool Seek(int offset, int origin) override;
  bool SeekTo(long long position);
  int Tell() override { return static_cast<int>(position_); }
  int Size() override;
  const char* Name() override;
  void Flush() override {}
  int Read(void* buffer, int count) override;
  int Write(const void*, int) override { return 0; }
  void Close() override {}

 private:
  const PakDirectory* directory_;
  long long position_ = 0;
};

class ovFilePakFile : public ovFile {
 public:
  // Opens the entry: its container handle is entered into the open-file bookkeeping under the
  // archive's name, like every open file, and placed at the entry's start. Null when the
  // directory has no open stream.
  static ovFilePakFile* Open(std::shared_ptr<const PakDirectory> directory, const PakEntry& entry);
  bool Seek(int offset, int origin) override;
  int Tell() override;
  int Size() override { return size_; }
  const char* Name() override { return name_; }
  void Flush() override {}
  // Reads stop at the entry's end: what follows in the archive belongs to other entries.
  int Read(void* buffer, int count) override;
  int Write(const void*, int) override { return 0; }
  void Close() override;
  FileHandle* Container() { return container_; }
  const char* NativePath() override;

 private:
  ovFilePakFile(std::shared_ptr<const PakDirectory> directory, const PakEntry& entry);
  std::shared_ptr<const PakDirectory> directory_;  // keeps the entry name and the stream alive
  const char* name_;
  int size_;
  int offset_;
  ovFilePakArchive archive_;
  FileHandle* container_ = nullptr;
};

class ovFileOpener {
 public:
  virtual ~ovFileOpener();
  virtual ovFile* Open(const char* name, const char* mode) = 0;
  virtual bool Start() { return true; }
  virtual void Stop() {}
  virtual bool AcceptsSearchedNames() { return true; }
};

struct PakEntry {
  std::string name;
  unsigned offset;
  unsigned size;
  unsigned unused[2];
};

struct PakDirectory {
  std::string archive;
  std::string native_path;  // the archive's file on disk
  unsigned archive_size;
  unsigned directory_offset;
  std::vector<PakEntry> entries;
  FileHandle* handle;    // stays open while the directory lives
  FILE* stream;          // the handle's C stream, read at offsets by the entries
  // Entry positions + 1 by a hash of the lower-case name (open addressing, a power-of-two size);
  // 0 marks a free slot. Only the first entry of each name is entered.
  std::vector<unsigned> slots;
  void BuildIndex();
  // The first entry of that name, letter case ignored; null when there is none.
  const PakEntry* Find(const char* name) const;
};

// Where the pak opener looks for a name: prefix://first/rest is the entry "rest" of the archive
// "prefix://first.pak". False for names never looked for in an archive: http:// and user:// names,
// names without a '/' after their first folder, and archive names of 512 bytes or more after the
// prefix. Listing a search path's archive asks the same question.
bool OVFS_PakLocation(const char* name, std::string* archive, std::string* entry);

class ovFileOpenerPak : public ovFileOpener {
 public:
  ovFile* Open(const char* name, const char* mode) override;
  void Stop() override;
  // The directory of an archive ("res://data.pak"), loaded on first use; null when the archive is
  // missing or bad (remembered either way). Any thread; a directory stays until Stop.
  const PakDirectory* Directory(const std::string& archive) { return Shared(archive).get(); }
  // An archive file changed on disk: its directory is read again on the next open. Entries open
  // now keep reading the old one, which stays until Stop.
  void ForgetArchiveFile(const char* native_path);

 private:
  std::shared_ptr<const PakDirectory> Shared(std::string_view archive);
  // Guarded by "GET_PATH". A directory lives until Stop and as long as an entry read from it.
  std::map<std::string, std::shared_ptr<const PakDirectory>, std::less<>> directories_;
  std::vector<std::shared_ptr<const PakDirectory>> forgotten_;
};

class ovFileOpenerPosix : public ovFileOpener {
 public:
  ovFile* Open(const char* name, const char* mode) override;
};

class ovFileOpenerHTTP : public ovFileOpener {
 public:
  ovFile* Open(const char* name, const char* mode) override;
  bool AcceptsSearchedNames() override { return false; }
};

// The pak archive format.
extern const unsigned char kPakMagic[8];
// Reads a directory through a byte reader; refuses entries that lie outside the archive.
// read(buffer, count) returns the bytes read; seek(offset) goes to an absolute offset.
struct PakReader {
  virtual ~PakReader() = default;
  virtual int Read(void* buffer, int count) = 0;
  virtual bool Seek(unsigned offset) = 0;
};
// problem (may be null) receives what is wrong.
bool OVFS_ReadPakDirectory(PakReader& reader, unsigned actual_size, PakDirectory* out, std::string* problem);
