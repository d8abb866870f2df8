// The tests' small engine.
#include "tests/steam/fake_engine.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Engine mutexes wrap a recursive mutex, so one thread may lock the same one again. DestroyMutex
// never deletes one; it only sets destroyed, which LockMutex checks.
struct EngineMutex {
  std::recursive_mutex mutex;
  std::atomic<bool> destroyed{false};
};

namespace fake_engine {

namespace {

// The state of one open file. It keeps its own copies of the name and content, so a later AddFile
// does not change what an open handle reads. handle.name points into name and handle.file points
// back here, so CloseFile frees both through the handle.
struct OpenedFile {
  FileHandle handle;
  std::string name, content;
  size_t position = 0;
};

// Guards the recorded lists, the file and product maps, the event queue, frames_running, dropped
// and the thread list. The thread hold and the post hold have their own locks.
std::mutex lock;
std::vector<std::string> features;
std::map<std::string, std::string> product_values, files;
std::vector<std::string> log_lines, extension_calls, thread_names;
std::vector<CapturedEvent> events;
std::vector<std::thread> threads;
std::atomic<bool> quitting{false};
// Added by AdvanceClock to what GetTime returns. Reset leaves it as it is.
std::atomic<int> clock_offset{0};
// CallExtension returns a pointer into this string, so each answered call overwrites the text of
// the one before.
std::string answer;
EngineServices table;
// Captured during static initialisation. Sleep and LockMutex use it to tell the test's own thread
// from engine threads.
const std::thread::id test_thread = std::this_thread::get_id();
std::mutex hold_lock;
std::condition_variable hold_changed;
bool holding = false;
int held = 0;
// Destroyed mutexes stay allocated, so that a thread locking one afterwards is counted instead
// of blocking on freed memory.
std::vector<EngineMutex*>* destroyed_mutexes = new std::vector<EngineMutex*>();
// Counts locks taken on a mutex after DestroyMutex marked it.
std::atomic<int> destroyed_locks{0};
// Events waiting for the frame's dispatch, with the blocks their words carry.
struct QueuedEvent {
  ProgramEvent event;
  void* addresses[8];
};
std::vector<QueuedEvent> queue;
bool frames_running = false;
// Events posted before StartFrames. Their blocks are freed at once.
int dropped = 0;
std::mutex post_hold_lock;
std::condition_variable post_hold_changed;
// hold_next_post is one-shot: the first post that sees it clears it and waits while post_held is
// true.
bool hold_next_post = false, post_held = false;

// Formats before taking the lock. vsnprintf truncates a line longer than 2047 characters.
void AddLine(const char* format, va_list arguments) {
  char line[2048];
  vsnprintf(line, sizeof line, format, arguments);
  std::lock_guard<std::mutex> hold(lock);
  log_lines.push_back(line);
}

int OV_CALL Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AddLine(format, arguments);
  va_end(arguments);
  return 0;
}
// The level is ignored. Fill also puts this function in the report slot.
int OV_CALL LogLevel(int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AddLine(format, arguments);
  va_end(arguments);
  return 0;
}
// Only the test's thread skips its sleep during a hold. Engine threads always sleep the full time.
void OV_CALL Sleep(int milliseconds) {
  if (std::this_thread::get_id() == test_thread) {
    std::lock_guard<std::mutex> hold(hold_lock);
    if (holding) return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
// start is fixed at the first call, and the result is offset by 1 so a first reading is not 0
// while the offset is not negative. Example: 10 ms after the first call, following
// AdvanceClock(2500), gives 10 + 2500 + 1 = 2511.
int OV_CALL GetTime() {
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<int>(elapsed.count()) + clock_offset.load() + 1;
}
EngineMutex* OV_CALL CreateMutex(const char*) { return new EngineMutex(); }
void OV_CALL DestroyMutex(EngineMutex* mutex) {
  std::lock_guard<std::mutex> hold(lock);
  mutex->destroyed = true;
  destroyed_mutexes->push_back(mutex);
}
// Only engine threads are held; each raises held while it waits. The destroyed check comes before
// locking, and the lock itself still works because the memory was never freed.
void OV_CALL LockMutex(EngineMutex* mutex) {
  if (std::this_thread::get_id() != test_thread) {
    std::unique_lock<std::mutex> hold(hold_lock);
    if (holding) {
      ++held;
      hold_changed.wait(hold, [] { return !holding; });
      --held;
    }
  }
  if (mutex->destroyed) ++destroyed_locks;
  mutex->mutex.lock();
}
void OV_CALL UnlockMutex(EngineMutex* mutex) { mutex->mutex.unlock(); }
// Each thread's name is recorded, with null as an empty name. The returned handle is always the
// same non-null value, and the last argument is ignored. The threads end only through JoinThreads.
void* OV_CALL CreateThread(const char* name, OV_ThreadFunction function, void* argument, int) {
  std::lock_guard<std::mutex> hold(lock);
  thread_names.push_back(name ? name : "");
  threads.emplace_back([function, argument] { function(argument); });
  return reinterpret_cast<void*>(1);
}
ProgramInterface* OV_CALL QuitEngine() {
  quitting = true;
  return nullptr;
}
ov_bool OV_CALL IsQuitting() { return quitting.load(); }
// A null word matches no feature.
ov_bool OV_CALL HasFeature(const char* word) {
  std::lock_guard<std::mutex> hold(lock);
  for (const std::string& feature : features)
    if (word && feature == word) return 1;
  return 0;
}
// The pointer is into the map's value, so it lives until that key is set again or Reset clears the
// map. A null key is looked up as "".
const char* OV_CALL GetProductValue(const char* key) {
  std::lock_guard<std::mutex> hold(lock);
  auto found = product_values.find(key ? key : "");
  return found == product_values.end() ? nullptr : found->second.c_str();
}
const char* OV_CALL CallExtension(const char* name, const char* argument, ...) {
  std::lock_guard<std::mutex> hold(lock);
  std::string text = argument ? argument : "";
  extension_calls.push_back(std::string(name) + "|" + text);
  if (strcmp(name, "GetNativeOSPath") == 0) {
    size_t colon = text.find("://");
    answer = "C:/game/" + (colon == std::string::npos ? text : text.substr(colon + 3));
    return answer.c_str();
  }
  if (strcmp(name, "ConvertNativeOSPathToStaticPath") == 0) {
    answer = "ugc://" + text.substr(text.find_last_of('/') + 1);
    return answer.c_str();
  }
  return nullptr;
}
// Only modes starting with 'r' and names given to AddFile open. Anything else gives null.
FileHandle* OV_CALL OpenFileSlot(const char* name, const char* mode) {
  std::lock_guard<std::mutex> hold(lock);
  if (!name || !mode || mode[0] != 'r') return nullptr;
  auto found = files.find(name);
  if (found == files.end()) return nullptr;
  auto* file = new OpenedFile();
  file->name = name;
  file->content = found->second;
  file->handle.name = file->name.c_str();
  file->handle.size = static_cast<int>(file->content.size());
  file->handle.file = file;
  return &file->handle;
}
// Deletes the OpenedFile that contains the handle, so the handle cannot be used afterwards.
int OV_CALL CloseFile(FileHandle* handle) {
  delete static_cast<OpenedFile*>(handle->file);
  return 0;
}
// Copies at most what remains after position. Example: 6 bytes of content at position 4 with count
// 10 copies 2 bytes and returns 2; at the end it returns 0.
int OV_CALL ReadFile(void* buffer, int count, FileHandle* handle) {
  auto* file = static_cast<OpenedFile*>(handle->file);
  size_t n = std::min(static_cast<size_t>(count), file->content.size() - file->position);
  memcpy(buffer, file->content.data() + file->position, n);
  file->position += n;
  return static_cast<int>(n);
}
// calloc zeroes the fields not set here. At least one byte is allocated so that data is non-null
// for a count of 0.
ByteBuffer* OV_CALL CreateBuffer(int count) {
  auto* buffer = static_cast<ByteBuffer*>(calloc(1, sizeof(ByteBuffer)));
  buffer->data = static_cast<unsigned char*>(malloc(count > 0 ? count : 1));
  buffer->capacity = count;
  return buffer;
}
void OV_CALL FreeBuffer(ByteBuffer* buffer) {
  if (!buffer) return;
  free(buffer->data);
  free(buffer);
}
void* OV_CALL Alloc(unsigned count) { return malloc(count); }
void OV_CALL Free(void* block) { free(block); }
// Frees all eight slots; null slots are no-ops.
void FreeBlocks(void* const* addresses) {
  for (int i = 0; i < 8; ++i) free(addresses[i]);
}
// The hold sits at entry, before anything is queued, as if the thread were descheduled there. With
// null address_words all eight addresses stay null. Before frames run the event is counted as
// dropped and its blocks are freed; otherwise the blocks live until DispatchEvents.
void OV_CALL PostOwnedEvent(const ProgramEvent* event, void* const address_words[8]) {
  {
    std::unique_lock<std::mutex> hold(post_hold_lock);
    if (hold_next_post) {
      hold_next_post = false;
      post_held = true;
      post_hold_changed.wait(hold, [] { return !post_held; });
    }
  }
  QueuedEvent queued{*event, {}};
  for (int i = 0; i < 8 && address_words; ++i) queued.addresses[i] = address_words[i];
  std::lock_guard<std::mutex> hold(lock);
  if (!frames_running) {
    ++dropped;
    FreeBlocks(queued.addresses);
    return;
  }
  queue.push_back(queued);
}
// An event without blocks (the service-table slot).
void OV_CALL PostEvent(const ProgramEvent* event) { PostOwnedEvent(event, nullptr); }
// The record handed out by Host: its own size, then the post function that takes ownership of
// blocks.
const ExtensionModuleHost host = {static_cast<int>(sizeof(ExtensionModuleHost)), PostOwnedEvent};
// Zeroes the whole event before setting its type, and returns the type.
int OV_CALL InitEvent(ProgramEvent* event, int type) {
  memset(event, 0, sizeof *event);
  event->type = type;
  return type;
}

// With an address array, a word's real address is used. Otherwise the word itself is read as a
// 32-bit address, zero-extended. Either way a zero gives null, and Capture then records no text.
const char* Address(const ProgramEvent* event, void* const* addresses, int word) {
  if (addresses) return static_cast<const char*>(addresses[word]);
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(event->word[word])));
}

}  // namespace

