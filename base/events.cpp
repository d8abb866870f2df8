// Events reach the program in the frame after they were posted, in posting order.
#include "base/events.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/console.h"
#include "base/core_state.h"
#include "base/threads.h"

// One word per key code: a keyboard press stores 3 and a release 0, and pointer 0 also stores its
// position as ints at KEY_MOUSE_X and KEY_MOUSE_Y.
int key_states[KEY_CODES];
float analog_values[KEY_CODES];
PointerState pointers[POINTERS];

namespace {

void (*render_target_announcer)();  // sends event 15 for each render target

struct QueuedEvent {
  ProgramEvent event;
  // Heap blocks the event's words point to; they are freed with free() once the event has been
  // dispatched, dropped or cleared.
  std::vector<void*> owned;
};

std::vector<QueuedEvent> event_queue;

// Pointer i's codes: position as analog values, buttons as key states.
enum {
  POINTER_X_CODE = OV_KEY_POINTER_X_BASE,
  POINTER_Y_CODE = OV_KEY_POINTER_Y_BASE,
  POINTER_LEFT_CODE = OV_KEY_POINTER_LEFT_BASE,
  POINTER_RIGHT_CODE = OV_KEY_POINTER_RIGHT_BASE,
  POINTER_CODE_STEP = OV_KEY_POINTER_STRIDE,
};

bool ValidCode(int code) { return code >= 0 && code < KEY_CODES; }

void UpdateInputStates(ProgramEvent* event) {
  switch (event->type) {
    case OV_EVENT_KEY_PRESSED:
    case OV_EVENT_KEY_RELEASED: {
      int code = event->word[0];
      // Code 0 and codes outside the table leave the states and the event's words untouched.
      if (code < 1 || code >= KEY_CODES) return;
      bool pressed = event->type == OV_EVENT_KEY_PRESSED;
      bool changed = pressed ? key_states[code] == 0 : key_states[code] != 0;
      // The low byte of word 1 becomes 1 only when the event changes the key's state: a press
      // repeated while the key is held, so its word is nonzero, gets 0.
      event->word[1] = (event->word[1] & ~0xff) | (changed ? 1 : 0);
      key_states[code] = pressed ? 3 : 0;
      return;
    }
    case OV_EVENT_POINTER_MOVED:
    case OV_EVENT_POINTER_PRESSED:
    case OV_EVENT_POINTER_RELEASED: {
      // Only the low byte of word 0 names the pointer; indexes from POINTERS up are ignored.
      int index = event->word[0] & 0xff;
      if (index >= POINTERS) return;
      PointerState& pointer = pointers[index];
      // Words 4 and 5 receive the previous position, truncated to ints, before the new one from
      // words 1 and 2 is stored.
      event->word[4] = static_cast<int>(pointer.x);
      event->word[5] = static_cast<int>(pointer.y);
      pointer.x = static_cast<float>(event->word[1]);
      pointer.y = static_cast<float>(event->word[2]);
      int codes = POINTER_CODE_STEP * index;
      analog_values[POINTER_X_CODE + codes] = pointer.x;
      analog_values[POINTER_Y_CODE + codes] = pointer.y;
      if (index == 0) {  // the mouse
        key_states[KEY_MOUSE_X] = event->word[1];
        key_states[KEY_MOUSE_Y] = event->word[2];
        analog_values[KEY_MOUSE_X] = pointer.x;
        analog_values[KEY_MOUSE_Y] = pointer.y;
      }
      if (event->type == OV_EVENT_POINTER_MOVED) return;
      int state = event->type == OV_EVENT_POINTER_PRESSED ? 3 : 0;
      // The button's code is the low 16 bits of word 3. Left and right update both the pointer
      // record and that pointer's own button word, and pointer 0 also sets the word of the
      // button's code itself.
      int code = event->word[3] & 0xffff;
      if (code == KEY_POINTER_LEFT) pointer.left = key_states[POINTER_LEFT_CODE + codes] = state;
      if (code == KEY_POINTER_RIGHT) pointer.right = key_states[POINTER_RIGHT_CODE + codes] = state;
      if (index == 0 && ValidCode(code)) key_states[code] = state;
      return;
    }
    default:
      return;
  }
}

}  // namespace

void OVI_SetRenderTargetAnnouncer(void (*announce)()) { render_target_announcer = announce; }

int OVI_DispatchEvent(ProgramEvent* event) {
  // An event the console takes reaches neither the input states nor the program, and counts as
  // answered 0.
  if (OVI_ConsoleHandleEvent(event)) return 0;
  UpdateInputStates(event);
  // Render targets lost their contents with the old screen: the program redraws them first.
  if (event->type == OV_EVENT_SCREEN_SIZE && render_target_announcer) render_target_announcer();
  ProgramInterface* program = core.program;
  if (!core.running || !program || !program->event) return 0;
  return program->event(*event);
}

