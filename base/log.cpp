/*
 * Collects log lines at four counted levels, echoes each to a sink or standard error, keeps the
 * newest in memory for the console and appends each to a dated file. OV_Log and OV_LogLevel drop
 * lines below the verbose level before formatting them. They format under PRINT and hand the text
 * to OVI_WriteLine, which splits it into lines, lets the thread's LogCapture keep warnings and
 * errors, and passes each line to WriteOneLine. Lines are stored only between OVI_StartLogging and
 * OVI_CloseConsole, under the OV_CONSOLE mutex. OV_Report raises each text's popup once in
 * developer mode, and popups from other threads are queued for OVI_ShowQueuedPopups.
 */
#include "base/log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/popups.h"
#include "base/service_table.h"
#include "base/threads.h"
#include "os/ov_os.h"

namespace {

const char* const level_names[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};

struct StoredEntry {
  LogEntry header;  // its text pointer stays null; the text lives beside it
  std::string text;
};

struct LogState {
  bool enabled;
  bool file_enabled;
  char file_name[261];
  int verbose_level;
  // counts grows per level 0..3 even for lines below the verbose level; line_number grows only for
  // stored entries.
  int counts[4];
  int line_number;
  std::deque<StoredEntry> entries;
};

LogState state;
// Set while this thread appends to the log file: whatever the file operations log about the log
// file itself is dropped instead of being written back into it (which would recurse).
thread_local bool writing_log_file;
EngineMutex* console_mutex;  // "OV_CONSOLE"
std::mutex sink_mutex;       // guards the sink and the stderr echo, also before the log starts
OVI_LogSink log_sink;
// Guarded by PRINT; a text raises its popup only the first time it is reported.
std::set<std::string> reported_texts;
std::vector<std::pair<int, std::string>> popup_queue;  // guarded by "PRINT"

// The line as the log file holds it.
std::string FileLine(int line_number, const OV_Date& date, const char* thread, const char* text) {
  char line[LOG_FORMAT_BUFFER + 128];
  // The stored text of levels 1..3 already carries its "[LEVEL] " prefix.
  if (thread[0])
    snprintf(line, sizeof line, "%.4d: [%.2d:%.2d.%.2d] [%s]> %s", line_number, date.hour, date.minute, date.second,
             thread, text);
  else
    snprintf(line, sizeof line, "%.4d: [%.2d:%.2d.%.2d] %s", line_number, date.hour, date.minute, date.second, text);
  return line;
}

// The file is opened, appended and closed for every line, so nothing logged before a crash is
// lost and no handle is shared between threads. Callers hold "OV_CONSOLE" so lines never mix.
void AppendToFile(const std::string& line) {
  writing_log_file = true;
  if (FileHandle* file = service_table.OV_OpenFile(state.file_name, "ab")) {
    std::string text = line;
    if (text.empty() || text.back() != '\n') text += '\n';
    service_table.OV_WriteFile(text.data(), static_cast<int>(text.size()), file);
    service_table.OV_FlushFile(file);
    service_table.OV_CloseFile(file);
  }
  writing_log_file = false;
}

void WriteOneLine(int level, const char* text, size_t length) {
  if (writing_log_file) return;
  // Levels outside 0..7 are written as errors; levels 4..7 pass through but are never counted.
  if (level < 0 || level > 7) level = LOG_ERROR;
  int counted = level <= 3 ? level : -1;
  std::string body(text, length);
  // Unattended runs also echo every line to standard error, for a game's CI.
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    // The sink or stderr echo runs before the enabled check, so it works before logging starts and
    // with the console off.
    if (level >= state.verbose_level && !body.empty()) {
      if (log_sink) log_sink(level, body.c_str());
      else if (core.unattended) fprintf(stderr, "%s: %s\n", OVI_LevelName(level), body.c_str());
    }
  }
  if (!state.enabled) return;

  MutexGuard lock(console_mutex);
  if (counted >= 0) ++state.counts[counted];
  // A line below the verbose level is still counted, but it is neither stored nor written to the
  // file.
  if (level < state.verbose_level || body.empty()) return;
  StoredEntry entry = {};
  entry.header.level = level;
  entry.header.line_number = ++state.line_number;
  OV_GetDate(&entry.header.date);
  OVI_CurrentThreadName(entry.header.thread, sizeof entry.header.thread);
  // Example: level 2 with "x" stores "[ERROR] x"; every other level stores the body unchanged.
  entry.text = level >= 1 && level <= 3 ? std::string("[") + level_names[level] + "] " + body : body;
  if (state.file_enabled)
    AppendToFile(FileLine(entry.header.line_number, entry.header.date, entry.header.thread, entry.text.c_str()));
  state.entries.push_back(std::move(entry));
  // Past the cap, the two oldest entries go and a "..." marker dated like the newest entry takes
  // the front. From then on, each new line removes the marker and one entry and re-adds the
  // marker, so the deque stays at LOG_MAX_ENTRIES.
  if (state.entries.size() > LOG_MAX_ENTRIES) {
    StoredEntry dots = {};
    dots.header.level = LOG_SYSTEM;
    dots.header.date = state.entries.back().header.date;
    dots.text = "...";
    state.entries.pop_front();
    state.entries.pop_front();
    state.entries.push_front(std::move(dots));
  }
}