const EngineServices* Fill();

// Words that carry text, by event type: 17 and 19 use words 1 and 2, 33 uses word 1, and 34 uses
// words 1 and 5. Texts and scores are copied, so the record outlives the freed blocks. For type
// 19, word 6 gives the number of LeaderboardScore records in word 7's block.
void Capture(const ProgramEvent* event, void* const* addresses) {
  CapturedEvent captured;
  captured.type = event->type;
  memcpy(captured.word, event->word, sizeof captured.word);
  std::vector<int> text_words;
  switch (event->type) {
    case 17: text_words = {1, 2}; break;
    case 19: text_words = {1, 2}; break;
    case 33: text_words = {1}; break;
    case 34: text_words = {1, 5}; break;
    default: break;
  }
  for (int word : text_words) {
    if (const char* text = Address(event, addresses, word)) {
      captured.text[word] = text;
      captured.has_text[word] = true;
    }
  }
  if (event->type == 19 && event->word[6] > 0) {
    const auto* scores = reinterpret_cast<const LeaderboardScore*>(Address(event, addresses, 7));
    captured.scores.assign(scores, scores + event->word[6]);
  }
  std::lock_guard<std::mutex> hold(lock);
  events.push_back(captured);
}

const ExtensionModuleHost* Host() { return &host; }

