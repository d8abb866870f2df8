#include "resources/bitmaps.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/events.h"
#include "base/log.h"
#include "base/text.h"
#include "base/threads.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "os/ov_os.h"
#include "render/bitmap.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/targets.h"
#include "resources/bitmap_http.h"
#include "resources/bitmap_sequences.h"
#include "resources/image_loader.h"

namespace {

// A slot is free when its name is null. slots_used only grows (until OVI_ResetBitmaps), so every
// search covers slots 0..slots_used-1.
Bitmap table[BITMAP_SLOTS];
int slots_used = 0;  // high-water mark
// upload_queue holds records whose upload or target creation waits for the renderer thread, each
// at most once. release_queue holds copies of hardware blocks whose textures are freed later.
std::vector<Bitmap*> upload_queue;
std::vector<BitmapHardware> release_queue;

bool Counted() { return core.reference_counting; }
bool Printing() { return core.print_reference_count_changes; }
bool Placeholder(const char* name) { return name && name[0] == '!'; }
const char* NameOf(const Bitmap* b) { return b && b->name ? b->name : "NULL"; }
// True when renderer calls may be made from the calling thread.
bool MainOrThreaded() { return OV_IsMainThread() || (core.renderer && core.renderer->SupportsThreadedUploads()); }
bool ErrorPopups() { return !OVI_HasFeature("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }

// Example: "ab" gives (97 * 37) + 98 = 3687; overflow wraps modulo the unsigned range. Equal
// hashes are still confirmed with strcmp.
unsigned Hash(const char* name) {
  unsigned h = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) h = h * 37 + *c;
  return h;
}

// The name rules: none becomes "!NONE", each leading '/' is skipped and reported.
const char* Normalise(const char* name) {
  // "//ui/a" warns twice and gives "ui/a", "/" gives "!NONE"; the result points into the caller's
  // string.
  if (!name || !*name) return "!NONE";
  while (*name == '/') {
    OV_LogLevel(LOG_WARNING, "Bitmap '%s' name path starting with '/'. Not allowed.", name);
    ++name;
  }
  return *name ? name : "!NONE";
}

// With stop_at_free, the search ends at the first free slot, so a record stored beyond it is not
// found and OV_CreateBitmap creates a new one.
Bitmap* Find(const char* name, bool stop_at_free = false) {
  unsigned hash = Hash(name);
  for (int i = 0; i < slots_used; ++i) {
    Bitmap& b = table[i];
    if (!b.name) {
      if (stop_at_free) return nullptr;
      continue;
    }
    if (b.name_hash == hash && strcmp(b.name, name) == 0) return &b;
  }
  return nullptr;
}

// A freed slot below the high-water mark is reused before the table grows; null once all
// BITMAP_SLOTS are taken.
Bitmap* FreeSlot() {
  for (int i = 0; i < slots_used; ++i)
    if (!table[i].name) return &table[i];
  if (slots_used >= BITMAP_SLOTS) {
    OV_Report(LOG_WARNING, " ! Orvel out of free bitmaps.");
    return nullptr;
  }
  return &table[slots_used++];
}

// Everything in the slot is zeroed, so any earlier data is dropped, not freed; OV_ReleaseBitmap
// frees it before nulling the name. The record starts with one reference and its own copy of the
// name.
void Initialise(Bitmap* b, const char* name) {
  int slot = static_cast<int>(b - table);
  memset(b, 0, sizeof *b);
  size_t length = strlen(name);
  b->name = static_cast<char*>(malloc(length + 1));
  memcpy(b->name, name, length + 1);
  b->name_hash = Hash(name);
  b->one = 1;
  b->slot = slot;
  b->state = BITMAP_STATE_NOT_LOADED;
  b->reference_count = 1;
}

// The flag is tested and set under the shared mutex, which is released between tries with a 1 ms
// sleep so the holder can unlock. It does not nest: a thread locking a record it already holds
// waits forever.
void LockBitmap(Bitmap* b) {
  for (;;) {
    {
      MutexGuard lock(MUTEX_SHARED_BITMAP);
      if (!b->lock) {
        b->lock = 1;
        return;
      }
    }
    OVOS_Sleep(1);
  }
}

// The flag is cleared whether or not it was set; only developer mode warns.
void UnlockBitmap(Bitmap* b) {
  MutexGuard lock(MUTEX_SHARED_BITMAP);
  if (!b->lock && core.developer_mode)
    OV_LogLevel(LOG_WARNING, "OVI_UnlockBitmap called on unlocked bitmap ('%s').", NameOf(b));
  b->lock = 0;
}

// A sequence's pixels belong to its frames and atlas; the parent only shows the current frame's.
void FreePixels(Bitmap* b) {
  if (OVI_IsSequence(b)) OVI_FreeSequencePixels(b);
  else if (b->pixels) OVI_ImageLoader()->FreePixels(b);
}

// Something to upload: pixels of its own, or a sequence's frames.
bool HasData(const Bitmap* b) { return b->pixels || OVI_IsSequence(b); }

// The count is capped at BITMAP_REFERENCE_CAP, so releases beyond the cap bring it to zero early.
void AddReference(Bitmap* b, const char* how) {
  ++b->reference_count;
  if (Printing()) OV_Log("'%s' ref count++%s: now %d", b->name, how, b->reference_count);
  if (b->reference_count > BITMAP_REFERENCE_CAP) {
    b->reference_count = BITMAP_REFERENCE_CAP;
    OV_Report(LOG_WARNING, "Bitmap '%s' reference count suspiciously high: capping at %d.", b->name,
              BITMAP_REFERENCE_CAP);
  }
}

// ---- the renderer calls ----------------------------------------------------------------------

bool OffMainThread(const char* message) {
  // Only developer mode checks the thread; otherwise the renderer call goes ahead from any thread.
  if (!core.developer_mode || MainOrThreaded()) return false;
  OV_LogLevel(LOG_WARNING, "%s", message);
  return true;
}

// An existing texture is freed before a new one is made, so a record never holds two; has_texture
// is set only when creation succeeds.
bool CallRendererToCreate(Bitmap* b) {
  if (!b) {
    OV_LogLevel(LOG_WARNING, "OVI_CallRendererToCreateBitmap: parameter is null bitmap.");
    return false;
  }
  if (OffMainThread("OVI_CallRendererToCreateBitmap from non-renderer thread. Code fix required.")) return false;
  if (!core.renderer) return false;
  if (b->hardware.has_texture) {
    OV_LogLevel(LOG_WARNING, "OVI_CallRendererToCreateBitmap: Bitmap '%s' already loaded to gpu. Freeing...", NameOf(b));
    core.renderer->FreeBitmapTexture(b);
  }
  bool ok = core.renderer->CreateBitmapTexture(b);
  if (ok) b->hardware.has_texture = 1;
  return ok;
}

bool CallRendererToLoad(Bitmap* b) {
  if (!b) {
    OV_LogLevel(LOG_WARNING, "OVI_CallRendererToLoadBitmap: parameter is null bitmap.");
    return false;
  }
  if (OffMainThread("OVI_CallRendererToLoadBitmap from non-renderer thread. Code fix required.")) return false;
  if (!b->pixels) {
    OV_LogLevel(LOG_WARNING, "OVI_CallRendererToLoadBitmap: Bitmap '%s' missing pixels.", NameOf(b));
    return false;
  }
  if (!core.renderer) return false;
  if (b->hardware.has_texture) {
    OV_LogLevel(LOG_WARNING, "OVI_CallRendererToLoadBitmap: Bitmap '%s' already loaded to gpu. Freeing...", NameOf(b));
    core.renderer->FreeBitmapTexture(b);
  }
  bool ok = core.renderer->LoadBitmapPixels(b);
  if (ok) b->hardware.has_texture = 1;
  return ok;
}

// For a sequence, each texture owner (the atlas or a distinct frame) is freed, which recurses one
// level because owners are not sequences. Atlas frames and duplicates hold only copies, so their
// has_texture is just cleared, and the parent copies the current frame again. A plain record has
// its whole block zeroed.
void CallRendererToFree(Bitmap* b) {
  if (OffMainThread("OVI_CallRendererToFreeBitmap from non-renderer thread. Code fix required.")) return;
  if (OVI_IsSequence(b)) {
    // The textures are the atlas's or the frames'; the parent's block is only a copy.
    for (Bitmap* owner : OVI_SequenceTextureOwners(b)) CallRendererToFree(owner);
    for (int i = 0; i < b->frame_count; ++i)
      if (b->frames[i].atlas || b->frames[i].duplicate) b->frames[i].hardware.has_texture = 0;
    OVI_ShowCurrentFrame(b);
    return;
  }
  if (core.renderer && b->hardware.has_texture) core.renderer->FreeBitmapTexture(b);
  if (b->atlas) {
    // An atlas frame keeps its rectangle (atlas fractions); it never owns a texture.
    b->hardware.has_texture = 0;
    return;
  }
  memset(&b->hardware, 0, sizeof b->hardware);
}

void QueueUpload(Bitmap* b) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  // The same record is never queued twice.
  if (std::find(upload_queue.begin(), upload_queue.end(), b) == upload_queue.end()) upload_queue.push_back(b);
}

bool Unqueue(Bitmap* b) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  auto found = std::find(upload_queue.begin(), upload_queue.end(), b);
  bool was = found != upload_queue.end();
  if (was) upload_queue.erase(found);
  return was;
}

