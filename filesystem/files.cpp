#include "filesystem/files.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>

#include "base/byte_buffer.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/threads.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"

const unsigned char kPakMagic[8] = {'P', 'A', 'K', 0, 'V', '1', '1', 0};

ovFile::~ovFile() = default;
ovFileOpener::~ovFileOpener() = default;

// Plain files.

ovFilePosix* ovFilePosix::Open(const char* virtual_name, const char* native_path, const char* mode) {
  // A folder is not a file, although some C libraries open one for reading.
  struct stat info;
  // A failing stat is no error here: fopen decides whether the path opens, as for a file that "wb"
  // is about to create.
  if (stat(native_path, &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) return nullptr;
  FILE* stream = fopen(native_path, mode);
  if (!stream) return nullptr;
  ovFilePosix* file = new ovFilePosix;
  file->name_ = virtual_name;
  file->native_path_ = native_path;
  file->stream_ = stream;
  fseek(stream, 0, SEEK_END);
  long size = ftell(stream);
  // The size is taken once at open and clamped to the int maximum past 2 GB; later writes do not
  // update it.
  file->size_ = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  // Append mode stays at the end; every other mode returns to byte 0 so reads start at the
  // beginning.
  if (strcmp(mode, "ab") != 0) fseek(stream, 0, SEEK_SET);
  return file;
}

bool ovFilePosix::Seek(int offset, int origin) {
  static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Origins 0, 1 and 2 map onto SEEK_SET, SEEK_CUR and SEEK_END; any other value is refused before
  // it can index the table.
  if (origin < 0 || origin > 2) return false;
  return fseek(stream_, offset, origins[origin]) == 0;
}

int ovFilePosix::Tell() { return static_cast<int>(ftell(stream_)); }
void ovFilePosix::Flush() { fflush(stream_); }

int ovFilePosix::Read(void* buffer, int count) {
  if (count <= 0 || !buffer) return 0;
  return static_cast<int>(fread(buffer, 1, static_cast<size_t>(count), stream_));
}

int ovFilePosix::Write(const void* buffer, int count) {
  if (count <= 0 || !buffer) return 0;
  // Marks the file so that Close flushes before closing.
  written_ = true;
  return static_cast<int>(fwrite(buffer, 1, static_cast<size_t>(count), stream_));
}

void ovFilePosix::Close() {
  if (written_) fflush(stream_);
  fclose(stream_);
  // Close destroys the object, so the pointer is dead after this call.
  delete this;
}

// Pak entries: a read-only window onto the archive. Each entry has a container handle of its own
// on the archive (counted among the open files); its position is the entry's position, and reads
// go to the stream the directory keeps open at that position.

bool ovFilePakArchive::SeekTo(long long position) {
  // Positions stay within int range because Tell returns an int. A position past the archive's end
  // is accepted; only reads there come back empty.
  if (position < 0 || position > 0x7fffffffll) return false;
  position_ = position;
  return true;
}

bool ovFilePakArchive::Seek(int offset, int origin) {
  if (origin == 0) return SeekTo(offset);
  if (origin == 1) return SeekTo(position_ + offset);
  // The end here is the whole archive's end; ovFilePakFile does its own end-relative seeks.
  if (origin == 2) return SeekTo(static_cast<long long>(directory_->archive_size) + offset);
  return false;
}

int ovFilePakArchive::Size() { return static_cast<int>(directory_->archive_size); }
const char* ovFilePakArchive::Name() { return directory_->archive.c_str(); }

int ovFilePakArchive::Read(void* buffer, int count) {
  if (count <= 0 || !buffer) return 0;
  // Reads at position_ through OVOS_ReadFileAt. A failed or empty read leaves the position where
  // it was and returns 0.
  int got = OVOS_ReadFileAt(directory_->stream, buffer, count, position_);
  if (got <= 0) return 0;
  position_ += got;
  return got;
}

// name_ points into the entry held by the shared directory, which directory_ keeps alive. archive_
// takes directory_.get() after the move, which is correct because members initialize in
// declaration order and directory_ comes first.
ovFilePakFile::ovFilePakFile(std::shared_ptr<const PakDirectory> directory, const PakEntry& entry)
    : directory_(std::move(directory)),
      name_(entry.name.c_str()),
      size_(static_cast<int>(entry.size)),
      offset_(static_cast<int>(entry.offset)),
      archive_(directory_.get()) {}

ovFilePakFile* ovFilePakFile::Open(std::shared_ptr<const PakDirectory> directory, const PakEntry& entry) {
  if (!directory || !directory->stream) return nullptr;
  ovFilePakFile* file = new ovFilePakFile(std::move(directory), entry);
  // The archive view is entered with engine_own set, under the archive's name. Close hands the
  // same handle back to OV_CloseFile.
  file->container_ = OVFS_AddOpenFile(&file->archive_, file->directory_->archive.c_str(), true);
  // Places the view at the entry's start, offset_ bytes into the archive.
  file->Seek(0, 0);
  return file;
}

bool ovFilePakFile::Seek(int offset, int origin) {
  // Absolute and end seeks count from the entry. For example, with offset_ 100 and size_ 50,
  // Seek(-10, 2) goes to archive position 140, which is entry position 40. Seeks from the current
  // position pass straight through.
  if (origin == 0) return archive_.SeekTo(static_cast<long long>(offset_) + offset);
  if (origin == 2) return archive_.SeekTo(static_cast<long long>(offset_) + size_ + offset);
  return archive_.Seek(offset, origin);
}

int ovFilePakFile::Tell() { return archive_.Tell() - offset_; }

int ovFilePakFile::Read(void* buffer, int count) {
  const int position = Tell();
  // Nothing is read past the entry's end or before its start, where a seek may have left the view.
  if (position < 0 || position >= size_) return 0;
  // The count is clamped to what remains: at entry position 40 of 50, a request for 100 bytes
  // reads 10.
  return archive_.Read(buffer, count < size_ - position ? count : size_ - position);
}

const char* ovFilePakFile::NativePath() { return directory_->native_path.empty() ? nullptr : directory_->native_path.c_str(); }

void ovFilePakFile::Close() {
  // The container handle leaves the bookkeeping first. The delete then drops this entry's
  // directory reference, which frees the directory and its archive handle when this entry was the
  // last user.
  OV_CloseFile(container_);
  delete this;
}

// The pak directory format.

namespace {

// Little-endian: bytes 01 02 00 00 give 513. bytes[3] is widened to unsigned before the 24-bit
// shift, so a high byte never passes through a signed int.
bool ReadUint32(PakReader& reader, unsigned* value) {
  unsigned char bytes[4];
  if (reader.Read(bytes, 4) != 4) return false;
  *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned>(bytes[3]) << 24;
  return true;
}

// Adapts a FileHandle to PakReader. Offsets above the int maximum are refused because OV_SeekFile
// takes an int.
struct HandleReader : PakReader {
  FileHandle* handle;
  explicit HandleReader(FileHandle* h) : handle(h) {}
  int Read(void* buffer, int count) override { return OV_ReadFile(buffer, count, handle); }
  bool Seek(unsigned offset) override {
    return offset <= 0x7fffffffu && OV_SeekFile(handle, static_cast<int>(offset), 0);
  }
};

// A hash of a name with its letters folded to lower case (FNV-1a).
unsigned FoldedHash(const char* name) {
  unsigned hash = 2166136261u;
  // Each byte is folded with tolower, as SameFolded folds it, so names that compare equal always
  // hash alike.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
    hash = (hash ^ static_cast<unsigned>(tolower(*c))) * 16777619u;
  return hash;
}

bool SameFolded(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
  // Equal only when both strings end together: "abc" against "ab" fails here.
  return *a == *b;
}

}  // namespace

void PakDirectory::BuildIndex() {
  // The table is the smallest power of two that is at least 16 and at least twice the entry count,
  // so it is never more than half full and probing always meets a free slot. For example, 20
  // entries give 16, then 32, then 64 slots.
  size_t size = 16;
  while (size < entries.size() * 2) size *= 2;
  slots.assign(size, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const char* name = entries[i].name.c_str();
    // Linear probing; the mask wraps the index because the size is a power of two.
    for (size_t at = FoldedHash(name) & (size - 1);; at = (at + 1) & (size - 1)) {
      if (slots[at] == 0) {
        slots[at] = static_cast<unsigned>(i) + 1;
        break;
      }
      if (SameFolded(entries[slots[at] - 1].name.c_str(), name)) break;  // the first entry stays
    }
  }
}

const PakEntry* PakDirectory::Find(const char* name) const {
  // Before BuildIndex there are no slots, and every lookup misses.
  if (slots.empty()) return nullptr;
  size_t mask = slots.size() - 1;
  // The probe ends at the first free slot. Such a slot exists because the table is at most half
  // full.
  for (size_t at = FoldedHash(name) & mask; slots[at] != 0; at = (at + 1) & mask) {
    const PakEntry& entry = entries[slots[at] - 1];
    if (SameFolded(entry.name.c_str(), name)) return &entry;
  }
  return nullptr;
}

bool OVFS_ReadPakDirectory(PakReader& reader, unsigned actual_size, PakDirectory* out, std::string* problem) {
  std::string ignored;
  // Messages go to the caller's string, or to a local one when problem is null.
  std::string& why = problem ? *problem : ignored;
  unsigned char magic[8];
  // The 16-byte header holds the magic, then the directory offset, then the recorded size, read in
  // that order.
  if (actual_size < 16 || reader.Read(magic, 8) != 8 || memcmp(magic, kPakMagic, 8) != 0) {
    why = "not a pak archive (wrong magic)";
    return false;
  }
  unsigned directory_offset, recorded_size, count;
  if (!ReadUint32(reader, &directory_offset) || !ReadUint32(reader, &recorded_size)) {
    why = "truncated header";
    return false;
  }
  // The recorded size must match the real one, so an archive cut short or extended is refused.
  if (recorded_size != actual_size) {
    why = "recorded size " + std::to_string(recorded_size) + " differs from the file size " + std::to_string(actual_size);
    return false;
  }
  // actual_size is at least 16 here, so subtracting 4 cannot wrap. The offset must leave room for
  // the 4-byte entry count.
  if (directory_offset > actual_size - 4 || !reader.Seek(directory_offset) || !ReadUint32(reader, &count)) {
    why = "directory offset " + std::to_string(directory_offset) + " lies outside the file";
    return false;
  }
  // Every entry takes at least 17 bytes, so a count that cannot fit is refused before reserving.
  if (count > (actual_size - directory_offset) / 17) {
    why = "entry count " + std::to_string(count) + " does not fit the directory";
    return false;
  }
  // On a later failure, out keeps these fields and the entries read so far; LoadPakDirectory
  // discards it in that case.
  out->directory_offset = directory_offset;
  out->archive_size = actual_size;
  out->entries.clear();
  // The reserve is bounded by the count check: for example, 170 bytes from the directory offset
  // allow at most 10 entries.
  out->entries.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    PakEntry entry;
    // c starts nonzero, so a reader that yields no byte counts as truncated below.
    char c = 1;
    while (reader.Read(&c, 1) == 1 && c != 0) {
      // The 510-byte limit is the same one OVFS_WritePak enforces.
      if (entry.name.size() >= 510) {
        why = "entry " + std::to_string(i) + " has a name longer than 510 bytes";
        return false;
      }
      entry.name += c;
    }
    if (c != 0 || !ReadUint32(reader, &entry.offset) || !ReadUint32(reader, &entry.size) ||
        !ReadUint32(reader, &entry.unused[0]) || !ReadUint32(reader, &entry.unused[1])) {
      why = "directory truncated at entry " + std::to_string(i);
      return false;
    }
    // An entry must lie inside the archive.
    if (entry.offset > actual_size || entry.size > actual_size - entry.offset) {
      why = "entry '" + entry.name + "' lies outside the file";
      return false;
    }
    // Entries keep directory order; BuildIndex indexes only the first of each name.
    out->entries.push_back(entry);
  }
  return true;
}

