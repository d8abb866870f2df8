// The font table: 32 reference-counted records, loading by name, saving, releasing, the per-font
// atlas (packed and uploaded on the main thread, dropped and rebuilt around a renderer restart)
// and glyph lookup with characters added from the TrueType font.
#include "resources/fonts.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/text.h"
#include "base/threads.h"
#include "data/data_base.h"
#include "filesystem/file_api.h"
#include "render/bitmap.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "resources/atlas_packing.h"
#include "resources/font_generation.h"

namespace {

Font table[FONT_SLOTS + ENGINE_FONT_SLOTS];  // the game's records, then the engine's own
std::vector<Font*> upload_queue;  // guarded by "RESOURCE_QUEUE"

enum { FONT_FILE_MAX_BYTES = 64 << 20 };

bool Counted() { return core.reference_counting; }
bool Printing() { return core.print_reference_count_changes; }
int ChannelOrder() { return core.renderer ? core.renderer->GetBitmapChannelOrder() : 1; }
bool RendererUsable() { return core.renderer && core.renderer_ready && OV_IsMainThread(); }

// The game's records or the engine's own.
struct SlotRange {
  int first, end;
};
const SlotRange kGameSlots = {0, FONT_SLOTS};
const SlotRange kEngineSlots = {FONT_SLOTS, FONT_SLOTS + ENGINE_FONT_SLOTS};

Font* FindByName(const char* name, SlotRange range) {
  for (int i = range.first; i < range.end; ++i)
    if (table[i].name && strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}

Font* FreeSlot(SlotRange range) {
  for (int i = range.first; i < range.end; ++i)
    if (!table[i].name) return &table[i];
  return nullptr;
}

void FreeAtlasTexture(Font* font) {
  Bitmap* atlas = font->atlas;
  if (!atlas || !atlas->hardware.has_texture) return;
  if (core.renderer) {
    OVI_FlushBatch();  // quads already batched may still use the texture
    OVI_UnbindTexture(atlas->hardware.texture);
    core.renderer->FreeBitmapTexture(atlas);
  }
  memset(&atlas->hardware, 0, sizeof atlas->hardware);
}

void FreeAtlas(Font* font) {
  if (!font->atlas) return;
  FreeAtlasTexture(font);
  free(font->atlas->pixels);
  free(font->atlas->name);
  free(font->atlas);
  font->atlas = nullptr;
}

bool Unqueue(Font* font) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  auto found = std::find(upload_queue.begin(), upload_queue.end(), font);
  if (found == upload_queue.end()) return false;
  upload_queue.erase(found);
  font->atlas_queued = false;
  return true;
}

void QueueAtlas(Font* font) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  if (std::find(upload_queue.begin(), upload_queue.end(), font) != upload_queue.end()) {
    OV_LogLevel(LOG_WARNING, "Font '%s' already exists in upload queue, not adding twice.", font->name);
    return;
  }
  upload_queue.push_back(font);
  font->atlas_queued = true;
}

// Queues the font unless it waits already (quietly: a worker adding characters queues it often).
void QueueAtlasOnce(Font* font) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  if (!font->atlas_queued) QueueAtlas(font);
}

void Destroy(Font* font) {
  OVI_ForgetAsset(font);
  Unqueue(font);
  FreeAtlas(font);
  OVI_FreeGlyphs(font);
  free(font->name);
  *font = Font();
}

bool ReadFontFile(Font* font, const char* name) {
  std::vector<unsigned char> bytes;
  int read = OVFS_ReadWholeFile(name, FONT_FILE_MAX_BYTES, &bytes);
  if (read < 0) return false;
  std::string header;
  if (read > 0 && OVI_ReadFontData(font, bytes.data(), bytes.size(), ChannelOrder(), &header)) return true;
  // The header as read, cut at the first byte that is not printable, for the message.
  std::string shown;
  for (char c : header) shown += (c >= 32 && c < 127) ? c : '?';
  OV_LogLevel(LOG_WARNING, "Font '%s' has unknown or bad header ('%s')", name, shown.c_str());
  return false;
}