// A sequence: the shared atlas, or each distinct frame, gets its texture; duplicates and atlas
// frames show the texture of the record they point at.
void UploadSequence(Bitmap* b) {
  // Owners that already have a texture are skipped, so a partly uploaded sequence uploads only the
  // rest; failures are logged per owner.
  for (Bitmap* owner : OVI_SequenceTextureOwners(b)) {
    if (owner->hardware.has_texture) continue;
    if (owner->image_width <= 0 || owner->image_height <= 0 || !CallRendererToLoad(owner))
      OV_LogLevel(LOG_WARNING, "Unable to upload bitmap '%s' (%dx%d) to renderer.", NameOf(owner), owner->width,
                  owner->height);
  }
  OVI_ShowCurrentFrame(b);
}

void Upload(Bitmap* b) {
  // Off the renderer thread the upload is queued for OVI_ProcessResourceQueue.
  if (!MainOrThreaded()) {
    QueueUpload(b);
    return;
  }
  if (!core.renderer || !core.renderer_ready) {
    OV_Log("Renderer implementation lost, trying to regain...\n");
    int attempt = 1;
    // Up to 10 sleeps of 100 ms, about one second. The logged try number is one more than the
    // sleeps taken: ready after one sleep logs "#2". Without a renderer by then, the upload is
    // dropped without a log.
    for (; attempt <= 10 && !(core.renderer && core.renderer_ready); ++attempt) OVOS_Sleep(100);
    if (!(core.renderer && core.renderer_ready)) return;
    OV_Log("Renderer reclaimed at try #%d.\n", attempt);
  }
  if (OVI_IsSequence(b)) {
    UploadSequence(b);
    return;
  }
  if (b->width <= 0 || b->height <= 0 || !CallRendererToLoad(b))
    OV_LogLevel(LOG_WARNING, "Unable to upload bitmap '%s' (%dx%d) to renderer.", NameOf(b), b->width, b->height);
}