namespace {

void FreePakDirectory(PakDirectory* directory) {
  if (!directory) return;
  // The archive handle closes before the directory that records it is deleted.
  OV_CloseFile(directory->handle);
  delete directory;
}

// Reads an archive's directory through a handle of its own, kept open while the directory lives;
// the entries read through its stream.
std::shared_ptr<const PakDirectory> LoadPakDirectory(const std::string& archive) {
  FileHandle* handle = OVFS_OpenEngineFile(archive.c_str(), "rb");
  if (!handle) return nullptr;
  PakDirectory* directory = new PakDirectory;
  directory->archive = archive;
  directory->handle = handle;
  // Only plain files expose a C stream. An archive opened by another opener gets a null stream,
  // and ovFilePakFile::Open then refuses its entries.
  ovFilePosix* plain = dynamic_cast<ovFilePosix*>(static_cast<ovFile*>(handle->file));
  directory->stream = plain ? plain->Stream() : nullptr;
  if (plain) directory->native_path = plain->NativePath();
  HandleReader reader(handle);
  // A negative size is refused before the cast to unsigned.
  if (handle->size < 0 || !OVFS_ReadPakDirectory(reader, static_cast<unsigned>(handle->size), directory, nullptr)) {
    FreePakDirectory(directory);
    return nullptr;
  }
  directory->BuildIndex();
  // The deleter closes the archive handle when the last shared owner, the opener map or an entry,
  // lets go.
  return std::shared_ptr<const PakDirectory>(directory, [](const PakDirectory* done) {
    FreePakDirectory(const_cast<PakDirectory*>(done));
  });
}

// Where a name lies in an archive, without allocating: the archive name ("prefix://first.pak")
// goes into archive, the entry name is returned (a pointer into name). Null where
// OVFS_PakLocation answers false.
const char* PakLocationInPlace(const char* name, char (&archive)[600], size_t* archive_length) {
  if (!name || strncmp(name, "http://", 7) == 0 || strncmp(name, "user://", 7) == 0) return nullptr;
  const char* separator = strstr(name, "://");
  if (!separator) return nullptr;
  const char* folder = separator + 3;
  const char* slash = strchr(folder, '/');
  if (!slash) return nullptr;
  size_t stem = static_cast<size_t>(slash - name);
  if (stem + 4 - static_cast<size_t>(folder - name) >= 512 || stem + 5 > sizeof archive) return nullptr;
  memcpy(archive, name, stem);
  memcpy(archive + stem, ".pak", 5);
  *archive_length = stem + 4;
  return slash + 1;
}

}  // namespace

