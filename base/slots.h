// Placeholders for service-table slots whose subsystem is not built yet. Each placeholder has the
// slot's exact type, answers 0, false or null and logs once per slot that it was called, so a
// program never calls a null pointer and every result is well defined.
//
//   PLACEHOLDER(table, OV_GetSound);              // slot of the table
//   SUB_PLACEHOLDER(cloud, IsAvailable, 0);       // entry of a sub-table record
#pragma once

#include <stddef.h>

#include "base/service_table.h"
#include "orvel/orvel.h"

// Sub-table entries are numbered after the table's slots, up to this many.
enum { OVI_SUB_PLACEHOLDERS = 69 };

// Logs "<name> is not available yet; the call does nothing." the first time id is reported.
void OVI_ReportPlaceholder(int id, const char* name);
// Forgets which placeholders have reported (state reset): each logs once again.
void OVI_ResetPlaceholderReports();
// Remembers which call a slot's placeholder is (for OVI_IsPlaceholder).
void OVI_NotePlaceholder(int slot, void (*call)());

template <int Id, typename Signature>
struct Placeholder;

template <int Id, typename Result, typename... Arguments>
struct Placeholder<Id, Result(OV_CALL*)(Arguments...)> {
  static const char* name;
  static Result OV_CALL Call(Arguments...) {
    OVI_ReportPlaceholder(Id, name);
    return Result();
  }
};

template <int Id, typename Result, typename... Arguments>
struct Placeholder<Id, Result(OV_CALL*)(Arguments..., ...)> {
  static const char* name;
  static Result OV_CALL Call(Arguments..., ...) {
    OVI_ReportPlaceholder(Id, name);
    return Result();
  }
};

template <int Id, typename Result, typename... Arguments>
const char* Placeholder<Id, Result(OV_CALL*)(Arguments...)>::name;
template <int Id, typename Result, typename... Arguments>
const char* Placeholder<Id, Result(OV_CALL*)(Arguments..., ...)>::name;

#define OVI_SLOT_OF(member) static_cast<int>(offsetof(EngineServices, member) / sizeof(void*))

// Puts the placeholder of slot `member` into the table.
#define PLACEHOLDER(table, member)                                              \
  do {                                                                          \
    using P = Placeholder<OVI_SLOT_OF(member), decltype((table)->member)>;      \
    P::name = #member;                                                          \
    OVI_NotePlaceholder(OVI_SLOT_OF(member), reinterpret_cast<void (*)()>(P::Call)); \
    (table)->member = P::Call;                                                  \
  } while (0)

// Puts a placeholder into entry `member` of the sub-table record `record`; id (0 to
// OVI_SUB_PLACEHOLDERS - 1) tells the entries apart for their one log line, which names them
// "record->member".
#define SUB_PLACEHOLDER(record, member, id)                                            \
  do {                                                                                 \
    static_assert((id) >= 0 && (id) < OVI_SUB_PLACEHOLDERS, "sub-table placeholder id"); \
    using P = Placeholder<OV_SERVICE_SLOTS + (id), decltype(record.member)>;           \
    P::name = #record "->" #member;                                                    \
    record.member = P::Call;                                                           \
  } while (0)
