#include "base/console.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/text.h"
#include "base/threads.h"

namespace {

enum {
  CHAR_BACKSPACE = OV_KEY_BACKSPACE,
  CHAR_RETURN = OV_KEY_RETURN,
  KEY_TAB = OV_KEY_TAB,
  KEY_SHIFT = OV_KEY_SHIFT,
  KEY_CONTROL = OV_KEY_CONTROL,
  KEY_PAGE_UP = OV_KEY_PAGEUP,
  KEY_PAGE_DOWN = OV_KEY_PAGEDOWN,
  KEY_END = OV_KEY_END,
  KEY_HOME = OV_KEY_HOME,
  KEY_LEFT = OV_KEY_LEFT,
  KEY_UP = OV_KEY_UP,
  KEY_RIGHT = OV_KEY_RIGHT,
  KEY_DOWN = OV_KEY_DOWN,
  KEY_DELETE = OV_KEY_DELETE,
  KEY_V = OV_KEY_V,
};

struct Command {
  std::string name;
  std::string description;
};

struct Console {
  bool open;
  float open_amount;
  float blink;
  std::string input;
  int cursor;
  std::vector<std::string> history;
  int history_index;
  bool history_browsing;
  int scroll;
  bool ctrl_held;
  bool shift_held;
  int toggle_key;
  // Set when the toggle key's press toggled: the character event the same keystroke brings next
  // (a toggle key that types a character, such as Tab) is taken without toggling again.
  bool toggle_character_pending;
  std::vector<Command> commands;
  std::string autocomplete_text;
};

Console console;
// Commands are registered from any thread under the log's mutex; the completion text is rebuilt
// on the main thread, which reads it while drawing.
std::atomic<bool> autocomplete_stale;

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The first command that begins with the text (letters without case), else the first whose name
// contains it; null when none does. The caller holds the log's mutex.
const Command* FindCommand(const std::string& text) {
  std::string wanted = Lower(text);
  for (const Command& command : console.commands)
    if (Lower(command.name).compare(0, wanted.size(), wanted) == 0) return &command;
  for (const Command& command : console.commands)
    if (Lower(command.name).find(wanted) != std::string::npos) return &command;
  return nullptr;
}

void RebuildAutocomplete() {
  autocomplete_stale = false;
  std::string wanted = Lower(console.input);
  MutexGuard lock(OVI_LogMutex());
  console.autocomplete_text = "Autocomplete (tab): ";
  bool first = true;
  for (const Command& command : console.commands) {
    if (Lower(command.name).compare(0, wanted.size(), wanted) != 0) continue;
    if (!first) console.autocomplete_text += ' ';
    console.autocomplete_text += "|#ffaa55|" + command.name + "|#ffffff|";
    first = false;
  }
}

// The input line is UTF-8 and its cursor a byte offset on a character's first byte.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The text as valid UTF-8 cut to at most room bytes without splitting a character.
std::string FitInput(const std::string& text, size_t room) {
  std::string valid = OVI_ValidUtf8(text.c_str());
  return valid.substr(0, OVI_Utf8CutLength(valid.c_str(), room));
}

void SetInput(const std::string& text) {
  console.input = FitInput(text, CONSOLE_INPUT_SIZE - 1);
  console.cursor = static_cast<int>(console.input.size());
}

// The byte offsets of the characters before and after the cursor.
int PreviousCharacter() {
  int at = console.cursor;
  while (at > 0 && Continuation(console.input[static_cast<size_t>(--at)])) {
  }
  return at;
}
int NextCharacter() {
  int at = console.cursor, length = static_cast<int>(console.input.size());
  if (at < length) ++at;
  while (at < length && Continuation(console.input[static_cast<size_t>(at)])) ++at;
  return at;
}

void ScrollBy(int lines) {
  console.scroll += lines;
  int limit = OVI_LogEntryCount() > 0 ? OVI_LogEntryCount() - 1 : 0;
  if (console.scroll > limit) console.scroll = limit;
  if (console.scroll < 0) console.scroll = 0;
}

void EnterLine() {
  std::string line = console.input;
  OV_Log("%s", line.c_str());
  console.history.push_back(line);
  console.history_browsing = false;
  if (line.size() > 1 && line[0] == '#' && isdigit(static_cast<unsigned char>(line[1]))) {
    // Scroll so that line n is the newest one shown.
    int target = atoi(line.c_str() + 1);
    console.scroll = 0;
    ScrollBy(OVI_LogLineNumber() - target);
  } else {
    char* text = static_cast<char*>(malloc(line.size() + 1));
    memcpy(text, line.c_str(), line.size() + 1);
    ProgramEvent event = {};
    event.type = OV_EVENT_CONSOLE_LINE;
    event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(text));
    void* owned[] = {text};
    OVI_PostOwnedEvent(&event, owned, 1);
  }
  SetInput("");
}

void Paste() {
  const char* clipboard = service_table.OV_CallExtension("Clipboard_GetText", nullptr);
  if (!clipboard) return;
  std::string text;
  for (const char* c = clipboard; *c && *c != '\n' && *c != '\r'; ++c) text += *c;
  size_t room = console.input.size() < 510 ? 510 - console.input.size() : 0;
  text = FitInput(text, room);
  console.input.insert(static_cast<size_t>(console.cursor), text);
  console.cursor += static_cast<int>(text.size());
}

// A typed character is stored as UTF-8 (codes 128 to 255 are Latin-1 characters, the same code
// points), so that the console's font can show the line.
void Character(int code) {
  if (code == CHAR_BACKSPACE) {
    int start = PreviousCharacter();
    console.input.erase(static_cast<size_t>(start), static_cast<size_t>(console.cursor - start));
    console.cursor = start;
  } else if (code == CHAR_RETURN) {
    EnterLine();
  } else if (code > 31 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
    std::string bytes;
    OVI_AppendUtf8(static_cast<unsigned>(code), &bytes);
    if (console.input.size() + bytes.size() > CONSOLE_INPUT_SIZE - 1) return;
    console.input.insert(static_cast<size_t>(console.cursor), bytes);
    console.cursor += static_cast<int>(bytes.size());
  }
}