// Generated from its source (name + ".xml") and saved where the search paths put the name. A
// ".mft" name reads the saved file back; any other name has no file to read and keeps the glyphs
// just generated, as does a font whose file could not be written.
bool GenerateFromSource(Font* font, const char* name) {
  if (!OVI_GenerateFontFromSource(font)) return false;
  const char* found = OVFS_FindInSearchPaths(name, false);
  std::string path = found ? found : name;
  bool saved = OV_SaveFont(font, path.c_str());
  return strstr(name, ".mft") == nullptr || !saved || ReadFontFile(font, name);
}

bool LoadByName(Font* font, const char* name) {
  if (strstr(name, "!NONE")) return true;
  bool file_name = strstr(name, ".mft") != nullptr;
  if (file_name && ReadFontFile(font, name)) return true;
  if (GenerateFromSource(font, name)) return true;
  OV_Log("Failed: bad or unfound font file '%s'", name);
  return false;
}

// A record with the empty glyph table a load fills.
void Prepare(Font* font, const char* name) {
  *font = Font();
  font->name = OVI_DuplicateText(name);
  font->glyphs = static_cast<Glyph*>(calloc(FONT_INITIAL_GLYPHS, sizeof(Glyph)));
  font->glyph_count = font->glyphs ? FONT_INITIAL_GLYPHS : 0;
  font->draw_scale = 1.0f;
}

void ApplyManifestSize(Font* font) {
  font->draw_scale = 1.0f;
  if (font->size <= 1) return;
  const DataNode* node = OVFS_FindInManifests(font->name);
  const char* h = node ? node->GetParameter("h") : nullptr;
  if (!h) return;
  char* end;
  long value = strtol(h, &end, 10);
  if (end == h || *end || value <= 1) return;
  font->draw_scale = static_cast<float>(value) / font->size;
  font->size = static_cast<int>(value);
  font->line_height = static_cast<int>(font->line_height * font->draw_scale);
  font->value_a = static_cast<int>(font->value_a * font->draw_scale);
}

Font* GetOrLoad(const char* requested, bool get_font) {
  const char* name = requested ? requested : "!NONE";
  MutexGuard lock(MUTEX_GET_FONT);
  if (Font* found = FindByName(name, kGameSlots)) {
    ++found->reference_count;
    if (get_font) found->flags |= FONT_FLAG_GETFONT;
    if (Printing())
      OV_Log(get_font ? "'%s' ref count++ (GetFont): now %d" : "'%s' ref count++: now %d", found->name,
             found->reference_count);
    return found;
  }
  Font* font = FreeSlot(kGameSlots);
  if (!font) {
    OV_Report(LOG_WARNING, "Out of free fonts.");
    OV_Log(" ! Orvel out of free fonts.");
    return nullptr;
  }
  OV_Log("..caching font '%s'", name);
  Prepare(font, name);
  font->reference_count = 1;
  if (get_font) font->flags |= FONT_FLAG_GETFONT;
  if (Printing()) OV_Log(get_font ? "'%s' ref count = 1 (GetFont)" : "'%s' ref count = 1", name);
  bool loaded;
  {
    AssetLoadScope watch(ASSET_FONT, font, name);
    loaded = LoadByName(font, name);
  }
  if (!loaded) {
    OV_Report(LOG_WARNING, "Unable to load font '%s'.", name);
    Destroy(font);
    return nullptr;
  }
  ApplyManifestSize(font);
  OV_Log("Font size %dpx.", font->size);
  QueueAtlas(font);
  return font;
}

// The glyph records with images, wrapped as bitmaps for the packer, by glyph index.
struct AtlasInput {
  std::vector<Bitmap> records;
  std::vector<Bitmap*> pointers;
  std::vector<int> glyphs;
};

