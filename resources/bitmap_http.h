// http:// bitmaps: the image is found in cache:// or downloaded there, and loaded from the cache
// file.
#pragma once

#include <string>

// The cache file of the URL's image, downloaded first when no non-empty one exists; false (and
// the reason logged) when there is none to load.
bool OVI_FetchHttpBitmap(const char* url, std::string* cache_file);
