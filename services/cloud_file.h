// The simulated cloud's file: the text "SIMULATED_CLOUD" and its NUL, a 32-bit little-endian
// record count, then per record its name (text and NUL), a 32-bit little-endian length and that
// many data bytes.
#pragma once

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

typedef std::map<std::string, std::vector<unsigned char>> CloudFiles;

// The records of a cloud file, in file order; every length is checked against the bytes that
// remain, so a damaged file gives the records before the damage. False for a foreign file (no
// magic); a later name replaces an earlier one.
bool OVS_ReadCloudFile(const unsigned char* bytes, size_t length, CloudFiles* files);
std::vector<unsigned char> OVS_BuildCloudFile(const CloudFiles& files);
