// Reading and building the simulated cloud's file.
#include "services/cloud_file.h"

#include <stdint.h>
#include <string.h>

namespace {

// sizeof includes the terminating NUL, so 16 bytes are compared and written.
const char kMagic[] = "SIMULATED_CLOUD";  // written with its NUL

bool ReadUint32(const unsigned char* bytes, size_t length, size_t* at, uint32_t* value) {
  // Returns false with at unchanged when fewer than 4 bytes remain. The value is read
  // little-endian, and p[3] is widened before its 24-bit shift.
  if (length - *at < 4) return false;
  const unsigned char* p = bytes + *at;
  *value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  *at += 4;
  return true;
}

void AppendUint32(std::vector<unsigned char>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

bool OVS_ReadCloudFile(const unsigned char* bytes, size_t length, CloudFiles* files) {
  // False only for null input, input too short for the magic, or a mismatch; damage after the
  // magic still gives true.
  if (!bytes || length < sizeof kMagic || memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
  size_t at = sizeof kMagic;
  uint32_t count;
  // A file that ends right after the magic counts as valid and holds no records.
  if (!ReadUint32(bytes, length, &at, &count)) return true;
  for (uint32_t i = 0; i < count; ++i) {
    const void* nul = memchr(bytes + at, 0, length - at);
    // A name with no NUL before the end stops reading, keeping the records already read.
    if (!nul) break;
    size_t name_length = static_cast<const unsigned char*>(nul) - (bytes + at);
    std::string name(reinterpret_cast<const char*>(bytes + at), name_length);
    size_t after_name = at + name_length + 1;
    uint32_t size;
    // A length larger than the bytes left also stops reading.
    if (!ReadUint32(bytes, length, &after_name, &size) || size > length - after_name) break;
    (*files)[name].assign(bytes + after_name, bytes + after_name + size);
    at = after_name + size;
  }
  return true;
}

std::vector<unsigned char> OVS_BuildCloudFile(const CloudFiles& files) {
  std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
  AppendUint32(&out, static_cast<uint32_t>(files.size()));
  // std::map iterates in key order, so the built file lists records sorted by name, whatever order
  // they were added in.
  for (const auto& [name, data] : files) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    AppendUint32(&out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}