void OVI_PostOwnedEvent(const ProgramEvent* event, void* const* owned, int owned_count) {
  if (!event) return;
  // Before the core is ready, the event is dispatched on a copy, because dispatch rewrites its
  // words, and the blocks it owns are freed at once.
  if (!core.core_ready) {
    ProgramEvent copy = *event;
    OVI_DispatchEvent(&copy);
    for (int i = 0; i < owned_count; ++i) free(owned[i]);
    return;
  }
  QueuedEvent queued{*event, std::vector<void*>(owned, owned + owned_count)};
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  event_queue.push_back(std::move(queued));
}

void OVI_PostExtensionEvent(const char* name, const char* text, const char* third) {
  const char* texts[3] = {name, text, third};
  void* copies[3] = {};
  ProgramEvent event = {};
  event.type = OV_EVENT_EXTENSION;
  int count = 0;
  // Copying stops at the first null text, so count is the number of words filled; a failed
  // allocation frees the earlier copies and posts nothing.
  for (; count < 3 && texts[count]; ++count) {
    size_t size = strlen(texts[count]) + 1;
    copies[count] = malloc(size);
    if (!copies[count]) {
      for (int i = 0; i < count; ++i) free(copies[i]);
      return;
    }
    memcpy(copies[count], texts[count], size);
    // Event words are 32 bits: the texts travel as addresses in the 32-bit runtime.
    event.word[count] = static_cast<int>(reinterpret_cast<intptr_t>(copies[count]));
  }
  OVI_PostOwnedEvent(&event, copies, count);
}

void OVI_DispatchQueuedEvents() {
  std::vector<QueuedEvent> taken;
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    // Swapping under the lock and dispatching after it lets handlers post new events: those land
    // in the emptied queue and wait for the next call.
    taken.swap(event_queue);
  }
  for (QueuedEvent& queued : taken) {
    OVI_DispatchEvent(&queued.event);
    for (void* block : queued.owned) free(block);
  }
}

void OVI_ClearEventQueue() {
  std::vector<QueuedEvent> taken;
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    taken.swap(event_queue);
  }
  for (QueuedEvent& queued : taken)
    for (void* block : queued.owned) free(block);
}

// Only the events are copied; the blocks their words point to still belong to the queued events,
// and the test runs with the queue locked.
std::vector<ProgramEvent> OVI_CopyQueuedEvents(bool (*kind)(int type)) {
  std::vector<ProgramEvent> copied;
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  for (const QueuedEvent& queued : event_queue)
    if (kind(queued.event.type)) copied.push_back(queued.event);
  return copied;
}

void OVI_DropQueuedEvents(bool (*kind)(int type)) {
  std::vector<QueuedEvent> dropped;
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    // stable_partition moves the events the test rejects to the front in their order, so the queue
    // stays in posting order; the matching tail is moved out and its blocks are freed after the
    // lock is released.
    auto kept = std::stable_partition(event_queue.begin(), event_queue.end(),
                                      [kind](const QueuedEvent& queued) { return !kind(queued.event.type); });
    dropped.assign(std::make_move_iterator(kept), std::make_move_iterator(event_queue.end()));
    event_queue.erase(kept, event_queue.end());
  }
  for (QueuedEvent& queued : dropped)
    for (void* block : queued.owned) free(block);
}

void OVI_ClearInputStates() {
  // Only the first 256 key words, the codes from KEY_POINTER_LEFT through 514, each pointer's
  // button words and the pointer records are cleared; analog values and the other key words keep
  // their values.
  memset(key_states, 0, 256 * sizeof key_states[0]);
  for (int code = KEY_POINTER_LEFT; code <= 514; ++code) key_states[code] = 0;
  for (int pointer = 0; pointer < POINTERS; ++pointer) {
    key_states[POINTER_LEFT_CODE + POINTER_CODE_STEP * pointer] = 0;
    key_states[POINTER_RIGHT_CODE + POINTER_CODE_STEP * pointer] = 0;
  }
  memset(pointers, 0, sizeof pointers);
}

void OVI_ResetInputStates() {
  memset(key_states, 0, sizeof key_states);
  memset(analog_values, 0, sizeof analog_values);
  memset(pointers, 0, sizeof pointers);
}

// Events posted by the program own nothing: the engine never frees the program's memory.
void OV_CALL OV_PostEvent(const ProgramEvent* event) { OVI_PostOwnedEvent(event, nullptr, 0); }

int OV_CALL OV_InitEvent(ProgramEvent* event, int type) {
  // A null event is left alone, yet the type is still returned.
  if (!event) return type;
  memset(event, 0, sizeof *event);
  event->type = type;
  return type;
}

int OV_CALL OV_GetKeyState(int key_code) {
  if (!ValidCode(key_code)) return 0;
  int state = key_states[key_code];
  // Reading a keyboard code clears bit 0: after a press stores 3, the first read returns 3 and
  // later reads return 2 until the release.
  if (key_code <= 255) key_states[key_code] &= ~1;
  return state;
}

void OV_CALL OV_SetKeyState(int key_code, int state) {
  if (ValidCode(key_code)) key_states[key_code] = state;
}

float OV_CALL OV_GetAnalogValue(int code) { return ValidCode(code) ? analog_values[code] : 0.0f; }

void OV_CALL OV_SetAnalogValue(int code, float value) {
  if (ValidCode(code)) analog_values[code] = value;
}