bool OVFS_PakLocation(const char* name, std::string* archive, std::string* entry) {
  char path[600];
  size_t length = 0;
  const char* inside = PakLocationInPlace(name, path, &length);
  if (!inside) return false;
  archive->assign(path, length);
  *entry = inside;
  return true;
}

std::shared_ptr<const PakDirectory> ovFileOpenerPak::Shared(std::string_view archive) {
  {
    MutexGuard lock(MUTEX_GET_PATH);
    auto known = directories_.find(archive);
    // A null directory is remembered too, so a missing or bad archive is not loaded again on every
    // open.
    if (known != directories_.end()) return known->second;
  }
  // Loaded without the lock: opening the archive may report, and reporting may open files. When
  // another thread loaded the same archive meanwhile, its directory is kept and this one dropped.
  std::string name(archive);
  std::shared_ptr<const PakDirectory> directory = LoadPakDirectory(name);
  std::shared_ptr<const PakDirectory> kept;
  {
    MutexGuard lock(MUTEX_GET_PATH);
    // emplace keeps an existing entry and returns it, so the first thread to finish decides which
    // directory stays.
    kept = directories_.emplace(name, directory).first->second;
  }
  // The losing directory is released here, and its deleter closes its handle.
  if (kept != directory) return kept;
  if (directory) OV_Log("Opening new pak '%s'.\n", name.c_str());
  return directory;
}

