#include "data/xml_reader.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/scrambled.h"

namespace {

const int kWarning = 1;

char* Duplicate(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  memcpy(copy, text, length + 1);
  return copy;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ValidAttributeName(const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Backslash escapes, then &quot; and then &amp;; the value shrinks in place.
void Unescape(char* value) {
  char* out = value;
  for (const char* in = value; *in; ++in) {
    if (*in != '\\') {
      *out++ = *in;
      continue;
    }
    char next = in[1];
    if (next == 0) break;
    ++in;
    if (next == 'n') *out++ = '\n';
    else if (next == 'r') *out++ = '\r';
    else if (next == 't') *out++ = '\t';
    else if (next == '\\' || next == '"') *out++ = next;
    // any other escaped byte is dropped with its backslash
  }
  *out = 0;
  if (!strchr(value, '&')) return;
  std::string text = value;
  for (const char* entity : {"&quot;", "&amp;"}) {
    const char replacement = entity[1] == 'q' ? '"' : '&';
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, strlen(entity), 1, replacement);
  }
  memcpy(value, text.c_str(), text.size() + 1);
}

// The closing quote of a value whose opening quote is at value[0], by the tokenizer's rule: a
// quote ends it unless a single backslash stands before it.
const char* ClosingQuote(const char* value) {
  for (const char* at = value + 1; *at; ++at) {
    if (*at != '"') continue;
    bool escaped = at[-1] == '\\' && !(at - 1 > value && at[-2] == '\\');
    if (!escaped) return at;
  }
  return nullptr;
}

}  // namespace

XmlReader::XmlReader(const EngineServices* services) : ov_(services) {
  token_ = static_cast<char*>(malloc(XML_TOKEN_SIZE));
  memset(&block_, 0, sizeof block_);
}

XmlReader::~XmlReader() {
  free(document_);
  free(token_);
  free(source_name_);
}

void XmlReader::Report(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (ov_ && ov_->OV_Report) ov_->OV_Report(kWarning, "%s", text);
}

bool XmlReader::LoadFile(const char* path) {
  if (!path || !*path || !ov_) return false;
  FileHandle* file = ov_->OV_OpenFile(path, "rb");
  if (!file) return false;
  int size = file->size > 0 ? file->size : 0;
  char* bytes = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
  if (!bytes) {
    ov_->OV_CloseFile(file);
    return false;
  }
  int got = ov_->OV_ReadFile(bytes, size, file);
  ov_->OV_CloseFile(file);
  size = got > 0 ? got : 0;
  bytes[size] = 0;
  free(source_name_);
  free(document_);
  source_name_ = Duplicate(path);
  document_ = bytes;
  length_ = size;
  ok_ = true;
  if (OVD_IsScrambled(document_, static_cast<size_t>(length_))) {
    size_t plain_length = 0;
    unsigned char* plain = OVD_Unwrap(document_, static_cast<size_t>(length_), &plain_length);
    if (!plain || plain_length > 0x7ffffffe) {
      free(plain);
      ok_ = false;
      return false;
    }
    char* with_nul = static_cast<char*>(realloc(plain, plain_length + 1));
    with_nul[plain_length] = 0;
    free(document_);
    document_ = with_nul;
    length_ = static_cast<int>(plain_length);
  }
  position_ = 0;
  return CheckHeader();
}

bool XmlReader::LoadMemory(const void* bytes, int length) {
  if (!bytes || length < 4) return false;
  free(source_name_);
  free(document_);
  source_name_ = Duplicate("FromMem");
  document_ = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  memcpy(document_, bytes, static_cast<size_t>(length));
  document_[length] = 0;
  length_ = length;
  position_ = 0;
  ok_ = true;
  return CheckHeader();
}

bool XmlReader::CheckHeader() {
  int at = 0;
  while (at < length_ - 1 && IsBlank(document_[at])) ++at;
  if (at < length_ - 1 && document_[at] != '<') {
    unsigned char first = static_cast<unsigned char>(document_[at]);
    Report("First non-whitespace char in XML document needs to be '<'. First char in '%s' is #%d '%c'. Note: UTF8 BOM is not supported.\n",
           source_name_, first, first);
    ok_ = false;
    return false;
  }
  if (at < length_ - 1) {
    for (int end = at + 2; end < length_ - 1; ++end) {
      if (document_[end] == '?' && document_[end + 1] == '>') {
        position_ = end + 2;
        return true;
      }
    }
  }
  Report("XML document needs to start with line like <?xml versions=... ?>. File '%s' doesn't.", source_name_);
  ok_ = false;
  return false;
}

void XmlReader::ParseError(const char* message, char offending) {
  int line = 1;
  for (int i = 0; i < position_ && i < length_; ++i) line += document_[i] == '\n';
  int from = position_ > 0 ? position_ - 1 : 0;
  if (from > length_) from = length_;
  char excerpt[255];
  snprintf(excerpt, sizeof excerpt, "%.254s", document_ + from);
  Report("Parsing error (%s) around line %d in XML '%s'. Unexpected character '%c' (%x) at:\n'%s'", message, line,
         source_name_, offending, static_cast<unsigned char>(offending), excerpt);
  position_ = length_;
  ok_ = false;
}

void XmlReader::Append(char c) {
  if (token_length_ < XML_TOKEN_SIZE - 1) token_[token_length_++] = c;
}

// One token: a normalised tag such as <node id="a"/>, a run of text, or CDATA content (which
// stays in the document).
const char* XmlReader::Token() {
  bool in_tag = false, in_quotes = false;
  token_length_ = 0;
  char* t = token_;
  while (position_ < length_) {
    char c = document_[position_++];
    if (c == '!' && strncmp(document_ + position_ - 1, "![CDATA[", 8) == 0) {
      const char* start = document_ + position_ - 1 + 8;
      const char* end = strstr(start, "]]>");
      if (!end || end > document_ + length_) {
        ParseError("'![CDATA[' does not end with ']]>' pattern.", c);
        return nullptr;
      }
      document_[end - document_] = 0;
      position_ = static_cast<int>(end - document_) + 3;
      return start;
    }
    int n = token_length_;
    if (in_quotes) {
      bool escaped = n > 0 && t[n - 1] == '\\' && !(n > 1 && t[n - 2] == '\\');
      if (c == '"' && !escaped) {
        in_quotes = false;
        char next = position_ < length_ ? document_[position_] : 0;
        if (!next || !strchr(">/?\n\t \r", next)) {
          ParseError("Unexpected character after value definition.", next);
          return nullptr;
        }
      }
      Append(c);
      continue;
    }
    if (c == '"') {
      in_quotes = true;
      Append(c);
      continue;
    }
    if (in_tag) {
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      if (c != ' ' && n > 0 && t[n - 1] == '<') {
        if (c == '<') {
          ParseError("not expecting another '<'", c);
          return nullptr;
        }
        if (c == '>') {
          ParseError("not expecting '<' yet", c);
          return nullptr;
        }
        Append(c);
        continue;
      }
      if (c == ' ' && (n == 0 || t[n - 1] == ' ' || t[n - 1] == '<' || t[n - 1] == '=')) continue;
      if (c == '>' && n >= 2 && t[n - 2] == ' ' && t[n - 1] == '/') {
        t[n - 2] = '/';
        t[n - 1] = '>';
        token_length_ = n;
        t[token_length_] = 0;
        return t;
      }
      if (c == '>' && n >= 1 && t[n - 1] == ' ') {
        t[n - 1] = '>';
        t[n] = 0;
        return t;
      }
      if (n >= 4 && memcmp(t + n - 4, "<!--", 4) == 0) {
        token_length_ = n - 4;
        int search = position_ - 2;  // the last '-' of "<!--"
        bool ended = false;
        for (; search + 2 < length_; ++search) {
          if (strncmp(document_ + search, "-->", 3) == 0) {
            position_ = search + 3;
            ended = true;
            break;
          }
          if (search > position_ - 2 && strncmp(document_ + search, "<!-", 3) == 0) {
            position_ = search + 1;
            ParseError("New comment block start within a comment block.", document_[search]);
            return nullptr;
          }
        }
        if (!ended) {
          position_ = length_;
          ParseError("Comment block not ended properly.", c);
          return nullptr;
        }
        continue;
      }
      if (c == '=' && n > 0 && t[n - 1] == ' ') --token_length_;
      Append(c);
      if (c == '>') {
        t[token_length_] = 0;
        return t;
      }
      continue;
    }
    if (c == '>') {
      ParseError("not expecting '>'", c);
      return nullptr;
    }
    if (c != '<') {
      if (n >= XML_TOKEN_SIZE - 1) {
        ParseError("buffer overrun", c);
        return nullptr;
      }
      Append(c);
      continue;
    }
    bool blank = true;
    for (int i = 0; i < n && blank; ++i) blank = IsBlank(t[i]);
    if (!blank) {
      --position_;
      t[n] = 0;
      return t;
    }
    token_length_ = 0;
    Append('<');
    in_tag = true;
  }
  return nullptr;  // what follows the last complete token is not returned
}

// After the 512th attribute of one element further attributes are still checked but dropped.
const XmlBlock* XmlReader::BlockFromToken(char* token) {
  XmlBlock& b = block_;
  b.element = nullptr;
  b.attribute_count = 0;
  b.closing = false;
  if (token[0] != '<' || token[1] == '!') {
    b.attribute_count = 1;
    b.names[0] = "DATA";
    b.values[0] = token;
    return &b;
  }
  char* p = token + 1;
  if (*p == '/') {
    b.closing = true;
    ++p;
  }
  b.element = p;
  while (*p && *p != ' ' && *p != '>') ++p;
  if (*p != ' ') {
    if (*p == '>' && p > b.element && p[-1] == '/') {
      b.closing = true;
      p[-1] = 0;
    }
    *p = 0;
    return &b;
  }
  *p++ = 0;
  bool reported = false;
  for (;;) {
    if (position_ >= length_) return nullptr;  // a tag with attributes that ends the document
    if (*p == 0 || *p == '>' || (p[0] == '/' && p[1] == '>')) {
      if (*p == '/') b.closing = true;
      return &b;
    }
    char* equals = strchr(p, '=');
    if (!equals || !ValidAttributeName(p, static_cast<size_t>(equals - p))) {
      ParseError("Reading next block (case #1)", equals ? *p : p[0]);
      return nullptr;
    }
    *equals = 0;
    char* value = equals + 1;
    if (*value != '"') {
      ParseError("Expecting \" character to start value definition (all values must be defined name=\"value\" with quotes).",
                 *value);
      Report("Reading next block (case #2)");
      return nullptr;
    }
    char* quote = const_cast<char*>(ClosingQuote(value));
    if (!quote) {
      ParseError("Reading next block (case #2)", *value);
      return nullptr;
    }
    char* end = quote + 1;
    char after = *end;
    bool self_closing = end[0] == '/' && end[1] == '>';
    *quote = 0;
    Unescape(value + 1);
    if (b.attribute_count < XML_MAX_ATTRIBUTES) {
      b.names[b.attribute_count] = p;
      b.values[b.attribute_count] = value + 1;
      ++b.attribute_count;
      if (b.attribute_count == XML_MAX_ATTRIBUTES && !reported) {
        Report("Too many blocks (%d limit) in object '%s' in xml '%s'.", XML_MAX_ATTRIBUTES, b.element, source_name_);
        reported = true;
      }
    }
    if (self_closing) {
      b.closing = true;
      return &b;
    }
    if (after == '>' || after == 0 || after == '?') return &b;
    p = after == ' ' ? end + 1 : end;
  }
}

char* XmlReader::TakeDocument() {
  char* document = document_;
  document_ = nullptr;
  length_ = position_ = 0;
  ok_ = false;
  return document;
}

namespace {

// Byte classes for the in-place reading of ordinary tags and text.
enum : unsigned char {
  kNameByte = 1,       // an element name byte that needs no care: letters, digits, '_', '.', ':', '-'
  kAttributeByte = 2,  // an attribute name byte: letters, digits, '_', '.'
  kBlankByte = 4,      // ' ', '\t', '\r', '\n'
  kTextStop = 8,       // in text: '<', '>', '"', '!' (the last three leave the text to the tokenizer)
  kValueStop = 16,     // in a value: '"', '\\', '!', '&' and NUL
};

struct ByteClasses {
  unsigned char of[256];
  ByteClasses() {
    memset(of, 0, sizeof of);
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      bool digit = c >= '0' && c <= '9';
      if (letter || digit || c == '_' || c == '.' || c == ':' || c == '-') of[c] |= kNameByte;
      if (letter || digit || c == '_' || c == '.') of[c] |= kAttributeByte;
    }
    for (unsigned char c : {' ', '\t', '\r', '\n'}) of[c] |= kBlankByte;
    for (unsigned char c : {'<', '>', '"', '!'}) of[c] |= kTextStop;
    for (unsigned char c : {'"', '\\', '!', '&', '\0'}) of[c] |= kValueStop;
  }
};
const ByteClasses kClasses;

inline unsigned char ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

}  // namespace