// On the renderer thread the texture is freed at once. Otherwise a record still waiting for upload
// is only taken off the queue. Else each texture block is queued for release and cleared on the
// record, so later code sees no texture while OVI_ProcessResourceQueue frees it.
void DropTexture(Bitmap* b) {
  if (MainOrThreaded()) {
    CallRendererToFree(b);
    return;
  }
  if (Unqueue(b)) {
    OV_LogLevel(LOG_WARNING, "Bitmap '%s' still in hardware upload queue. Removing it.", NameOf(b));
    return;
  }
  if (OVI_IsSequence(b)) {
    // Each texture the sequence owns is released once by the frame; the copies are cleared.
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    for (Bitmap* owner : OVI_SequenceTextureOwners(b))
      if (owner->hardware.has_texture) {
        release_queue.push_back(owner->hardware);
        owner->hardware.has_texture = 0;
        owner->hardware.texture = nullptr;
      }
    for (int i = 0; i < b->frame_count; ++i) b->frames[i].hardware.has_texture = 0;
    OVI_ShowCurrentFrame(b);
    return;
  }
  if (!b->hardware.has_texture) {
    OV_LogLevel(LOG_WARNING, "OVI_QueueBitmapHardwareDataRelease: Bitmap '%s' hw data is not ready. No reason to release.",
                NameOf(b));
    return;
  }
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    release_queue.push_back(b->hardware);
  }
  memset(&b->hardware, 0, sizeof b->hardware);
}

// ---- loading ---------------------------------------------------------------------------------

bool HasExtension(const char* name) {
  // Only a dot after the last slash counts: "ui/a.png" has one, "ui.v2/a" and "a" do not.
  const char* slash = strrchr(name, '/');
  return strchr(slash ? slash : name, '.') != nullptr;
}

void ApplyManifest(Bitmap* b);

// A sequence's manifest: each numbered frame has its own entry; a sequence file's entry "h" scales
// every frame's logical size by h over the first frame's height.
void ApplySequenceManifest(Bitmap* b, bool from_file) {
  if (!from_file) {
    for (int i = 0; i < b->frame_count; ++i)
      if (b->frames[i].name) ApplyManifest(&b->frames[i]);
  } else if (const DataNode* node = OVFS_FindInManifests(b->name)) {
    const char* h = node->GetParameter("h");
    int first = b->frames[0].height;
    if (h && atoi(h) > 0 && first > 0) {
      double scale = static_cast<double>(atoi(h)) / first;
      for (int i = 0; i < b->frame_count; ++i) {
        b->frames[i].width = static_cast<int>(b->frames[i].width * scale);
        b->frames[i].height = static_cast<int>(b->frames[i].height * scale);
      }
    }
  }
  OV_SetBitmapFrame(b, 0);
}

void ApplyManifest(Bitmap* b) {
  // The loaded size is kept as the image size before the manifest may replace the logical size.
  b->image_width = b->width;
  b->image_height = b->height;
  const DataNode* node = OVFS_FindInManifests(b->name);
  if (!node) return;
  const char* w = node->GetParameter("w");
  const char* h = node->GetParameter("h");
  // A manifest entry missing w or h gives 32 for it: only h=64 makes a 32x64 bitmap. Unknown pack
  // modes leave the edge mode as it was.
  b->width = w ? atoi(w) : 32;
  b->height = h ? atoi(h) : 32;
  if (const char* mode = node->GetParameter("pack_mode")) {
    OV_Log("Using pack mode '%s'\n", mode);
    if (strcmp(mode, "NO_PADDING") == 0) b->edge_mode = 3;
    else if (strcmp(mode, "PAD_EXPAND") == 0) b->edge_mode = 0;
    else if (strcmp(mode, "PAD_TRANSPARENT") == 0) b->edge_mode = 2;
  }
}

// The file a name loads from: the name itself when it has an extension or is a URL, else the
// first of .png, .jpg, .tga and .bms that opens. Empty when none does.
std::string SourceFile(const char* name) {
  if (HasExtension(name) || strncmp(name, "http://", 7) == 0) return name;
  for (const char* extension : {".png", ".jpg", ".tga", ".bms"}) {
    std::string candidate = std::string(name) + extension;
    FileHandle* file = OV_OpenFile(candidate.c_str(), "rb");
    if (!file) continue;
    OV_CloseFile(file);
    return candidate;
  }
  OV_LogLevel(LOG_WARNING,
              "Unable to load bitmap '%s' without extension. Tried all image formats but found no source files.", name);
  return "";
}

void SetSourceFile(Bitmap* b, const char* file) {
  // Any earlier source name is freed first.
  free(b->source_file);
  b->source_file = OVI_DuplicateText(file);
}

// An http:// bitmap: loaded from its cache file (downloaded first when there is none), which
// becomes the source file so that a refresh can delete it and download again.
bool LoadHttp(Bitmap* b) {
  std::string cache_file;
  if (!OVI_FetchHttpBitmap(b->name, &cache_file)) return false;
  SetSourceFile(b, cache_file.c_str());
  return OVI_ImageLoader()->Load(b, cache_file.c_str());
}

