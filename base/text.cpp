/*
 * Byte-level text helpers for copying, suffix tests and UTF-8. OVI_ValidUtf8 loops OVI_DecodeUtf8
 * into OVI_AppendUtf8, turning each rejected byte into U+FFFD. OVI_Utf8CutLength only looks
 * backward from a cut, so a truncated buffer ends on a character boundary.
 */
#include "base/text.h"

#include <stdlib.h>
#include <string.h>

char* OVI_DuplicateText(const char* text) {
  // Null counts as length 0 and yields a one-byte empty string.
  size_t length = text ? strlen(text) : 0;
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return nullptr;
  if (length) memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

bool OVI_EndsWith(const char* text, const char* ending, bool ignore_case) {
  if (!text || !ending) return false;
  size_t n = strlen(text), m = strlen(ending);
  // The suffix is compared from text + n - m; an empty ending always matches.
  if (n < m) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const char *a = text + n - m, *b = ending; *b; ++a, ++b)
    if (ignore_case ? lower(*a) != lower(*b) : *a != *b) return false;
  return true;
}

bool OVI_DecodeUtf8(const unsigned char** p, unsigned* code) {
  const unsigned char* at = *p;
  // *p moves past the lead byte before any check, so every failure leaves it exactly one byte on.
  unsigned c = *at++;
  *p = at;
  if (c < 0x80) {
    *code = c;
    return true;
  }
  int more;
  unsigned minimum;
  // Each branch keeps the lead byte's payload bits and sets the smallest code that sequence length
  // may carry; for example C0 80 decodes to 0, below 0x80, and is rejected as overlong.
  if ((c & 0xe0) == 0xc0) more = 1, c &= 0x1f, minimum = 0x80;
  else if ((c & 0xf0) == 0xe0) more = 2, c &= 0x0f, minimum = 0x800;
  else if ((c & 0xf8) == 0xf0) more = 3, c &= 0x07, minimum = 0x10000;
  else return false;
  for (int i = 0; i < more; ++i, ++at) {
    // A NUL fails this test, so the loop never reads past the terminator of a truncated sequence.
    if ((*at & 0xc0) != 0x80) return false;
    c = c << 6 | (*at & 0x3f);
  }
  if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
  *p = at;
  *code = c;
  return true;
}

void OVI_AppendUtf8(unsigned code, std::string* out) {
  // Codes UTF-8 cannot carry are swapped for U+FFFD first, so the output is always well formed.
  if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xc0 | code >> 6);
    *out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xe0 | code >> 12);
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    *out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | code >> 18);
    *out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    *out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

std::string OVI_ValidUtf8(const char* text) {
  std::string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    unsigned code;
    // A failed decode has advanced one byte, so each bad byte becomes one U+FFFD.
    OVI_AppendUtf8(OVI_DecodeUtf8(&p, &code) ? code : 0xfffd, &out);
  }
  return out;
}

size_t OVI_Utf8CutLength(const char* text, size_t size) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  size_t length = strnlen(text, size);
  if (length == 0) return 0;
  // Back over the continuation bytes at the end to the lead byte of the last sequence.
  size_t lead = length - 1, continuation = 0;
  while (lead > 0 && (t[lead] & 0xc0) == 0x80 && continuation < 3) --lead, ++continuation;
  unsigned c = t[lead];
  // 0 marks a byte that starts no sequence, which never triggers the cut below.
  size_t needed = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
  // A lead byte whose sequence runs past the end is dropped with what follows it; anything else
  // (whole characters, or bytes that are no UTF-8 at all) is left for the decoder to judge.
  if (needed > continuation + 1) return lead;
  return length;
}