// Formats under "PRINT" (once the engine mutexes exist) into the 4096-byte buffer.
std::string Format(const char* format, va_list arguments) {
  char text[LOG_FORMAT_BUFFER];
  {
    MutexGuard lock(MUTEX_PRINT);
    // A null format prints nothing; longer results are truncated to the buffer.
    vsnprintf(text, sizeof text, format ? format : "", arguments);
  }
  return text;
}

void FormatAndWrite(int level, const char* format, va_list arguments) {
  OVI_WriteLine(level, Format(format, arguments).c_str());
}

// A line below the verbose level is counted but never formatted.
bool BelowVerboseLevel(int level) {
  if (state.verbose_level <= level) return false;
  // Only levels 0..3 are counted, and only while the log is enabled. Example: with verbose level
  // 2, OV_Log counts one info line and returns without formatting.
  if (state.enabled && level >= 0 && level <= 3) {
    MutexGuard lock(console_mutex);
    ++state.counts[level];
  }
  return true;
}

}  // namespace

const char* OVI_LevelName(int level) { return level >= 0 && level <= 3 ? level_names[level] : "UNKNOWN"; }

namespace {
thread_local LogCapture* capture = nullptr;
}

// Each capture links to the thread's previous one and the destructor restores it, so captures must
// end in the reverse order of their creation.
LogCapture::LogCapture() : outer_(capture) { capture = this; }
LogCapture::~LogCapture() { capture = outer_; }

bool LogCapture::Keep(int level, const char* text) {
  if (!capture || (level != LOG_WARNING && level != LOG_ERROR)) return false;
  std::string& kept = capture->text_;
  if (!kept.empty()) kept += " / ";
  // Newlines become spaces and trailing spaces are trimmed: kept "a" plus "b\n" gives "a / b".
  for (const char* c = text; *c; ++c) kept += *c == '\n' ? ' ' : *c;
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return true;
}

void OVI_WriteLine(int level, const char* text) {
  if (!text || LogCapture::Keep(level, text)) return;
  // A text of several lines becomes one entry per non-empty line.
  const char* start = text;
  for (;;) {
    const char* end = strchr(start, '\n');
    size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    // Empty lines are skipped unless the whole text is empty: "a\n\nb\n" writes "a" and "b", while
    // "" makes one call that is counted but not stored.
    if (length > 0 || (!end && start == text)) WriteOneLine(level, start, length);
    if (!end) break;
    start = end + 1;
  }
}

int OV_CALL OV_Log(const char* format, ...) {
  if (BelowVerboseLevel(LOG_INFO)) return 0;
  va_list arguments;
  va_start(arguments, format);
  FormatAndWrite(LOG_INFO, format, arguments);
  va_end(arguments);
  return 0;
}

int OV_CALL OV_LogLevel(int level, const char* format, ...) {
  if (BelowVerboseLevel(level)) return 0;
  va_list arguments;
  va_start(arguments, format);
  FormatAndWrite(level, format, arguments);
  va_end(arguments);
  return 0;
}

int OV_CALL OV_Report(int level, const char* format, ...) {
  if (state.verbose_level > level) return 0;
  va_list arguments;
  va_start(arguments, format);
  std::string text = Format(format, arguments);
  va_end(arguments);
  int kind = level >= 0 && level <= 3 ? level : LOG_ERROR;
  // Captures see system reports as errors and info reports as warnings, so a capture keeps reports
  // of every kind.
  if (LogCapture::Keep(kind == LOG_SYSTEM ? LOG_ERROR : kind == LOG_INFO ? LOG_WARNING : kind, text.c_str())) return 0;
  // Before the program is initialised, every report shows its popup at once, repeats included, in
  // developer mode or not.
  if (!core.program_initialized) {
    OVI_ShowPopup(kind, text.c_str());
    return 0;
  }
  if (!core.developer_mode) return 0;
  bool first;
  {
    MutexGuard lock(MUTEX_PRINT);
    first = reported_texts.insert(text).second;
  }
  // Repeats are logged too while the program runs; the result 1 marks a repeat, and 4 marks a
  // popup queued for the main thread.
  if (core.running) OV_LogLevel(level, "[POPUP] %s", text.c_str());
  if (!first) return 1;
  if (OV_IsMainThread() && core.running) return OVI_ShowPopup(kind, text.c_str());
  MutexGuard lock(MUTEX_PRINT);
  popup_queue.emplace_back(kind, text);
  return 4;
}

void OVI_ShowQueuedPopups() {
  std::vector<std::pair<int, std::string>> popups;
  {
    MutexGuard lock(MUTEX_PRINT);
    // Popups are shown outside the lock, so a blocking popup never holds PRINT, and reports raised
    // meanwhile are queued for the next call.
    popups.swap(popup_queue);
  }
  for (const auto& popup : popups)
    OVI_ShowPopup(popup.first, popup.second.c_str());
}