// watched: the record whose files these are (a hot reload decodes into a trial record first).
void LoadFromSource(Bitmap* b, Bitmap* watched = nullptr) {
  if (b->state != BITMAP_STATE_NOT_LOADED) return;
  if (Placeholder(b->name)) {
    b->state = BITMAP_STATE_DONE;
    return;
  }
  b->state = BITMAP_STATE_LOADING;
  if (b->pixels) {
    OV_LogLevel(LOG_WARNING, "Bitmap '%s' has existing pixel data. Freeing it.\n", b->name);
    FreePixels(b);
  }
  if (OVI_IsSequence(b)) {
    DropTexture(b);
    OVI_FreeSequence(b);
  }
  b->frame_rate = 30.0f;
  AssetLoadScope watch(ASSET_BITMAP, watched ? watched : b, b->name);
  std::string source = SourceFile(b->name);
  bool sequence_file = false;
  bool loaded = false;
  if (!source.empty()) {
    SetSourceFile(b, source.c_str());
    if (strncmp(b->name, "http://", 7) == 0 && strchr(b->name, '*')) {
      OV_LogLevel(LOG_WARNING, "Asterisk character ('*') isn't allowed in http:// url file names such as '%s'\n", b->name);
    } else if (strncmp(b->name, "http://", 7) == 0) {
      loaded = LoadHttp(b);
    } else if (source.size() > 4 && source.compare(source.size() - 4, 4, ".bms") == 0) {
      loaded = sequence_file = OVI_LoadSequenceName(b, source.c_str());
    } else if (strchr(b->name, '*')) {
      // HasExtension("walk_*.png") is true, so the source passed here is the pattern itself.
      loaded = OVI_LoadWildcardSequence(b, source.c_str());
    } else {
      loaded = OVI_ImageLoader()->Load(b, source.c_str());
    }
  }
  b->state = BITMAP_STATE_DONE;
  if (loaded && OVI_IsSequence(b)) ApplySequenceManifest(b, sequence_file);
  else if (loaded) ApplyManifest(b);
  else OV_LogLevel(LOG_WARNING, "Unable to load bitmap '%s'.\n", b->name);
}

void FreeAllData(Bitmap* b) {
  // Texture first, then pixels, then frames; the state returns to NOT_LOADED so a later cache mode
  // loads again.
  DropTexture(b);
  FreePixels(b);
  OVI_FreeSequence(b);
  b->state = BITMAP_STATE_NOT_LOADED;
}

// Takes a record for a new name: a free slot, initialised, reloadable, locked, edge mode 2.
Bitmap* Register(const char* name) {
  // Returned locked, with the edge mode that "PAD_TRANSPARENT" maps to; names containing
  // "textures/" also get mipmaps. The caller unlocks.
  OV_Log("..caching bitmap '%s'", name);
  Bitmap* b = FreeSlot();
  if (!b) return nullptr;
  Initialise(b, name);
  b->flags |= BITMAP_FLAG_RELOADABLE;
  if (strstr(name, "textures/")) b->flags |= BITMAP_FLAG_MIPMAPS;
  b->lock = 1;
  b->edge_mode = 2;
  b->cache_mode = CACHE_NOTHING;
  return b;
}

// Counts the reference a get or load adds to a bitmap it found. The caller holds "GET_BITMAP".
void CountFound(Bitmap* b, const char* name, int mode, bool counting_once) {
  // OV_LoadBitmap adds a reference on every call. The get calls (counting_once) add one only the
  // first time per record, remembered by BITMAP_FLAG_EXTRA_REFERENCE. CACHE_NOTHING and
  // placeholders add none.
  if (mode == CACHE_NOTHING || Placeholder(name)) return;
  if (!counting_once) {
    AddReference(b, "");
  } else if (!(b->flags & BITMAP_FLAG_EXTRA_REFERENCE)) {
    b->flags |= BITMAP_FLAG_EXTRA_REFERENCE;
    AddReference(b, " (GetBitmap)");
  }
}

// Registers a name a get or load did not find, with its first reference (none for CACHE_NOTHING).
// The caller holds "GET_BITMAP". Null when the table is full.
Bitmap* RegisterRequested(const char* name, int mode, bool counting_once) {
  Bitmap* b = Register(name);
  if (!b) return nullptr;
  if (mode == CACHE_NOTHING) {
    // A record asked for with CACHE_NOTHING starts with no references, so it is registered but
    // holds nothing.
    b->reference_count = 0;
    if (Printing()) OV_Log("'%s' ref count = 0 (CACHE_NOTHING)", name);
  } else {
    if (counting_once) b->flags |= BITMAP_FLAG_EXTRA_REFERENCE;
    if (Printing()) OV_Log("'%s' ref count = 1", name);
  }
  UnlockBitmap(b);
  return b;
}

// The table is searched and counted under "GET_BITMAP"; the cache mode, which loads and uploads,
// is applied after it is released.
Bitmap* GetOrLoad(const char* requested, int mode, bool counting_once) {
  // CACHE_FIND_ONLY returns before any counting or registering.
  const char* name = Normalise(requested);
  Bitmap* b;
  bool found;
  int old_mode = 0;
  {
    MutexGuard lock(MUTEX_GET_BITMAP);
    b = Find(name);
    if (mode == CACHE_FIND_ONLY) return b;  // found or null
    found = b != nullptr;
    if (found) {
      old_mode = b->cache_mode;
      CountFound(b, name, mode, counting_once);
    } else {
      b = RegisterRequested(name, mode, counting_once);
    }
  }
  if (!b) return nullptr;
  if (found) {
    // A found record's mode is merged by OR: held TEXTURE plus asked PIXELS gives both. Get calls
    // change it only when the request adds bits.
    if (!counting_once || (old_mode | mode) != old_mode) OV_SetBitmapCacheMode(b, old_mode | mode);
  } else if (mode != CACHE_NOTHING) {
    OV_SetBitmapCacheMode(b, mode);
    // A new record is loaded by the cache mode, then shows frame 0, which only matters for a
    // sequence.
    OV_SetBitmapFrame(b, 0);
  }
  return b;
}