ovFile* ovFileOpenerPak::Open(const char* name, const char* mode) {
  char archive[600];
  size_t archive_length = 0;
  // Only "rb" is served from archives; any other mode falls through to the later openers.
  const char* entry_name = strcmp(mode, "rb") == 0 ? PakLocationInPlace(name, archive, &archive_length) : nullptr;
  if (!entry_name) return nullptr;
  std::shared_ptr<const PakDirectory> directory = Shared(std::string_view(archive, archive_length));
  if (!directory) return nullptr;
  const PakEntry* entry = directory->Find(entry_name);
  if (!entry) return nullptr;
  return ovFilePakFile::Open(std::move(directory), *entry);
}

void ovFileOpenerPak::ForgetArchiveFile(const char* native_path) {
  MutexGuard lock(MUTEX_GET_PATH);
  for (auto known = directories_.begin(); known != directories_.end();) {
    if (known->second && known->second->native_path == native_path) {
      // Parked until Stop, so raw pointers returned by Directory() for this archive stay valid.
      forgotten_.push_back(known->second);
      known = directories_.erase(known);
    } else {
      ++known;
    }
  }
}

void ovFileOpenerPak::Stop() {
  std::map<std::string, std::shared_ptr<const PakDirectory>, std::less<>> directories;
  std::vector<std::shared_ptr<const PakDirectory>> forgotten;
  {
    MutexGuard lock(MUTEX_GET_PATH);
    // The containers are emptied under the lock and released when this scope ends, outside it.
    directories.swap(directories_);
    forgotten.swap(forgotten_);
  }
  // Each directory closes its archive handle now, or when the last entry read from it closes.
}

