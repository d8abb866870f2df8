// The sound records: found by name under "GET_SOUND", loaded through the back end after the
// lock is left, reference counted and hibernated at zero.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/asset_watch.h"
#include "base/core_state.h"
#include "base/log.h"
#include "base/threads.h"
#include "sound/sound_state.h"

namespace {

// LOAD_STATE_LOADED is bit 4 of both the flags passed in and load_state. FETCHED is a bit in
// sound->flags that records that a get-style call has already counted its one reference.
enum { LOAD_STATE_LOADED = 4, FETCHED = 1 };

unsigned Hash(const char* name) {
  unsigned h = 0;
  // Each byte multiplies the running value by 37 and adds itself; a null name hashes to 0.
  // Example: "ab" gives 97*37+98 = 3687.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) h = h * 37 + *p;
  return h;
}

// Names starting with '!' are placeholders, which are never counted, loaded or released.
bool IsPlaceholder(const char* name) { return name && name[0] == '!'; }

// Sound names leave the extension out, except play lists, which are known by their ".mpl".
void CheckName(const char* name) {
  if (!name || !OVI_SoundDebugChecks()) return;
  size_t n = strlen(name);
  // "boom.wav" (n=8) has a dot in its last four characters and is not ".mpl", so it warns;
  // "song.mpl" does not. Names shorter than 5 are not checked.
  if (n >= 5 && strchr(name + n - 4, '.') && strcmp(name + n - 4, ".mpl") != 0)
    OV_Report(LOG_WARNING, "Sound name '%s' has file extension. Remove it from the file name.", name);
}

// Scans only below the high-water count and skips freed slots (null name). The hash is compared
// before strcmp. The caller holds MUTEX_GET_SOUND.
Sound* FindLocked(const char* name, unsigned hash) {
  for (int i = 0; i < sound_state.count; ++i) {
    Sound* s = &sound_state.table[i];
    if (s->name && s->hash == hash && strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// Reuses the first freed slot before growing the count, and returns null once all SOUND_SLOTS are
// taken. The old file path is freed first because memset would drop the pointer. The count starts
// at 1 for the caller's reference.
Sound* NewLocked(const char* name, unsigned hash) {
  int slot = -1;
  for (int i = 0; i < sound_state.count && slot < 0; ++i)
    if (!sound_state.table[i].name) slot = i;
  if (slot < 0) {
    if (sound_state.count >= SOUND_SLOTS) return nullptr;
    slot = sound_state.count++;
  }
  OV_Log("..caching sound '%s'", name);
  Sound* s = &sound_state.table[slot];
  free(s->file);
  memset(s, 0, sizeof *s);
  s->name = strdup(name);
  s->hash = hash;
  s->kind = SOUND_KIND;
  s->index = slot;
  s->reference_count = 1;
  s->reserved_32 = -1;
  return s;
}

void Unload(Sound* sound) {
  sound_state.implementation->UnloadSound(sound);
  sound->sample = nullptr;
  sound->data_size = 0;
  sound->load_state = 0;
}

// Brings a record to the load flags asked for: bit 4 loads the file, 0 unloads it.
void ApplyLoadFlags(Sound* sound, int flags) {
  // Equal flags do nothing. With bit 4 set, the state takes the flags even when the file is not
  // found, so the load is not retried here. Nonzero flags without bit 4 leave the sound as it is.
  if (flags == sound->load_state) return;
  if (flags & LOAD_STATE_LOADED) {
    if (!OVI_ResolveSound(sound)) OV_Report(LOG_WARNING, "Sound resource '%s' not found.", sound->name);
    sound->load_state = static_cast<unsigned char>(flags);
  } else if (flags == 0) {
    Unload(sound);
  }
}

void CapCount(Sound* sound) {
  if (sound->reference_count > SOUND_REFERENCE_CAP) {
    sound->reference_count = SOUND_REFERENCE_CAP;
    OV_Report(LOG_WARNING, "Sound '%s' reference count suspiciously high: capping at %d.", sound->name,
              SOUND_REFERENCE_CAP);
  }
}

// The shared path of OV_LoadSound and OV_GetSoundEx.
Sound* Acquire(const char* name, int flags, bool get) {
  CheckName(name);
  if (!name) {
    OV_Report(LOG_ERROR, get ? "OV_GetSoundEx called with null parameter (forbidden)."
                             : "ov->LoadSound called with null parameter (forbidden).");
    return nullptr;
  }
  unsigned hash = Hash(name);
  Sound* sound;
  bool woken = false, created = false;
  {
    MutexGuard lock(MUTEX_GET_SOUND);
    sound = FindLocked(name, hash);
    if (sound) {
      // LoadSound counts every call. GetSoundEx counts only once per record (FETCHED) and never
      // for FIND_ONLY. Example: GetSound creates the record at count 1, a second GetSound adds
      // nothing, and LoadSound then makes it 2.
      bool counts = !IsPlaceholder(name) && (!get || (flags != OV_SOUND_FIND_ONLY && !(sound->flags & FETCHED)));
      if (counts) {
        ++sound->reference_count;
        if (get) sound->flags |= FETCHED;
        if (core.print_reference_count_changes)
          OV_Log(get ? "'%s' ref count++ (GetSound): now %d" : "'%s' ref count++: now %d", name, sound->reference_count);
        CapCount(sound);
        // A count back at 1 means the record was hibernated at 0, so it is loaded again below.
        woken = sound->reference_count == 1;
      }
    } else if (get && flags == OV_SOUND_FIND_ONLY) {
      // A find-only miss creates nothing; the guard releases the lock on return.
      return nullptr;
    } else {
      sound = NewLocked(name, hash);
      created = sound != nullptr;
      if (created && get) sound->flags |= FETCHED;
    }
  }
  if (!sound) {
    OV_Report(LOG_ERROR, " ! Orvel out of free sounds.");
    return nullptr;
  }
  // Loading runs after the lock is left, so file reads do not hold up other lookups.
  if (!created) {
    if (woken)
      ApplyLoadFlags(sound, LOAD_STATE_LOADED);
    else if (get && (flags & LOAD_STATE_LOADED) && !IsPlaceholder(name))
      ApplyLoadFlags(sound, flags);
    return sound;
  }
  if (core.print_reference_count_changes) OV_Log(get ? "'%s' ref count = 1 (GetSound)" : "'%s' ref count = 1", name);
  if (IsPlaceholder(name)) {  // "!NONE" and the like are never loaded
    sound->load_state = LOAD_STATE_LOADED;
    return sound;
  }
  int wanted = get ? flags : LOAD_STATE_LOADED;
  // The state stays 0 while resolving and then takes the wanted flags, whether or not the file was
  // found.
  sound->load_state = 0;
  if ((wanted & LOAD_STATE_LOADED) && !OVI_ResolveSound(sound))
    OV_Report(LOG_WARNING, "Sound resource '%s' not found.", name);
  sound->load_state = static_cast<unsigned char>(wanted);
  return sound;
}

}  // namespace

bool OVI_ResolveSound(Sound* sound, Sound* watched) {
  AssetLoadScope watch(ASSET_SOUND, watched ? watched : sound, sound->name);
  const char* name = sound->name;
  const char* slash = strrchr(name, '/');
  SoundImplementation* implementation = sound_state.implementation;
  // A dot after the last slash means the name has an extension and is loaded as given, without
  // recording sound->file. Otherwise wav, ogg and mp3 are tried in order, and the first success is
  // recorded.
  if (strchr(slash ? slash : name, '.')) return implementation->LoadSound(sound, name);
  static const char* const extensions[] = {"wav", "ogg", "mp3"};
  for (const char* extension : extensions) {
    char path[512];
    // snprintf returns the full length it wanted, so 512 or more means the path was cut and the
    // probe stops.
    if (snprintf(path, sizeof path, "%s.%s", name, extension) >= static_cast<int>(sizeof path)) return false;
    if (implementation->LoadSound(sound, path)) {
      free(sound->file);
      sound->file = strdup(path);
      return true;
    }
  }
  return false;
}

Sound* OV_CALL OV_LoadSound(const char* name) { return Acquire(name, LOAD_STATE_LOADED, false); }
Sound* OV_CALL OV_GetSoundEx(const char* name, int flags) { return Acquire(name, flags, true); }
Sound* OV_CALL OV_GetSound(const char* name) { return OV_GetSoundEx(name, OV_SOUND_LOAD); }

void OV_CALL OV_ReleaseSound(Sound* sound) {
  // Placeholders and freed records are ignored.
  if (!sound || !sound->name || IsPlaceholder(sound->name)) return;
  bool unload = false, forget = false;
  {
    MutexGuard lock(MUTEX_GET_SOUND);
    // With reference counting off, every release frees the record's name, so NewLocked can reuse
    // the slot.
    if (!core.reference_counting) {
      forget = true;
    } else {
      --sound->reference_count;
      if (core.print_reference_count_changes)
        OV_Log("ReleaseSound: '%s' ref count--: now %d", sound->name, sound->reference_count);
      if ((sound->flags & FETCHED) && sound->reference_count == 0)
        OV_Report(LOG_WARNING,
                  "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: sound has been "
                  "accessed using GetSound which increses ref count by 1 once.",
                  sound->name);
      if (sound->reference_count == 0) {
        OV_Log("Hibernating sound '%s'..", sound->name);
        // At zero the record keeps its name and stays findable; only its sample is dropped,
        // outside the lock.
        unload = sound->load_state != 0 || sound->sample;
      } else if (sound->reference_count < 0) {
        sound->reference_count = 0;
        OV_Report(LOG_WARNING, "Sound '%s' reference count less than zero.", sound->name);
      }
    }
  }
  if (unload) Unload(sound);
  if (forget) {
    sound_state.implementation->UnloadSound(sound);
    // The name is cleared under the lock because FindLocked and NewLocked read names under it.
    MutexGuard lock(MUTEX_GET_SOUND);
    free(sound->name);
    sound->name = nullptr;
    sound->sample = nullptr;
    sound->data_size = 0;
    sound->load_state = 0;
  }
}

int OVI_SoundSlotsUsed() { return sound_state.count; }
Sound* OVI_SoundSlot(int index) { return index >= 0 && index < sound_state.count ? &sound_state.table[index] : nullptr; }

namespace {
// 4194304 bytes is 4 MiB.
const int kMusicSize = 4194304;  // larger sounds are taken as streamed music
}

double OVI_SoundMemory() {
  double bytes = 0;
  for (int i = 0; i < sound_state.count; ++i) {
    const Sound& s = sound_state.table[i];
    // Freed records are skipped. Hibernated ones add nothing because Unload sets data_size to 0.
    if (s.name && s.data_size <= kMusicSize) bytes += s.data_size;
  }
  return bytes;
}

double OVI_ListSounds() {
  double bytes = 0;
  for (int i = 0; i < sound_state.count; ++i) {
    const Sound& s = sound_state.table[i];
    // Only named records that are loaded appear in the listing.
    if (!s.name || !s.load_state) continue;
    if (s.data_size > kMusicSize) {
      OV_LogLevel(LOG_SYSTEM, "Assuming Sound #%.3d '%s' is music and not counting its memory", i, s.name);
    } else {
      OV_LogLevel(LOG_SYSTEM, "Sound #%.3d '%s' sysmem=%.1fKB", i, s.name, s.data_size / 1024.0);
      bytes += s.data_size;
    }
  }
  return bytes;
}