void KeyPressed(int key) {
  int length = static_cast<int>(console.input.size());
  switch (key) {
    case KEY_CONTROL: console.ctrl_held = true; break;
    case KEY_SHIFT: console.shift_held = true; break;
    case KEY_DELETE:
      console.input.erase(static_cast<size_t>(console.cursor), static_cast<size_t>(NextCharacter() - console.cursor));
      break;
    case KEY_HOME:
      if (console.ctrl_held) ScrollBy(OVI_LogEntryCount());
      else console.cursor = 0;
      break;
    case KEY_END:
      if (console.ctrl_held) console.scroll = 0;
      else console.cursor = length;
      break;
    case KEY_LEFT: console.cursor = PreviousCharacter(); break;
    case KEY_RIGHT: console.cursor = NextCharacter(); break;
    case KEY_PAGE_UP: ScrollBy(10); break;
    case KEY_PAGE_DOWN: ScrollBy(-10); break;
    case KEY_UP:
      if (console.ctrl_held) {
        ScrollBy(1);
      } else if (!console.history.empty()) {
        if (!console.history_browsing) {
          console.history_browsing = true;
          console.history_index = static_cast<int>(console.history.size()) - 1;
        } else if (console.history_index > 0) {
          --console.history_index;
        }
        SetInput(console.history[static_cast<size_t>(console.history_index)]);
      }
      break;
    case KEY_DOWN:
      if (console.ctrl_held) {
        ScrollBy(-1);
      } else if (console.history_browsing) {
        if (++console.history_index >= static_cast<int>(console.history.size())) {
          console.history_browsing = false;
          SetInput("");
        } else {
          SetInput(console.history[static_cast<size_t>(console.history_index)]);
        }
      }
      break;
    case KEY_TAB: {
      MutexGuard lock(OVI_LogMutex());
      const Command* command = FindCommand(console.input);
      if (command) SetInput(command->name);
      break;
    }
    case KEY_V:
      if (console.ctrl_held) Paste();
      break;
    default: break;
  }
}

}  // namespace

void OVI_ResetConsole(int toggle_key) {
  console = Console();
  console.toggle_key = toggle_key;
  RebuildAutocomplete();
}

bool OVI_ConsoleHandleEvent(const ProgramEvent* event) {
  if (!OVI_LogEnabled() || event->type == OV_EVENT_CONSOLE_LINE) return false;
  if (event->type == OV_EVENT_KEY_RELEASED) {
    console.toggle_character_pending = false;  // the keystroke is over
    // Modifier releases are followed open or closed, so a Ctrl let go while the console was
    // closed does not stay held. A key the program saw go down (pressed before the console
    // opened) also reaches it going up; only releases of keys typed into the console are kept.
    if (event->word[0] == KEY_CONTROL) console.ctrl_held = false;
    if (event->word[0] == KEY_SHIFT) console.shift_held = false;
    int code = event->word[0];
    bool program_saw_it_down = code >= 0 && code < KEY_CODES && key_states[code] != 0;
    return console.open && !program_saw_it_down;
  }
  bool typed = event->type == OV_EVENT_CHARACTER || event->type == OV_EVENT_KEY_PRESSED;
  bool pending = console.toggle_character_pending;
  if (typed) console.toggle_character_pending = false;
  if (typed && event->word[0] == console.toggle_key) {
    if (event->type == OV_EVENT_CHARACTER && pending) return true;
    console.toggle_character_pending = event->type == OV_EVENT_KEY_PRESSED;
    console.open = !console.open;
    if (core.program) core.program->video.console_open = console.open;
    return true;
  }
  if (!console.open) return false;
  switch (event->type) {
    case OV_EVENT_CHARACTER: Character(event->word[0]); break;
    case OV_EVENT_KEY_PRESSED: KeyPressed(event->word[0]); break;
    default: return false;  // pointer and other events still reach the program
  }
  RebuildAutocomplete();
  return true;
}

void OVI_AnimateConsole(float seconds) {
  if (!OVI_LogEnabled()) return;
  if (autocomplete_stale) RebuildAutocomplete();
  console.open_amount += (console.open ? 4.0f : -4.0f) * seconds;
  if (console.open_amount < 0.0f) console.open_amount = 0.0f;
  if (console.open_amount > 1.0f) console.open_amount = 1.0f;
  console.blink += seconds;
  while (console.blink >= 1.0f) console.blink -= 1.0f;
}

bool OVI_ConsoleOpen() { return console.open; }
float OVI_ConsoleOpenAmount() { return console.open_amount; }
float OVI_ConsoleBlink() { return console.blink; }
const char* OVI_ConsoleInput() { return console.input.c_str(); }
int OVI_ConsoleCursor() { return console.cursor; }
int OVI_ConsoleScroll() { return console.scroll; }
const char* OVI_ConsoleAutocompleteText() { return console.autocomplete_text.c_str(); }
int OVI_ConsoleCommandCount() {
  MutexGuard lock(OVI_LogMutex());
  return static_cast<int>(console.commands.size());
}

void OV_CALL OV_AddConsoleCommand(const char* name, const char* description) {
  if (!name) return;
  {
    MutexGuard lock(OVI_LogMutex());
    if (FindCommand(name)) return;
    console.commands.push_back(Command{name, description ? description : ""});
  }
  if (OV_IsMainThread()) RebuildAutocomplete();
  else autocomplete_stale = true;
}