// Every glyph with an image (at most FONT_ATLAS_MAX_GLYPHS), or only those the atlas holds now.
AtlasInput CollectImages(Font* font, bool placed_only) {
  AtlasInput input;
  int with_images = 0;
  for (int i = 0; i < font->glyph_count; ++i)
    if (font->glyphs[i].pixels && (!placed_only || font->glyphs[i].placed)) ++with_images;
  if (with_images > FONT_ATLAS_MAX_GLYPHS)
    OV_LogLevel(LOG_WARNING, "OVI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. Ignoring some of them.",
                with_images, font->name);
  input.records.reserve(std::min(with_images, static_cast<int>(FONT_ATLAS_MAX_GLYPHS)));
  for (int i = 0; i < font->glyph_count && static_cast<int>(input.glyphs.size()) < FONT_ATLAS_MAX_GLYPHS; ++i) {
    const Glyph* g = &font->glyphs[i];
    if (!g->pixels || (placed_only && !g->placed)) continue;
    Bitmap record = {};
    record.width = record.image_width = g->width;
    record.height = record.image_height = g->height;
    record.pixels = g->pixels;
    input.records.push_back(record);
    input.glyphs.push_back(i);
  }
  for (Bitmap& record : input.records) input.pointers.push_back(&record);
  return input;
}

int MaximumAtlasSide() {
  int maximum = core.renderer ? core.renderer->GetMaximumTextureSize() : 2048;
  return maximum > 0 ? maximum : 2048;
}

// The packed pixels become the font's atlas (the old texture and pixels freed) and the packed
// glyphs take their places; the others have none. False when the atlas record cannot be made.
bool InstallAtlas(Font* font, Bitmap* packed, const AtlasInput& input) {
  if (!font->atlas) {
    font->atlas = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
    if (!font->atlas) return false;
    std::string name = std::string("font:") + font->name;
    font->atlas->name = OVI_DuplicateText(name.c_str());
  }
  FreeAtlasTexture(font);
  free(font->atlas->pixels);
  char* name = font->atlas->name;
  *font->atlas = *packed;
  font->atlas->name = name;
  font->atlas->state = BITMAP_STATE_DONE;
  for (int i = 0; i < font->glyph_count; ++i) font->glyphs[i].placed = false;
  for (size_t i = 0; i < input.glyphs.size(); ++i) {
    const BitmapHardware& place = input.records[i].hardware;
    Glyph* g = &font->glyphs[input.glyphs[i]];
    g->placed = true;
    g->left = place.left;
    g->top = place.top;
    g->right = place.right;
    g->bottom = place.bottom;
  }
  return true;
}

// Packs the glyphs into a new atlas; false (the font's atlas untouched) when they do not fit.
bool Repack(Font* font, bool placed_only) {
  AtlasInput input = CollectImages(font, placed_only);
  if (input.pointers.empty()) return false;
  int maximum = MaximumAtlasSide();
  Bitmap packed = {};
  if (!OVI_PackBitmaps(&packed, input.pointers.data(), static_cast<int>(input.pointers.size()), maximum, maximum)) {
    free(packed.pixels);
    return false;
  }
  if (InstallAtlas(font, &packed, input)) return true;
  free(packed.pixels);
  return false;
}

bool HasImages(const Font* font) {
  for (int i = 0; i < font->glyph_count; ++i)
    if (font->glyphs[i].pixels) return true;
  return false;
}

}  // namespace

// ---- glyphs ---------------------------------------------------------------------------------

namespace {

void IndexGlyph(Font* font, int index) {
  int code = font->glyphs[index].code;
  if (code >= 0 && code < 256) {
    if (font->lookup_low[static_cast<size_t>(code)] < 0) font->lookup_low[static_cast<size_t>(code)] = index;
  } else {
    font->lookup_high.emplace(code, index);  // keeps the first glyph of a code
  }
}

void ClearLookup(Font* font) {
  font->lookup_count = 0;
  font->lookup_low.clear();
  font->lookup_high.clear();
}

// The index of a code's glyph; the caller holds the font mutex (the index may be brought up to date).
int LookUp(Font* font, int code) {
  if (!font || !font->glyphs) return -1;
  if (!font->utf8) return code >= 0 && code < font->glyph_count ? code : -1;
  if (font->lookup_count > font->glyph_count || font->lookup_low.size() != 256) {
    ClearLookup(font);
    font->lookup_low.assign(256, -1);
  }
  if (font->lookup_count < font->glyph_count)  // room for the records the glyph array has room for
    font->lookup_high.reserve(static_cast<size_t>(std::max(font->glyph_capacity, font->glyph_count)));
  for (; font->lookup_count < font->glyph_count; ++font->lookup_count) IndexGlyph(font, font->lookup_count);
  if (code >= 0 && code < 256) return font->lookup_low[static_cast<size_t>(code)];
  auto found = font->lookup_high.find(code);
  return found == font->lookup_high.end() ? -1 : found->second;
}

}  // namespace

