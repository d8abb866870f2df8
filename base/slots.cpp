/*
 * Keeps a once-only report flag for each table slot and each sub-table entry, plus the placeholder
 * call noted for each table slot. OVI_IsPlaceholder reads the slot's current pointer straight out
 * of service_table and compares it with the noted call.
 */
#include "base/slots.h"

#include <string.h>

#include <atomic>

#include "base/log.h"

namespace {

// Sub-table entries use the indexes from OV_SERVICE_SLOTS upward.
std::atomic<bool> placeholder_reported[OV_SERVICE_SLOTS + OVI_SUB_PLACEHOLDERS];
// The placeholder call put into each slot, to recognise it there later.
void (*placeholder_calls[OV_SERVICE_SLOTS])();

}  // namespace

void OVI_ReportPlaceholder(int id, const char* name) {
  // exchange returns the previous flag, so only the first caller for an id logs, even when threads
  // race.
  if (!placeholder_reported[id].exchange(true))
    OV_LogLevel(LOG_WARNING, "%s is not available yet; the call does nothing.", name);
}

void OVI_ResetPlaceholderReports() {
  for (std::atomic<bool>& reported : placeholder_reported) reported = false;
}

void OVI_NotePlaceholder(int slot, void (*call)()) { placeholder_calls[slot] = call; }

bool OVI_IsPlaceholder(int slot) {
  if (slot < 0 || slot >= OV_SERVICE_SLOTS || !placeholder_calls[slot]) return false;
  void (*held)();
  // Reads the slot as a pointer-sized field at slot times pointer size, the layout OVI_SLOT_OF
  // numbers slots by.
  memcpy(&held, reinterpret_cast<const char*>(&service_table) + slot * sizeof held, sizeof held);
  return held == placeholder_calls[slot];
}