void StartFrames() {
  std::lock_guard<std::mutex> hold(lock);
  frames_running = true;
}

int DroppedEvents() {
  std::lock_guard<std::mutex> hold(lock);
  return dropped;
}

// The queue is swapped out first, because Capture takes the same non-recursive lock. An event
// whose eight addresses are all null is decoded from its words.
void DispatchEvents() {
  std::vector<QueuedEvent> taken;
  {
    std::lock_guard<std::mutex> hold(lock);
    taken.swap(queue);
  }
  for (QueuedEvent& queued : taken) {
    bool carries = false;
    for (void* address : queued.addresses) carries |= address != nullptr;
    Capture(&queued.event, carries ? queued.addresses : nullptr);
    FreeBlocks(queued.addresses);
  }
}

void HoldNextPost() {
  std::lock_guard<std::mutex> hold(post_hold_lock);
  hold_next_post = true;
}
bool PostHeld() {
  std::lock_guard<std::mutex> hold(post_hold_lock);
  return post_held;
}
// Clears hold_next_post too, so an unused hold cannot catch a later post. Waiters are notified
// after unlocking.
void ReleasePost() {
  {
    std::lock_guard<std::mutex> hold(post_hold_lock);
    post_held = false;
    hold_next_post = false;
  }
  post_hold_changed.notify_all();
}