int OVI_GlyphIndex(Font* font, int code) {
  MutexGuard lock(MUTEX_GET_FONT);
  return LookUp(font, code);
}

int OVI_Kerning(const Glyph* glyph, int previous_index) {
  return glyph && glyph->kerning && previous_index >= 0 && previous_index < glyph->kerning_length
             ? glyph->kerning[previous_index]
             : 0;
}

bool OVI_SetKerning(Glyph* glyph, int previous_index, int value, int glyph_count) {
  if (!glyph || previous_index < 0) return false;
  int length = std::max(previous_index + 1, glyph_count);
  if (!glyph->kerning || glyph->kerning_length < length) {
    signed char* row = static_cast<signed char*>(calloc(static_cast<size_t>(length), 1));
    if (!row) return false;
    if (glyph->kerning) memcpy(row, glyph->kerning, static_cast<size_t>(glyph->kerning_length));
    free(glyph->kerning);
    glyph->kerning = row;
    glyph->kerning_length = length;
  }
  glyph->kerning[previous_index] = static_cast<signed char>(value);
  return true;
}

Glyph* OVI_AppendGlyph(Font* font, const Glyph& glyph) {
  int count = font->glyph_count + 1;
  if (!font->glyphs || count > std::max(font->glyph_capacity, font->glyph_count)) {
    int capacity = std::max(count, font->glyph_count + font->glyph_count / 2);
    Glyph* grown = static_cast<Glyph*>(realloc(font->glyphs, sizeof(Glyph) * static_cast<size_t>(capacity)));
    if (!grown) return nullptr;
    font->glyphs = grown;
    font->glyph_capacity = capacity;
  }
  Glyph* added = &font->glyphs[count - 1];
  *added = glyph;
  added->placed = false;
  font->glyph_count = count;
  return added;
}

void OVI_FreeGlyphs(Font* font) {
  ClearLookup(font);
  font->missing.clear();
  font->fallback_measured = false;
  for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
    free(font->glyphs[i].pixels);
    free(font->glyphs[i].kerning);
  }
  free(font->glyphs);
  font->glyphs = nullptr;
  font->glyph_count = 0;
  font->glyph_capacity = 0;
}

int OVI_FindGlyph(Font* font, int code) {
  MutexGuard lock(MUTEX_GET_FONT);
  Glyph* glyph = OVI_FindGlyphHeld(font, code);
  return glyph ? static_cast<int>(glyph - font->glyphs) : -1;
}

namespace {

// Measures where the TrueType font's glyphs go in this font: the first of a few flat-bottomed
// letters the font has gives its baseline (the letter's bottom), and the TrueType font's pixel
// size is scaled so that its letter is as tall as the font's. A font generated from a TrueType
// file thus gets the size it was rendered at, whatever its line and font size say. The caller
// holds the font mutex.
void MeasureFallback(Font* font) {
  font->fallback_measured = true;
  int pixel_size = static_cast<int>(font->size / (font->draw_scale > 0 ? font->draw_scale : 1.0f) + 0.5f);
  font->fallback_pixel_size = pixel_size > 0 ? pixel_size : 1;
  font->fallback_baseline = -1;
  for (int letter : {'H', 'E', 'I', 'x', '0'}) {
    int index = LookUp(font, letter);
    if (index < 0 || !font->glyphs[index].pixels || font->glyphs[index].height <= 0) continue;
    const Glyph& own = font->glyphs[index];
    Glyph probe = {};
    if (!OVI_RenderGlobalGlyph(letter, font->fallback_pixel_size, &probe)) continue;
    free(probe.pixels);
    if (probe.height <= 0) continue;
    int scaled = static_cast<int>(font->fallback_pixel_size * static_cast<float>(own.height) / probe.height + 0.5f);
    if (scaled > 0) font->fallback_pixel_size = scaled;
    font->fallback_baseline = own.y_offset + own.height;
    return;
  }
}

}  // namespace

