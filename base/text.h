// Text helpers. They accept null as the empty text.
#pragma once

#include <stddef.h>

#include <string>

// A heap copy (free with free()); null is duplicated as an empty string.
char* OVI_DuplicateText(const char* text);
// Whether text ends with ending (ASCII letters compared without case when ignore_case is set).
bool OVI_EndsWith(const char* text, const char* ending, bool ignore_case = false);

// ---- UTF-8 ----------------------------------------------------------------------------------

// Decodes the character at *p (which must not be at the text's NUL) and moves *p past it. False,
// with *p moved past the first byte only, for anything but a well-formed character: a stray or
// missing continuation byte, an overlong form, a surrogate (U+D800 to U+DFFF) or a value above
// U+10FFFF.
bool OVI_DecodeUtf8(const unsigned char** p, unsigned* code);
// The code point as 1 to 4 bytes of UTF-8 appended to out (codes that UTF-8 cannot carry, the
// surrogates and values above U+10FFFF, become U+FFFD).
void OVI_AppendUtf8(unsigned code, std::string* out);
// The text as valid UTF-8: well-formed characters kept, every other byte shown as U+FFFD.
std::string OVI_ValidUtf8(const char* text);
// The length of text cut to at most size bytes without splitting a UTF-8 character: an
// incomplete sequence left at the end by the cut is dropped.
size_t OVI_Utf8CutLength(const char* text, size_t size);