// An ordinary tag read where it stands in the document: `<name>`, `</name>`, `<name/>` or
// `<name a="v" ...>` / `.../>` with blanks only between attributes and before the end, values
// without backslashes or '!', fewer than the attribute limit, shorter than the token buffer and
// not at the document's end. Names and values are cut with NULs at the '=', the closing quote and
// the byte after the element name (a ' ', '>' or '/'), so no line feed is ever overwritten and
// error reports count lines as before. Null, with nothing changed, for any other tag: the
// tokenizer reads that one.
const XmlBlock* XmlReader::TagInPlace() {
  char* const start = document_ + position_;  // at '<'
  char* const end = document_ + length_;
  char* p = start + 1;
  bool closing_tag = *p == '/';
  if (closing_tag) ++p;
  char* element = p;
  while (ClassOf(*p) & kNameByte) ++p;
  if (p == element) return nullptr;
  char* element_end = p;
  XmlBlock& b = block_;
  b.attribute_count = 0;
  char* names_end[XML_MAX_ATTRIBUTES];
  char* quotes[XML_MAX_ATTRIBUTES];
  bool self_closing = false;
  if (*p == '>') {
    ++p;
  } else if (*p == '/' && p[1] == '>') {
    self_closing = true;
    p += 2;
  } else if (*p == ' ' && !closing_tag) {
    for (;;) {
      while (ClassOf(*p) & kBlankByte) ++p;
      if (*p == '>') {
        ++p;
        break;
      }
      if (*p == '/' && p[1] == '>') {
        self_closing = true;
        p += 2;
        break;
      }
      if (b.attribute_count >= XML_MAX_ATTRIBUTES - 1) return nullptr;
      char* name = p;
      if (!(ClassOf(*p) & kAttributeByte) || (*p >= '0' && *p <= '9')) return nullptr;
      while (ClassOf(*p) & kAttributeByte) ++p;
      if (p[0] != '=' || p[1] != '"') return nullptr;
      names_end[b.attribute_count] = p;
      char* value = p + 2;
      p = value;
      while (!(ClassOf(*p) & kValueStop)) ++p;
      if (*p == '&') {  // entities are fine; the rest of the value is checked byte by byte
        while (*p && *p != '"' && *p != '\\' && *p != '!') ++p;
      }
      if (*p != '"') return nullptr;
      quotes[b.attribute_count] = p;
      b.names[b.attribute_count] = name;
      b.values[b.attribute_count] = value;
      ++b.attribute_count;
      ++p;
      if (!(ClassOf(*p) & kBlankByte) && *p != '>' && !(*p == '/' && p[1] == '>')) return nullptr;
    }
  } else {
    return nullptr;
  }
  if (p > end || p - start >= XML_TOKEN_SIZE - 1) return nullptr;
  if (b.attribute_count > 0 && p >= end) return nullptr;  // the tokenizer decides about the end
  // Accepted: cut the texts.
  position_ = static_cast<int>(p - document_);
  *element_end = 0;
  b.element = element;
  b.closing = closing_tag || self_closing;
  for (int i = 0; i < b.attribute_count; ++i) {
    *names_end[i] = 0;
    *quotes[i] = 0;
    char* value = const_cast<char*>(b.values[i]);
    if (memchr(value, '&', static_cast<size_t>(quotes[i] - value))) {
      Unescape(value);
      // The bytes the value gave up hold no line feed, so later reports count lines as before.
      for (char* rest = value + strlen(value) + 1; rest < quotes[i]; ++rest) *rest = ' ';
    }
  }
  return &b;
}