Glyph* OVI_FindGlyphHeld(Font* font, int code) {
  int index = LookUp(font, code);
  if (index >= 0) return &font->glyphs[index];
  if (!font || !font->utf8 || font->missing.count(code)) return nullptr;
  Glyph glyph = {};
  bool ready = OVI_InitializeGlobalFont();
  if (ready && !font->fallback_measured) MeasureFallback(font);
  if (ready && OVI_RenderGlobalGlyph(code, font->fallback_pixel_size, &glyph)) {
    // Rendered below the TrueType font's ascender; moved onto the font's own baseline.
    if (font->fallback_baseline >= 0)
      glyph.y_offset = static_cast<short>(glyph.y_offset - OVI_GlobalFontAscender(font->fallback_pixel_size) +
                                          font->fallback_baseline);
    OV_Log("Adding glyph unicode %d.", code);
    Glyph* added = OVI_AppendGlyph(font, glyph);
    if (added) {
      // The atlas is rebuilt with the new image before the next text is drawn.
      if (glyph.pixels) QueueAtlasOnce(font);
      return added;
    }
    free(glyph.pixels);
  }
  // Reported once: text drawn every frame asks again each time.
  font->missing.insert(code);
  OV_LogLevel(LOG_WARNING, "Font '%s' Missing unicode %d (0x%x) ('%c')", font->name, code, code,
              code > 31 && code < 127 ? code : '?');
  return nullptr;
}

// ---- the table --------------------------------------------------------------------------------

Font* OV_CALL OV_GetFont(const char* name) { return GetOrLoad(name, true); }
Font* OV_CALL OV_LoadFont(const char* name) { return GetOrLoad(name, false); }

void OV_CALL OV_ReleaseFont(Font* font) {
  if (!font) {
    OV_Report(LOG_WARNING, "Trying to release a null font.");
    return;
  }
  MutexGuard lock(MUTEX_GET_FONT);
  if (!Counted()) {
    if (!font->name) {
      OV_Report(LOG_WARNING, "Trying to release null font in OVI_FONTS_ReleaseFont.");
      return;
    }
    OV_Log("Releasing font '%s'...", font->name);
    Destroy(font);
    return;
  }
  --font->reference_count;
  if (Printing()) OV_Log("ReleaseFont '%s' ref count--: now %d", font->name, font->reference_count);
  if ((font->flags & FONT_FLAG_GETFONT) && font->reference_count == 0)
    OV_Report(LOG_WARNING,
              "Releasing font '%s' too many times: ref counting will get messed up. NOTE: font has been accessed "
              "using GetFont which increses ref count by 1 once.",
              font->name);
  if (font->reference_count == 0) {
    OV_Log("Hibernating Font '%s'..", font->name);
  } else if (font->reference_count < 0) {
    font->reference_count = 0;
    OV_Report(LOG_WARNING, "Font '%s' reference count less than zero.", font->name);
  }
}