// Takes a record for a name OV_CreateBitmap did not find: a render target gets its texture (or is
// queued for it), a plain bitmap zeroed pixels. The caller holds "GET_BITMAP". Null when the table
// is full.
Bitmap* CreateNew(const char* name, int width, int height, int type) {
  // Types 1, 3 and 4 are render targets and get a texture, or are queued for one. Type 0 gets
  // zeroed pixels, 4 bytes each: 256x256 allocates 262144 bytes. Other types get neither.
  // RELOADABLE is not set here, so a created bitmap keeps what it has.
  OV_Log("..creating bitmap '%s' (%dx%d)", name, width, height);
  Bitmap* b = FreeSlot();
  if (!b) return nullptr;
  Initialise(b, name);
  b->type = type;
  if (Printing()) OV_Log("'%s' ref count = 1", name);
  b->lock = 1;
  b->width = b->image_width = width;
  b->height = b->image_height = height;
  b->edge_mode = 3;
  if (strstr(name, "MIPMAP")) b->flags |= BITMAP_FLAG_MIPMAPS;
  if (type == 1 || type == 3 || type == 4) {
    b->flags |= BITMAP_FLAG_RENDER_TARGET;
    if (MainOrThreaded()) CallRendererToCreate(b);
    else QueueUpload(b);
  } else if (type == 0) {
    // Sizes are limited as for loaded images, so that a wrong call cannot ask for gigabytes.
    if (width > 0 && height > 0 && width <= 16384 && height <= 16384)
      b->pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(width) * height, 4));
    b->cache_mode = CACHE_PIXELS | CACHE_TEXTURE;
  }
  b->state = BITMAP_STATE_DONE;
  UnlockBitmap(b);
  return b;
}

}  // namespace

// Each call counts a reference; OV_GetBitmapEx and OV_GetBitmap count one per record, and
// OV_GetBitmap asks for CACHE_TEXTURE.
Bitmap* OV_CALL OV_LoadBitmap(const char* name, int cache_mode) { return GetOrLoad(name, cache_mode, false); }
Bitmap* OV_CALL OV_GetBitmapEx(const char* name, int cache_mode) { return GetOrLoad(name, cache_mode, true); }
Bitmap* OV_CALL OV_GetBitmap(const char* name) { return GetOrLoad(name, CACHE_TEXTURE, true); }