// Fill runs once, on the first call. The local static makes that first call thread-safe.
const EngineServices* Services() {
  static const EngineServices* filled = Fill();
  return filled;
}

// Value-initialising the table leaves every slot not set below as null.
const EngineServices* Fill() {
  table = EngineServices{};
  table.OV_Log = Log;
  table.OV_LogLevel = LogLevel;
  table.OV_Report = LogLevel;
  table.OV_Sleep = Sleep;
  table.OV_GetTime = GetTime;
  table.OV_CreateMutex = CreateMutex;
  table.OV_DestroyMutex = DestroyMutex;
  table.OV_LockMutex = LockMutex;
  table.OV_UnlockMutex = UnlockMutex;
  table.OV_CreateThread = CreateThread;
  table.OV_Quit = QuitEngine;
  table.OV_IsQuitting = IsQuitting;
  table.OV_HasFeature = HasFeature;
  table.OV_GetProductValue = GetProductValue;
  table.OV_CallExtension = CallExtension;
  table.OV_OpenFile = OpenFileSlot;
  table.OV_CloseFile = CloseFile;
  table.OV_ReadFile = ReadFile;
  table.OV_CreateBuffer = CreateBuffer;
  table.OV_FreeBuffer = FreeBuffer;
  table.OV_Alloc = Alloc;
  table.OV_Free = Free;
  table.OV_PostEvent = PostEvent;
  table.OV_InitEvent = InitEvent;
  return &table;
}

// Queued blocks are freed before the queue is cleared. The clock offset, both holds, the thread
// list and the destroyed-mutex count are left as they are.
void Reset() {
  std::lock_guard<std::mutex> hold(lock);
  features.clear();
  product_values.clear();
  files.clear();
  log_lines.clear();
  extension_calls.clear();
  thread_names.clear();
  events.clear();
  for (QueuedEvent& queued : queue) FreeBlocks(queued.addresses);
  queue.clear();
  frames_running = false;
  dropped = 0;
  quitting = false;
}

void SetFeatures(const std::vector<std::string>& words) {
  std::lock_guard<std::mutex> hold(lock);
  features = words;
}
void SetProductValue(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> hold(lock);
  product_values[key] = value;
}
void AddFile(const std::string& name, const std::string& content) {
  std::lock_guard<std::mutex> hold(lock);
  files[name] = content;
}
void Quit() { quitting = true; }

// It loops because joined threads may have started new ones. The deadline is checked only after a
// round of joins, so a join itself can run past it. A round that ends past the deadline returns
// false.
bool JoinThreads(int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    std::vector<std::thread> taken;
    {
      std::lock_guard<std::mutex> hold(lock);
      taken.swap(threads);
    }
    if (taken.empty()) return true;
    for (std::thread& thread : taken) thread.join();
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

void AdvanceClock(int milliseconds) { clock_offset += milliseconds; }

// Affects only LockMutex on engine threads and Sleep on the test's thread.
void HoldThreads() {
  std::lock_guard<std::mutex> hold(hold_lock);
  holding = true;
}
int HeldThreads() {
  std::lock_guard<std::mutex> hold(hold_lock);
  return held;
}
int DestroyedMutexLocks() { return destroyed_locks.load(); }
void ReleaseThreads() {
  {
    std::lock_guard<std::mutex> hold(hold_lock);
    holding = false;
  }
  hold_changed.notify_all();
}

// Each accessor returns a copy taken under the lock, so the caller can read it while engine
// threads keep recording.
std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> hold(lock);
  return log_lines;
}
std::vector<std::string> ExtensionCalls() {
  std::lock_guard<std::mutex> hold(lock);
  return extension_calls;
}
std::vector<std::string> ThreadNames() {
  std::lock_guard<std::mutex> hold(lock);
  return thread_names;
}
std::vector<CapturedEvent> Events() {
  std::lock_guard<std::mutex> hold(lock);
  return events;
}

}  // namespace fake_engine
