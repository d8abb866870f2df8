/*
 * Fetches an image URL into the download cache, or reuses a non-empty cached copy, and returns the
 * cache file name. The cache name comes from OVFS_HttpCacheName. A URL that does not end in a
 * known image extension is matched against cached files with each extension, or named from the
 * response's Content-Type. A download is saved only when the status is 200 and the whole body
 * arrived. Both buffers are freed on every download path.
 */
#include "resources/bitmap_http.h"

#include <ctype.h>
#include <string.h>

#include "base/byte_buffer.h"
#include "base/log.h"
#include "base/service_table.h"
#include "filesystem/file_api.h"
#include "platform/http_client.h"

namespace {

// The image extensions a URL may end in, in the order cache files are looked for.
const char* const kImageExtensions[] = {"jpg", "png", "tga", "bms"};

bool HasImageExtension(const char* url) {
  // Only the text after the last dot is compared, exactly and case-sensitively, so "a.png?x=1"
  // counts as having no extension.
  const char* dot = strrchr(url, '.');
  if (!dot) return false;
  for (const char* extension : kImageExtensions)
    if (strcmp(dot + 1, extension) == 0) return true;
  return false;
}

bool NonEmptyFile(const std::string& name) {
  FileHandle* file = OV_OpenFile(name.c_str(), "rb");
  if (!file) return false;
  // An empty cache file counts as missing, so the image is downloaded again.
  bool non_empty = file->size > 0;
  OV_CloseFile(file);
  return non_empty;
}

// The extension the response's Content-Type gives a URL that has none; empty when it gives none.
std::string ExtensionFromContentType(const char* header) {
  std::string type;
  if (!OVI_HttpHeaderField(header, "Content-Type", &type)) {
    OV_Report(LOG_WARNING, "OVI_LoadBitmapHTTP: No Content-Type defined in header: '%s'", header);
    return "";
  }
  // For example, "image/PNG; charset=x" becomes "image/png" after the cut and the lowercasing.
  type = type.substr(0, type.find(';'));  // parameters such as a charset do not change the type
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (type == "image/jpeg") return ".jpg";
  if (type == "image/png") return ".png";
  OV_Report(LOG_WARNING, "OVI_LoadBitmapHTTP: Unknown image type. Header: '%s'", header);
  return "";
}

}  // namespace

bool OVI_FetchHttpBitmap(const char* url, std::string* cache_file) {
  OV_CreateDirectory("cache://");
  std::string cache_name = OVFS_HttpCacheName(url);
  bool has_extension = HasImageExtension(url);
  if (has_extension) {
    if (NonEmptyFile(cache_name)) {
      *cache_file = cache_name;
      return true;
    }
  } else {
    // The extensions are tried in array order, and the first non-empty file wins.
    for (const char* extension : kImageExtensions) {
      std::string candidate = cache_name + "." + extension;
      if (NonEmptyFile(candidate)) {
        *cache_file = candidate;
        return true;
      }
    }
  }

  std::string headers = OVI_StandardHttpHeaders(url, "application/octet-stream", 0);
  ByteBuffer* header = nullptr;
  ByteBuffer* response = nullptr;
  int status = service_table.OV_WebRequestWithHeaders(2, url, headers.c_str(), static_cast<int>(headers.size()),
                                                      nullptr, 0, &header, &response, nullptr);
  int received = response ? response->size : 0;
  // Capacity is taken as the announced length. For example, 51200 bytes received of 204800 logs
  // 25% of 200.0KB and nothing is saved.
  int announced = response ? response->capacity : 0;
  bool saved = false;
  if (status != 200 || received < announced) {
    OV_LogLevel(LOG_WARNING, "Download not complete (%d%% of %.1fKB done, ret %d). Not saving.\n",
                announced > 0 ? static_cast<int>(received * 100LL / announced) : 0, announced / 1024.0, status);
  } else {
    std::string name = cache_name;
    if (!has_extension) {
      const char* header_text = header && header->size > 0 ? reinterpret_cast<const char*>(header->data) : "";
      std::string text(header_text, header && header->size > 0 ? static_cast<size_t>(header->size) : 0);
      // An unknown or missing Content-Type adds no extension, and the file is saved under the bare
      // cache name.
      name += ExtensionFromContentType(text.c_str());
    }
    OV_Log("Done downloading %d bytes for '%s'\n", received, url);
    saved = OVFS_SaveDownload(name.c_str(), response->data, received);
    // cache_file is written only on success; on any failure it is left as the caller passed it.
    if (saved) *cache_file = name;
    else OV_LogLevel(LOG_WARNING, "Unable to write the cache file '%s'.", name.c_str());
  }
  OV_FreeBuffer(header);
  OV_FreeBuffer(response);
  return saved;
}