void OV_CALL OV_SetBitmapCacheMode(Bitmap* b, int mode) {
  // Null, unnamed, placeholder and duplicate records, and an unchanged mode, return at once.
  if (!b || !b->name || Placeholder(b->name) || b->duplicate || b->cache_mode == mode) return;
  if (!(b->flags & BITMAP_FLAG_RELOADABLE) && !b->pixels) {
    OV_LogLevel(LOG_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.", b->name);
    return;
  }
  LockBitmap(b);
  // With reference counting, a record nobody references only records the mode; the next counted
  // get applies it.
  if (Counted() && b->reference_count < 1) {
    b->cache_mode = static_cast<unsigned char>(mode);
    UnlockBitmap(b);
    return;
  }
  // With unlimited memory, a record that keeps data gets one extra reference, once, so its count
  // does not drop to zero.
  if (core.unlimited_memory && (mode & (CACHE_PIXELS | CACHE_TEXTURE)) && !(b->flags & BITMAP_FLAG_EXTRA_REFERENCE)) {
    b->flags |= BITMAP_FLAG_EXTRA_REFERENCE;
    ++b->reference_count;
  }
  bool reloadable = (b->flags & BITMAP_FLAG_RELOADABLE) != 0;
  if (reloadable && !b->pixels && (mode & (CACHE_PIXELS | CACHE_TEXTURE))) {
    b->state = BITMAP_STATE_NOT_LOADED;
    LoadFromSource(b);
  }
  // Steps run in this order: load, upload, free pixels, drop the texture, free everything. From
  // CACHE_NOTHING to CACHE_TEXTURE: the source loads, then uploads, and pixels are freed when a
  // texture exists.
  if ((mode & CACHE_TEXTURE) && !b->hardware.has_texture && HasData(b)) Upload(b);
  // Pixels are kept while a texture is wanted but not made yet, since a queued upload reads them
  // later; OVI_ProcessResourceQueue frees them after.
  if (reloadable && !(mode & CACHE_PIXELS) && (b->hardware.has_texture || !(mode & CACHE_TEXTURE))) FreePixels(b);
  if (b->hardware.has_texture && !(mode & CACHE_TEXTURE)) DropTexture(b);
  if (mode == CACHE_NOTHING) FreeAllData(b);
  b->cache_mode = static_cast<unsigned char>(mode);
  UnlockBitmap(b);
}

Bitmap* OV_CALL OV_CreateBitmap(const char* requested, int width, int height, int type) {
  const char* name = Normalise(requested);
  Bitmap* b;
  {
    MutexGuard lock(MUTEX_GET_BITMAP);
    b = Find(name, true);
    // A new record starts with one reference.
    if (!b) return CreateNew(name, width, height, type);
    ++b->reference_count;
    if (Printing()) OV_Log("'%s' ref count++: now %d", b->name, b->reference_count);
    // The cap is applied without the warning AddReference gives.
    if (b->reference_count > BITMAP_REFERENCE_CAP) b->reference_count = BITMAP_REFERENCE_CAP;
  }
  // The resize runs after the table lock is released.
  if (b->width != width || b->height != height) OV_ResizeBitmap(b, width, height);
  return b;
}

// A current render or depth target is unset first. With reference counting, a record stays while
// it has references. A reloadable record at zero returns without freeing anything and keeps its
// slot. A count below zero is reset to 0. Without counting, every release frees the record.
// Freeing runs only on the renderer thread and under MUTEX_GET_BITMAP, which is held to the end.
void OV_CALL OV_ReleaseBitmap(Bitmap* b) {
  if (!b || !b->name || Placeholder(b->name)) return;
  if (b == OVI_CurrentRenderTarget() || b == OVI_CurrentDepthTarget()) {
    OV_Report(LOG_ERROR,
              "OV_ReleaseBitmap: Releasing current render target bitmap '%s' is not allowed. Please fix your application "
              "code to first set the render target to NULL.",
              b->name);
    OVI_ResetRenderTargets();
  }
  MutexGuard lock(MUTEX_GET_BITMAP);
  if (Counted()) {
    --b->reference_count;
    if (Printing()) OV_Log("ReleaseBitmap: '%s' ref count--: now %d", b->name, b->reference_count);
    if ((b->flags & BITMAP_FLAG_EXTRA_REFERENCE) && b->reference_count == 0 && ErrorPopups())
      OV_Report(LOG_WARNING,
                "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has been accessed "
                "using GetBitmap which increses ref count by 1 once.",
                b->name);
    if (b->reference_count > 0) return;
    if (b->reference_count == 0 && (b->flags & BITMAP_FLAG_RELOADABLE)) {
      OV_Log("Hibernating bitmap '%s'..", b->name);
      return;
    }
    if (b->reference_count < 0) {
      b->reference_count = 0;
      if (ErrorPopups()) OV_Report(LOG_WARNING, "Bitmap '%s' reference count less than zero.", b->name);
      if (b->flags & BITMAP_FLAG_RELOADABLE) return;
    }
  }
  OV_Log("Releasing bitmap '%s'..", b->name);
  if (!MainOrThreaded()) {
    OV_LogLevel(LOG_ERROR, "OV_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.", b->name);
    return;
  }
  if (b->state == BITMAP_STATE_FREE) {
    OV_LogLevel(LOG_WARNING, "Trying to release null bitmap.");
    return;
  }
  LockBitmap(b);
  b->state = BITMAP_STATE_FREE;
  Unqueue(b);
  DropTexture(b);
  FreePixels(b);
  OVI_FreeSequence(b);
  free(b->source_file);
  b->source_file = nullptr;
  free(b->name);
  b->name = nullptr;
  UnlockBitmap(b);
}

ov_bool OV_CALL OV_SaveBitmap(Bitmap* b, const char* path, int quality) {
  if (!b || !path) return 0;
  LockBitmap(b);
  // The record is locked so the image is not freed or replaced while it is written.
  bool ok = OVI_ImageLoader()->SaveImage(b, path, quality);
  UnlockBitmap(b);
  return ok;
}

void OV_CALL OV_RefreshBitmap(Bitmap* b) {
  if (!b || !b->name || Placeholder(b->name)) return;
  if (strncmp(b->name, "http://", 7) == 0) {
    // The source file is the download's cache file: without it the reload downloads again.
    if (b->source_file && strncmp(b->source_file, "http://", 7) != 0) OV_DeleteFile(b->source_file);
    int mode = b->cache_mode;
    OV_SetBitmapCacheMode(b, CACHE_NOTHING);
    OV_SetBitmapCacheMode(b, mode);
    return;
  }
  if (!MainOrThreaded()) {
    OV_LogLevel(LOG_WARNING,
                "Refreshing bitmaps from another thread than main has not been tested properly yet. Not refreshing bitmap.");
    return;
  }
  if (b->flags & BITMAP_FLAG_RENDER_TARGET) {
    // The renderer copies into pixels the bitmap already has; the first refresh makes them, at
    // the image size, and a failed copy leaves none rather than zeros.
    LockBitmap(b);
    bool made = false;
    if (!b->pixels && b->image_width > 0 && b->image_height > 0) {
      b->pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(b->image_width) * b->image_height, 4));
      made = b->pixels != nullptr;
    }
    bool copied = b->pixels && core.renderer && core.renderer->CopyRenderTargetToBitmapPixels(b);
    if (!copied && made) FreePixels(b);
    UnlockBitmap(b);
    return;
  }
  LockBitmap(b);
  // Other records drop their texture and upload again from the pixels or frames they hold; with
  // neither, Upload is skipped.
  if (b->hardware.has_texture) CallRendererToFree(b);
  b->state = BITMAP_STATE_LOADING;
  if (HasData(b)) Upload(b);
  b->state = BITMAP_STATE_DONE;
  UnlockBitmap(b);
}

// An unchanged size returns at once. Plain bitmaps resize their pixels through the image loader;
// one without pixels only changes its sizes. A render target drops its pixels and gets a new
// texture at the new size, or is queued for one off the renderer thread.
void OV_CALL OV_ResizeBitmap(Bitmap* b, int width, int height) {
  if (!b) return;
  if (b->width == width && b->height == height && b->image_width == width && b->image_height == height) return;
  if (OVI_IsSequence(b)) {
    // The pixels shown are a frame's; resizing one of them would leave the others behind.
    OV_LogLevel(LOG_WARNING, "OV_ResizeBitmap: bitmap sequence '%s' can not be resized.", NameOf(b));
    return;
  }
  if (!(b->flags & BITMAP_FLAG_RENDER_TARGET)) {
    // The sizes change only together with the pixels: a resize the image loader refuses leaves
    // the bitmap as it was, so that nothing reads more pixels than there are.
    LockBitmap(b);
    bool resized = true;
    if (b->pixels) {
      Bitmap copy = {};
      resized = OVI_CreateImageResized(&copy, b, width, height);
      if (resized) {
        FreePixels(b);
        b->pixels = copy.pixels;
      }
    }
    if (resized) {
      b->width = b->image_width = width;
      b->height = b->image_height = height;
    } else {
      OV_LogLevel(LOG_WARNING, "OV_ResizeBitmap: unable to resize bitmap '%s' to %dx%d; it keeps its size %dx%d.",
                  NameOf(b), width, height, b->image_width, b->image_height);
    }
    UnlockBitmap(b);
    return;
  }
  OV_Log("OV_ResizeBitmap resizing render target '%s' from %dx%d to %dx%d", b->name ? b->name : "null", b->width,
         b->height, width, height);
  LockBitmap(b);
  b->width = b->image_width = width;
  b->height = b->image_height = height;
  // Pixels read back from the old texture no longer match; the next refresh reads the new one.
  FreePixels(b);
  UnlockBitmap(b);
  if (MainOrThreaded()) {
    Unqueue(b);
    CallRendererToFree(b);
    CallRendererToCreate(b);
  } else {
    QueueUpload(b);
  }
}