HotReloadResult OVI_HotReloadFont(Font* font, const char* name, bool source_changed) {
  {
    MutexGuard lock(MUTEX_GET_FONT);
    if (!font->name || strcmp(font->name, name) != 0 || strstr(name, "!NONE") || font->reference_count <= 0)
      return HOT_RELOAD_SKIPPED;
  }
  // Loaded into a record of its own: an edit that does not load leaves the font as it is. An
  // edited ".mft" is read as it stands (never generated over); an edited source is generated and
  // saved again.
  Font fresh;
  Prepare(&fresh, name);
  bool loaded;
  {
    AssetLoadScope watch(ASSET_FONT, font, name);
    bool file_name = strstr(name, ".mft") != nullptr;
    loaded = file_name && !source_changed ? ReadFontFile(&fresh, name) : GenerateFromSource(&fresh, name);
  }
  if (!loaded) {
    OVI_FreeGlyphs(&fresh);
    free(fresh.name);
    return HOT_RELOAD_FAILED;
  }
  ApplyManifestSize(&fresh);
  // Swapped under the font mutex, which text measured on other threads takes for its glyphs; the
  // atlas is built again from the new glyphs before the next text is drawn.
  MutexGuard lock(MUTEX_GET_FONT);
  Unqueue(font);
  FreeAtlas(font);
  OVI_FreeGlyphs(font);
  free(fresh.name);
  fresh.name = font->name;
  fresh.reference_count = font->reference_count;
  fresh.flags = font->flags;
  *font = std::move(fresh);
  QueueAtlas(font);
  return HOT_RELOAD_DONE;
}

ov_bool OV_CALL OV_SaveFont(Font* font, const char* path) {
  if (!font || !path) return 0;
  OV_Log("..saving font '%s'..", font->name ? font->name : "NULL");
  FileHandle* file = OV_OpenFile(path, "wb");
  if (!file) {
    OV_Report(LOG_WARNING, "Failed to save font '%s'", font->name ? font->name : "NULL");
    return 0;
  }
  std::vector<unsigned char> bytes = OVI_WriteFontData(font, ChannelOrder());
  int written = OV_WriteFile(bytes.data(), static_cast<int>(bytes.size()), file);
  OV_CloseFile(file);
  return written == static_cast<int>(bytes.size());
}

ov_bool OV_CALL OV_RecreateFontAtlas(Font* font) {
  if (!font || font->size <= 0) return 0;
  // Held throughout: a worker measuring text may add glyphs (moving the array) meanwhile.
  MutexGuard lock(MUTEX_GET_FONT);
  Unqueue(font);
  if (!HasImages(font)) {
    FreeAtlas(font);
    return 1;  // nothing to draw from: the glyphs have no images
  }
  bool texture = font->atlas && font->atlas->hardware.has_texture;
  // Once the glyphs stop fitting, the atlas keeps the ones it has while its texture lives; only a
  // lost texture (a renderer restart) tries the whole set again.
  if (font->atlas_full && texture) return 0;
  if (Repack(font, false)) {
    font->atlas_full = false;
  } else {
    if (!font->atlas_full)
      OV_LogLevel(LOG_WARNING, "Font '%s' no longer fits one atlas: characters added from now on are not drawn.",
                  font->name);
    font->atlas_full = true;
    // The glyphs drawn so far keep their atlas: as it is, or packed again when its texture is gone.
    if (texture || !Repack(font, true)) return 0;
  }
  Bitmap* atlas = font->atlas;
  if (!RendererUsable()) {
    QueueAtlas(font);  // uploaded by the frame
    return !font->atlas_full;
  }
  if (!core.renderer->LoadBitmapPixels(atlas)) {
    OV_LogLevel(LOG_WARNING, "Unable to upload the atlas of font '%s' (%dx%d).", font->name, atlas->width, atlas->height);
    return 0;
  }
  atlas->hardware.has_texture = 1;
  // The glyphs' rectangles are atlas fractions; the renderer may have placed the atlas inside a
  // larger texture, so they follow its rectangle.
  const BitmapHardware& h = atlas->hardware;
  for (int i = 0; i < font->glyph_count; ++i) {
    Glyph* g = &font->glyphs[i];
    if (!g->placed) continue;
    g->left = h.left + g->left * (h.right - h.left);
    g->right = h.left + g->right * (h.right - h.left);
    g->top = h.top + g->top * (h.bottom - h.top);
    g->bottom = h.top + g->bottom * (h.bottom - h.top);
  }
  free(atlas->pixels);  // rebuilt from the glyphs whenever needed
  atlas->pixels = nullptr;
  return !font->atlas_full;
}