// A run of text up to the next '<', copied once into the token buffer. Null, with nothing changed,
// when the run holds a '>', '"' or '!', does not fit, or no '<' follows: the tokenizer reads it.
const XmlBlock* XmlReader::TextInPlace() {
  const char* start = document_ + position_;
  const char* limit = document_ + length_;
  const char* p = start;
  while (p < limit && !(ClassOf(*p) & kTextStop)) ++p;
  if (p >= limit || *p != '<' || p - start >= XML_TOKEN_SIZE - 1) return nullptr;
  size_t length = static_cast<size_t>(p - start);
  memcpy(token_, start, length);
  token_[length] = 0;
  token_length_ = static_cast<int>(length);
  position_ = static_cast<int>(p - document_);
  XmlBlock& b = block_;
  b.element = nullptr;
  b.attribute_count = 1;
  b.names[0] = "DATA";
  b.values[0] = token_;
  b.closing = false;
  return &b;
}

const XmlBlock* XmlReader::Next() {
  if (!token_ || !ok_ || !document_) return nullptr;
  // Ordinary tags and text are read in place; anything else (comments, CDATA, quotes in text,
  // errors, the document's end) goes through the tokenizer below, from the same position.
  int blanks = position_;
  while (blanks < length_ && (ClassOf(document_[blanks]) & kBlankByte)) ++blanks;
  if (blanks < length_ && blanks - position_ < XML_TOKEN_SIZE - 1) {
    if (document_[blanks] == '<') {
      int before = position_;
      position_ = blanks;
      if (const XmlBlock* block = TagInPlace()) return block;
      position_ = before;
    } else if (const XmlBlock* block = TextInPlace()) {
      return block;
    }
  }
  const char* token = Token();
  if (!token) return nullptr;
  return BlockFromToken(const_cast<char*>(token));
}