// Both queues are swapped out under the mutex, so other threads can queue while this runs.
// Releases go first, each freed through a zeroed record carrying the copied block. Uploads skip
// records released since they were queued. Pixels are freed after the upload unless the mode keeps
// them. More than 200 ms spent is logged.
void OVI_ProcessResourceQueue() {
  unsigned start = OVOS_Milliseconds();
  std::vector<Bitmap*> uploads;
  std::vector<BitmapHardware> releases;
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    uploads.swap(upload_queue);
    releases.swap(release_queue);
  }
  for (BitmapHardware& hardware : releases) {
    OV_Log("Freeing bitmap hardware data %dx%d.", hardware.texture_width, hardware.texture_height);
    Bitmap holder = {};
    holder.hardware = hardware;
    if (core.renderer) core.renderer->FreeBitmapTexture(&holder);
  }
  for (Bitmap* b : uploads) {
    if (!b->name) continue;
    LockBitmap(b);
    if (b->flags & BITMAP_FLAG_RENDER_TARGET) {
      CallRendererToCreate(b);
    } else if (HasData(b)) {
      Upload(b);
      if (!(b->cache_mode & CACHE_PIXELS)) FreePixels(b);
    } else {
      OV_LogLevel(LOG_WARNING,
                  "ResourceQueue unpacking Bitmap '%s' data is not valid anymore. Most likely it has just been released.",
                  b->name);
    }
    UnlockBitmap(b);
  }
  int spent = static_cast<int>(OVOS_Milliseconds() - start);
  if (spent > 200) OV_LogLevel(LOG_WARNING, "Spent %d msecs uploading resources to GPU!", spent);
}

// Every named record's texture is freed; pixels and cache modes stay.
void OVI_DropBitmapTextures() {
  for (int i = 0; i < slots_used; ++i) {
    Bitmap& b = table[i];
    if (!b.name) continue;
    LockBitmap(&b);
    if (b.hardware.has_texture) CallRendererToFree(&b);
    UnlockBitmap(&b);
  }
}

namespace {

// A record counts as live when it is named, not a placeholder, and referenced if counting is on.
bool Live(const Bitmap* b) { return b->name && !Placeholder(b->name) && (!Counted() || b->reference_count > 0); }

}  // namespace

// Event 15: the render target's contents are gone and the program must draw them again.
void OVI_AnnounceRenderTarget(Bitmap* b) {
  ProgramEvent event = {};
  event.type = OV_EVENT_REDRAW_RENDER_TARGET;
  // word[0] carries the bitmap's address as an int.
  event.word[0] = static_cast<int>(reinterpret_cast<intptr_t>(b));
  OVI_DispatchEvent(&event);
}

void OVI_AnnounceRenderTargets() {
  for (int i = 0; i < slots_used; ++i)
    if (Live(&table[i]) && (table[i].flags & BITMAP_FLAG_RENDER_TARGET)) OVI_AnnounceRenderTarget(&table[i]);
}

// Queued records are left for the queue. Render targets get a new texture and the program is told
// to redraw them. Others have cache_mode set to 255 so the unchanged-mode check cannot return
// early, then their real mode is applied, which reloads and uploads.
void OVI_RestoreBitmaps() {
  for (int i = 0; i < slots_used; ++i) {
    Bitmap* b = &table[i];
    if (!Live(b)) continue;
    bool queued;
    {
      MutexGuard lock(MUTEX_RESOURCE_QUEUE);
      queued = std::find(upload_queue.begin(), upload_queue.end(), b) != upload_queue.end();
    }
    if (queued) {
      OV_Log("Bitmap '%s' already queued for upload.", b->name);
    } else if (b->flags & BITMAP_FLAG_RENDER_TARGET) {
      CallRendererToCreate(b);
      OVI_AnnounceRenderTarget(b);
    } else {
      int mode = b->cache_mode;
      b->cache_mode = 255;
      OV_SetBitmapCacheMode(b, mode);
    }
    OV_SetBitmapFrame(b, 0);
  }
}

// Each referenced record is emptied with CACHE_NOTHING and given its mode back, which loads its
// source again.
void OVI_ReloadBitmaps() {
  for (int i = 0; i < slots_used; ++i) {
    Bitmap* b = &table[i];
    if (!b->name || b->reference_count <= 0) continue;
    int mode = b->cache_mode;
    OV_SetBitmapCacheMode(b, CACHE_NOTHING);
    OV_SetBitmapCacheMode(b, mode);
  }
}