void OVI_ProcessFontQueue() {
  if (!RendererUsable()) return;
  // Under the font lock, taken before the queue's as everywhere: a worker may destroy a queued
  // font (or take its slot for another) while the queue is worked off.
  MutexGuard fonts(MUTEX_GET_FONT);
  std::vector<Font*> queued;
  {
    MutexGuard lock(MUTEX_RESOURCE_QUEUE);
    queued.swap(upload_queue);
    for (Font* font : queued) font->atlas_queued = false;
  }
  for (Font* font : queued)
    if (font->name) OV_RecreateFontAtlas(font);
}

bool OVI_FontAtlasQueued(Font* font) {
  MutexGuard lock(MUTEX_RESOURCE_QUEUE);
  return font->atlas_queued;
}

void OVI_ReleaseFontAtlases() {
  for (Font& font : table)
    if (font.name) FreeAtlasTexture(&font);
}

void OVI_RestoreFontAtlases() {
  for (Font& font : table)
    if (font.name && font.atlas) QueueAtlasOnce(&font);
}

void OVI_ResetFonts() {
  // Runs alone (state reset, shutdown): no locks, and the renderer's textures are already gone.
  upload_queue.clear();
  for (Font& font : table) {
    if (!font.name) continue;
    if (font.atlas) {
      free(font.atlas->pixels);
      free(font.atlas->name);
      free(font.atlas);
    }
    OVI_FreeGlyphs(&font);
    free(font.name);
    font = Font();
  }
}

Font* OVI_FontSlot(int index) {
  return index >= 0 && index < FONT_SLOTS + ENGINE_FONT_SLOTS ? &table[index] : nullptr;
}

int OVI_FontSlotsUsed() {
  int used = 0;
  for (int i = kGameSlots.first; i < kGameSlots.end; ++i)
    if (table[i].name) ++used;
  return used;
}

FontUsage OVI_FontUsage() {
  FontUsage usage = {};
  for (const Font& font : table) {
    if (!font.name) continue;
    ++usage.used;
    const Bitmap* atlas = font.atlas;
    if (!atlas) continue;
    if (atlas->pixels) usage.system += 4.0 * atlas->width * atlas->height;
    if (atlas->hardware.has_texture) {
      usage.gpu += 4.0 * atlas->hardware.texture_width * atlas->hardware.texture_height;
      usage.image += 4.0 * atlas->width * atlas->height;
    }
  }
  return usage;
}

double OVI_ListFonts() {
  double total = 0;
  for (int i = 0; i < FONT_SLOTS + ENGINE_FONT_SLOTS; ++i) {
    const Font& font = table[i];
    if (!font.name) continue;
    const Bitmap* atlas = font.atlas;
    double system = atlas && atlas->pixels ? 4.0 * atlas->width * atlas->height : 0;
    double gpu = atlas && atlas->hardware.has_texture
                     ? 4.0 * atlas->hardware.texture_width * atlas->hardware.texture_height
                     : 0;
    if (system > 0)
      OV_LogLevel(LOG_SYSTEM, "Font #%.3d '%s' sysmem=%.1fKB gpumem=%.1fKB ", i, font.name, system / 1024, gpu / 1024);
    else
      OV_LogLevel(LOG_SYSTEM, "Font #%.3d '%s' gpumem=%.1fKB ", i, font.name, gpu / 1024);
    total += system + gpu;
  }
  return total;
}

Font* OVI_CreateTrueTypeFont(const char* name, int pixel_size) {
  MutexGuard lock(MUTEX_GET_FONT);
  if (Font* found = FindByName(name, kEngineSlots)) {
    ++found->reference_count;
    return found;
  }
  Font* font = FreeSlot(kEngineSlots);
  if (!font) {
    OV_Log(" ! Orvel out of free fonts.");
    return nullptr;
  }
  *font = Font();
  font->name = OVI_DuplicateText(name);
  font->utf8 = true;
  font->reference_count = 1;
  font->draw_scale = 1.0f;
  font->size = font->file_size = pixel_size;
  OVI_InitializeGlobalFont();
  font->line_height = font->file_line_height = OVI_GlobalFontLineHeight(pixel_size);
  return font;
}