// Afterwards every text raises its popup again, and queued popups are discarded unseen.
void OVI_ResetReports() {
  reported_texts.clear();
  popup_queue.clear();
}

void OVI_StartLogging(bool console_enabled, bool file_enabled, int verbose_level) {
  OVI_CloseConsole();
  // A program mutex: equal names share one, so a restarted log finds it again.
  console_mutex = OV_CreateMutex("OV_CONSOLE");
  // The verbose level applies even with the console off, when only the sink or the stderr echo
  // sees lines.
  state.verbose_level = verbose_level;
  if (!console_enabled) return;
  state.file_enabled = file_enabled;
  if (file_enabled) {
    service_table.OV_CreateDirectory("logs://");
    // One byte more than the id field, so an id that fills its whole field still gets a
    // terminator; spaces then become dashes.
    char id[sizeof core.program->id + 1];
    snprintf(id, sizeof id, "%.*s", static_cast<int>(sizeof core.program->id), core.program ? core.program->id : "");
    for (char* c = id; *c; ++c)
      if (*c == ' ') *c = '-';
    OV_Date date;
    OV_GetDate(&date);
    snprintf(state.file_name, sizeof state.file_name, "logs://%s-%.4d-%.2d-%.2d-%.2d-%.2d.log", id, date.year, date.month,
             date.day, date.hour, date.minute);
    for (int number = 1; number <= 99; ++number) {
      FileHandle* existing = service_table.OV_OpenFile(state.file_name, "rb");
      if (!existing) break;
      service_table.OV_CloseFile(existing);
      snprintf(state.file_name, sizeof state.file_name, "logs://%s-%.4d-%.2d-%.2d-%.2d-%.2d-%d.log", id, date.year,
               date.month, date.day, date.hour, date.minute, number);
    }
    FileHandle* file = service_table.OV_OpenFile(state.file_name, "wb");
    if (file) {
      char header[128];
      int length = snprintf(header, sizeof header, "Tarnwick OV (API %.4d + core %.4d)\n--------------------------------\n",
                            OV_INTERFACE_VERSION, 2324);
      service_table.OV_WriteFile(header, length, file);
      service_table.OV_CloseFile(file);
    } else {
      // Without a file, logging still goes on in memory; enabled is set only afterwards, so the
      // warning below and the start line are stored.
      state.file_enabled = false;
      state.file_name[0] = 0;
    }
  }
  state.enabled = true;
  if (file_enabled && !state.file_enabled) OV_LogLevel(LOG_WARNING, "Unable to allocate file for the logs.\n");
  OV_Date date;
  OV_GetDate(&date);
  OV_Log("Logging started on %.2d-%.2d-%.2d.", date.year, date.month, date.day);
}

void OVI_CloseLog(int open_files, const char* const* names, int listed) {
  if (!state.enabled) return;
  OV_Log("ORVEL log: %d errors, %d warnings, %d infos.", state.counts[LOG_ERROR], state.counts[LOG_WARNING],
         state.counts[LOG_INFO]);
  OV_Log("%d files left open..", open_files);
  if (open_files > 0) OV_Log("The following files left open:");
  for (int i = 0; i < listed; ++i) OV_LogLevel(LOG_WARNING, "File '%s' left open.", names[i]);
}

void OVI_CloseConsole() {
  {
    MutexGuard lock(console_mutex);
    state.entries.clear();
    state.enabled = false;
    state.file_enabled = false;
    state.file_name[0] = 0;
    state.line_number = 0;
    memset(state.counts, 0, sizeof state.counts);
  }
  // Shutdown frees the program mutexes next; the closed log no longer takes this one.
  console_mutex = nullptr;
}

int OVI_LogEntryCount() {
  MutexGuard lock(console_mutex);
  return static_cast<int>(state.entries.size());
}

bool OVI_LogEntry(int index, LogEntry* out, char* text, int text_size) {
  MutexGuard lock(console_mutex);
  // An index outside the entries leaves out and text untouched. The text is cut to text_size, and
  // out->text points at the caller's buffer. Once trimming has begun, index 0 is the "..." marker.
  bool inside = index >= 0 && index < static_cast<int>(state.entries.size());
  if (inside) {
    const StoredEntry& entry = state.entries[static_cast<size_t>(index)];
    *out = entry.header;
    snprintf(text, static_cast<size_t>(text_size), "%s", entry.text.c_str());
    out->text = text;
  }
  return inside;
}

int OVI_LogCount(int level) { return level >= 0 && level <= 3 ? state.counts[level] : 0; }
int OVI_LogLineNumber() { return state.line_number; }
bool OVI_LogEnabled() { return state.enabled; }
const char* OVI_LogFileName() { return state.file_enabled ? state.file_name : ""; }
EngineMutex* OVI_LogMutex() { return console_mutex; }

void OVI_SetLogSink(OVI_LogSink sink) {
  // WriteOneLine takes this mutex too, so a sink is never replaced while it runs.
  std::lock_guard<std::mutex> lock(sink_mutex);
  log_sink = sink;
}