HotReloadResult OVI_HotReloadBitmap(Bitmap* b, const char* name) {
  // A bitmap whose file did not load before is read too: the edit may be its mending.
  if (!b->name || strcmp(b->name, name) != 0 || Placeholder(b->name) || b->duplicate ||
      (b->flags & BITMAP_FLAG_RENDER_TARGET) || !(b->flags & BITMAP_FLAG_RELOADABLE) ||
      b->cache_mode == CACHE_NOTHING || (Counted() && b->reference_count < 1))
    return HOT_RELOAD_SKIPPED;
  if (strncmp(b->name, "http://", 7) == 0) return HOT_RELOAD_SKIPPED;
  // The edited file is decoded into a record of its own first: one that does not load leaves the
  // bitmap as it is.
  Bitmap trial = {};
  // The trial shares the name pointer without copying it, so only its data and source name are
  // ever freed.
  trial.name = b->name;
  trial.flags = b->flags & (BITMAP_FLAG_RELOADABLE | BITMAP_FLAG_MIPMAPS);
  trial.edge_mode = b->edge_mode;
  trial.state = BITMAP_STATE_NOT_LOADED;
  // Passing b makes the file watch record b, not the trial.
  LoadFromSource(&trial, b);
  if (!HasData(&trial)) {
    FreeAllData(&trial);
    free(trial.source_file);
    return HOT_RELOAD_FAILED;
  }
  // The record takes the decoded data in place of its own (same slot, references and cache mode)
  // and keeps what the cache mode keeps, as a change of cache mode would.
  int frame = b->current_frame;
  LockBitmap(b);
  FreeAllData(b);
  free(b->source_file);
  b->source_file = trial.source_file;
  b->pixels = trial.pixels;
  b->width = trial.width;
  b->height = trial.height;
  b->image_width = trial.image_width;
  b->image_height = trial.image_height;
  b->type = trial.type;
  b->edge_mode = trial.edge_mode;
  b->flags = static_cast<unsigned char>((b->flags & ~BITMAP_FLAG_ALPHA) | (trial.flags & BITMAP_FLAG_ALPHA));
  b->frames = trial.frames;
  b->frame_count = trial.frame_count;
  b->atlas = trial.atlas;
  b->frame_rate = trial.frame_rate;
  b->state = BITMAP_STATE_DONE;
  // FreeAllData dropped the old texture, so this uploads the new data fresh.
  if (b->cache_mode & CACHE_TEXTURE) Upload(b);
  if (!(b->cache_mode & CACHE_PIXELS) && b->hardware.has_texture) FreePixels(b);
  UnlockBitmap(b);
  // The earlier frame is shown again when the new sequence still has it, else frame 0.
  if (OVI_IsSequence(b)) OV_SetBitmapFrame(b, frame < b->frame_count ? frame : 0);
  return HOT_RELOAD_DONE;
}

namespace {

// A sequence counts its frames' pixels and its shared atlas once, or, without an atlas, the
// texture it shows times the frame count.
void AddSequenceUsage(const Bitmap& b, BitmapUsage* usage) {
  const Bitmap* atlas = OVI_SequenceAtlas(&b);
  for (int i = 0; i < b.frame_count; ++i)
    if (b.frames[i].pixels) usage->system += 4.0 * b.frames[i].image_width * b.frames[i].image_height;
  if (atlas && atlas->pixels) usage->system += 4.0 * atlas->image_width * atlas->image_height;
  if (!b.hardware.has_texture) return;
  if (atlas) {
    usage->gpu += 4.0 * atlas->hardware.texture_width * atlas->hardware.texture_height;
    usage->image += 4.0 * atlas->image_width * atlas->image_height;
  } else {
    usage->gpu += 4.0 * b.hardware.texture_width * b.hardware.texture_height * b.frame_count;
    usage->image += 4.0 * b.image_width * b.image_height * b.frame_count;
  }
}

}  // namespace

// Sizes are bytes at 4 per pixel: system memory for pixels, GPU memory by texture size, image
// memory by image size. used counts named slots.
BitmapUsage OVI_BitmapUsage() {
  BitmapUsage usage = {};
  for (int i = 0; i < slots_used; ++i) {
    const Bitmap& b = table[i];
    if (!b.name) continue;
    ++usage.used;
    if (OVI_IsSequence(&b)) {
      AddSequenceUsage(b, &usage);
      continue;
    }
    if (b.pixels) usage.system += 4.0 * b.width * b.height;
    if (b.hardware.has_texture) {
      usage.gpu += 4.0 * b.hardware.texture_width * b.hardware.texture_height;
      usage.image += 4.0 * b.image_width * b.image_height;
    }
  }
  return usage;
}

// Only loaded records are listed. Sizes are in KB: a 128x128 texture shows 64.0KB.
void OVI_ListBitmaps() {
  for (int i = 0; i < slots_used; ++i) {
    const Bitmap& b = table[i];
    if (!b.name || b.state != BITMAP_STATE_DONE) continue;
    double gpu = b.hardware.has_texture ? 4.0 * b.hardware.texture_width * b.hardware.texture_height / 1024 : 0;
    if (b.pixels)
      OV_LogLevel(LOG_SYSTEM, "Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", i, b.width,
                  b.height, b.name, b.reference_count, 4.0 * b.width * b.height / 1024, gpu, b.hardware.texture_width,
                  b.hardware.texture_height);
    else
      OV_LogLevel(LOG_SYSTEM, "Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", i, b.width, b.height,
                  b.name, b.reference_count, gpu, b.hardware.texture_width, b.hardware.texture_height);
  }
}

// Memory is freed without calling the renderer, so textures are not released here. A sequence
// frees through its frames because its pixels pointer is only a view.
void OVI_ResetBitmaps() {
  for (int i = 0; i < slots_used; ++i) {
    Bitmap& b = table[i];
    free(b.name);
    free(b.source_file);
    if (OVI_IsSequence(&b)) OVI_FreeSequence(&b);
    else free(b.pixels);
  }
  memset(table, 0, sizeof table);
  slots_used = 0;
  upload_queue.clear();
  release_queue.clear();
}

int OVI_BitmapSlotsUsed() { return slots_used; }
// An index outside 0..slots_used-1 gives null.
Bitmap* OVI_BitmapSlot(int index) { return index >= 0 && index < slots_used ? &table[index] : nullptr; }