ovFile* ovFileOpenerPosix::Open(const char* name, const char* mode) {
  // http:// names have no folder behind them: the HTTP opener after this one serves them.
  if (strncmp(name, "http://", 7) == 0) return nullptr;
  char native[OVFS_PATH_SIZE];
  // Null when the virtual name does not resolve to a native path.
  if (!OVFS_ResolveOrReport("OpenFile", name, native, sizeof native)) return nullptr;
  return ovFilePosix::Open(name, native, mode);
}

std::string OVFS_HttpCacheName(const char* url) {
  std::string name = "cache://";
  for (const char* c = url; *c; ++c) {
    bool keep = isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' || *c == '_';
    name += keep ? *c : '_';
  }
  return name;
}

bool OVFS_SaveDownload(const char* cache_name, const void* data, int size) {
  char native[OVFS_PATH_SIZE];
  if (!OVFS_ResolveOrReport("SaveDownload", cache_name, native, sizeof native)) return false;
  // Written under a temporary name and renamed when whole, so an interrupted write never leaves a
  // cache file that a later run would take as complete. The name is this download's own (thread
  // and a process-wide count), so two downloads of one URL never write into one file.
  static std::atomic<unsigned> downloads{0};
  char suffix[40];
  // For example, thread 12 on the seventh download writes "<cache name>.12-7.part".
  snprintf(suffix, sizeof suffix, ".%u-%u.part", OVOS_CurrentThreadId(), ++downloads);
  std::string partial_name = std::string(cache_name) + suffix;
  char partial[OVFS_PATH_SIZE];
  ovFilePosix* out = OVFS_ResolveOrReport("SaveDownload", partial_name.c_str(), partial, sizeof partial)
                         ? ovFilePosix::Open(partial_name.c_str(), partial, "wb")
                         : nullptr;
  if (!out) return false;
  // A download of size 0 counts as saved and leaves an empty cache file; HTTP open treats an empty
  // cache file as absent and downloads again.
  bool saved = size <= 0 || out->Write(data, size) == size;
  out->Close();
  saved = saved && OVOS_RenameFile(partial, native);
  // The partial file is removed whenever the write or the rename failed.
  if (!saved) OVOS_DeleteFile(partial);
  return saved;
}

// http:// files: downloaded once into cache:// and served from there.
ovFile* ovFileOpenerHTTP::Open(const char* name, const char* mode) {
  if (strcmp(mode, "rb") != 0 || !core.core_ready || strncmp(name, "http://", 7) != 0) return nullptr;
  OV_Log("HTTP trying open '%s'..", name);
  OV_CreateDirectory("cache://");
  std::string cache_name = OVFS_HttpCacheName(name);
  if (cache_name.size() > 259) return nullptr;
  char native[OVFS_PATH_SIZE];
  if (!OVFS_ResolveOrReport("HTTP open", cache_name.c_str(), native, sizeof native)) return nullptr;

  ovFilePosix* cached = ovFilePosix::Open(cache_name.c_str(), native, "rb");
  // A cached copy that is not empty is served without any request.
  if (cached && cached->Size() != 0) return cached;
  if (cached) cached->Close();

  OV_Log("Doesn't exist in cache, starting download..");
  ByteBuffer* response = nullptr;
  int status = service_table.OV_WebRequest(2, name, "application/octet-stream", "", 0, &response, nullptr);
  if (status != 200) {
    OV_Log("Failed to open '%s': return code %d", name, status);
    if (response) OV_FreeBuffer(response);
    return nullptr;
  }
  int received = response ? response->size : 0;
  int announced = response ? response->capacity : 0;
  // The response is refused when it holds fewer bytes than its capacity; for example, 512 of 2048
  // is logged as 25% of 2.0KB.
  if (announced > 0 && received < announced) {
    OV_LogLevel(LOG_WARNING, "Download for '%s' not complete (%d%% of %.1fKB done). Not saving.\n", name,
                static_cast<int>(received * 100LL / announced), announced / 1024.0);
    OV_FreeBuffer(response);
    return nullptr;
  }
  OV_Log("Done downloading %d bytes for '%s'. Writing file to local cache.", received, name);
  bool saved = OVFS_SaveDownload(cache_name.c_str(), response ? response->data : nullptr, received);
  if (response) OV_FreeBuffer(response);
  ovFilePosix* file = saved ? ovFilePosix::Open(cache_name.c_str(), native, "rb") : nullptr;
  if (!file) OV_Log("Unable to open saved cachefile '%s'.\n", cache_name.c_str());
  return file;
}
