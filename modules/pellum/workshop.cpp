// Steam workshop items.
#include "modules/pellum/workshop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "modules/pellum/pellum_context.h"

namespace pellum {

// The event kind that PostSubmitResult sends; its first word is 1 for a failed submission and 0
// for a successful one.
enum { EVENT_WORKSHOP_SUBMIT = OV_EVENT_WORKSHOP };

// The program's record first, so that the record's address is the item's.
struct WorkshopItem {
  // The strings in this record belong to the item and are freed by the destructor;
  // GetSubscribedItem and CreateOrUpdate hand out the record's address.
  UGCItem record = {};
  // The published id as a number; it is 0 while a new item has no id yet, and Update skips such
  // items.
  uint64_t id = 0;
  // Handle of the submission in progress, set by SubmitUpdate and cleared by OnSubmitted; while it
  // is nonzero, Update asks Steam for upload progress.
  UGCUpdateHandle_t update = 0;
  // Counts the calls to Create so that OnCreated can stop retrying timeouts at kMaxCreateAttempts.
  int create_attempts = 0;
  // The static call-result handlers receive only the item, so they reach Create, SubmitUpdate and
  // Fail through this pointer.
  UGCImplementationSteam* owner = nullptr;
  // Pending call results for item creation and submission, cancelled by the destructor so that no
  // handler runs on a deleted item.
  SteamCallback created, submitted;
  ~WorkshopItem() {
    created.Cancel();
    submitted.Cancel();
    // Fields that were never set are null, and free on null does nothing, so every string field
    // can be freed here.
    for (char* text : {record.published_id, record.title, record.description, record.tags, record.install_path,
                       record.content_folder})
      free(text);
  }
};

namespace {

// Copies the terminator too; null input gives null, and so does a failed allocation.
char* Duplicate(const char* text) {
  if (!text) return nullptr;
  size_t length = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(length));
  if (copy) memcpy(copy, text, length);
  return copy;
}

void Replace(char** field, const char* text) {
  // The copy is made before the old string is freed, so text may point into *field itself; if the
  // copy fails, the field becomes null.
  char* copy = Duplicate(text);
  free(*field);
  *field = copy;
}

// Only the type and the failure flag are set, so the program learns whether a submission succeeded
// but not which item it was.
void PostSubmitResult(bool failed) {
  ProgramEvent event = {};
  event.type = EVENT_WORKSHOP_SUBMIT;
  event.word[0] = failed ? 1 : 0;
  PostEvent(event, nullptr);
}

// Maps a transfer onto 5..100: 5 while the total is unknown, 100 once done reaches total,
// otherwise 5 plus a 95 share; 50 of 200 gives 5 + 23 (23.75 truncated) = 28.
int Progress(uint64_t done, uint64_t total) {
  if (total == 0) return 5;  // nothing known yet
  if (done >= total) return 100;
  return 5 + static_cast<int>(95.0 * static_cast<double>(done) / static_cast<double>(total));
}

// Holds the engine mutex for one scope and releases it on every return path; copying is disabled
// so that the mutex is unlocked exactly once.
class Lock {
 public:
  explicit Lock(EngineMutex* mutex) : mutex_(mutex) { ov->OV_LockMutex(mutex_); }
  ~Lock() { ov->OV_UnlockMutex(mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  EngineMutex* mutex_;
};

}  // namespace

UGCImplementationSteam::UGCImplementationSteam() = default;

// The query result is cancelled first so that OnQuery cannot run on a destroyed object; every item
// in the four lists is then deleted, which ends the life of every record handed out.
UGCImplementationSteam::~UGCImplementationSteam() {
  query_result_.Cancel();
  if (query_ && steam.ugc) SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(steam.ugc, query_);
  for (auto* list : {&subscribed_, &created_, &unsubscribed_, &retired_})
    for (WorkshopItem* item : *list) delete item;
  // The mutex goes last, after no list is touched any more.
  if (mutex_) ov->OV_DestroyMutex(mutex_);
}

// Needs the UGC interface and a nonzero app id; if either is missing, available_ stays false and
// RefreshSubscriptions, Update, Subscribe, Unsubscribe, CreateOrUpdate and OpenWorkshop return at
// once. The mutex is created only once, even when this is called again.
bool UGCImplementationSteam::Initialize() {
  if (!steam.ugc) return false;
  if (!mutex_) mutex_ = ov->OV_CreateMutex("STEAM_UGC");
  app_ = AppId();
  if (!app_) {
    ov->OV_LogLevel(2, "Not able to read Steam app id from product values. Not initializing UGC.");
    return false;
  }
  available_ = true;
  ov->OV_Log("Steam UGC init OK.");
  return true;
}

// The caller holds mutex_. Items are moved into retired_, not deleted, so any pointers already
// handed out stay valid.
void UGCImplementationSteam::RetireSubscribed() {
  for (auto* list : {&subscribed_, &unsubscribed_}) {
    retired_.insert(retired_.end(), list->begin(), list->end());
    list->clear();
  }
}

// Linear search; the remaining retired items keep their order. The caller holds mutex_.
WorkshopItem* UGCImplementationSteam::Reuse(uint64_t id) {
  for (size_t i = 0; i < retired_.size(); ++i) {
    if (retired_[i]->id != id) continue;
    WorkshopItem* item = retired_[i];
    retired_.erase(retired_.begin() + static_cast<long>(i));
    return item;
  }
  return nullptr;
}

// Marks the list as not ready, then cancels and releases any earlier query so that only the newest
// answer counts. With no subscriptions, the list is emptied and becomes ready at once without a
// query; otherwise it becomes ready only when OnQuery succeeds.
void UGCImplementationSteam::RefreshSubscriptions() {
  if (!available_) return;
  ready_ = false;
  query_result_.Cancel();
  // The comma operator releases the handle and zeroes it in one statement.
  if (query_) SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(steam.ugc, query_), query_ = 0;
  uint32_t count = SteamAPI_ISteamUGC_GetNumSubscribedItems(steam.ugc);
  if (count == 0) {
    Lock hold(mutex_);
    RetireSubscribed();
    ready_ = true;
    return;
  }
  std::vector<PublishedFileId_t> ids(count);
  // The count is read again because the call returns how many ids it filled, which can be fewer
  // than were asked for.
  count = SteamAPI_ISteamUGC_GetSubscribedItems(steam.ugc, ids.data(), count);
  query_ = SteamAPI_ISteamUGC_CreateQueryUGCDetailsRequest(steam.ugc, ids.data(), count);
  SteamAPICall_t call = SteamAPI_ISteamUGC_SendQueryUGCRequest(steam.ugc, query_);
  // The implementation itself is passed as the handler's self.
  query_result_.Expect(call, STEAM_UGC_QUERY_COMPLETED, sizeof(SteamUGCQueryCompleted_t), this, OnQuery);
}

// Returns a malloc'd path that the caller frees, or null when Steam has no install info or the
// folder is empty.
char* UGCImplementationSteam::InstallPath(uint64_t id) {
  uint64_t size = 0;
  uint32_t stamp = 0;
  char folder[512] = "";
  if (!SteamAPI_ISteamUGC_GetItemInstallInfo(steam.ugc, id, &size, folder, sizeof folder, &stamp)) {
    ov->OV_Log("Getting install path failed. Is Steam Cloud enabled for the user?");
    return nullptr;
  }
  // Forces a terminator in case Steam filled the whole buffer.
  folder[sizeof folder - 1] = 0;
  if (!folder[0]) return nullptr;
  for (char* at = folder; *at; ++at)
    if (*at == '\\') *at = '/';
  const char* slash = strrchr(folder, '/');
  // The parent is passed on only when it is at least two characters long: "/a/123" gives "/a",
  // while "/123" gives nothing.
  if (slash && slash - folder > 1) {
    std::string parent(folder, static_cast<size_t>(slash - folder));
    ov->OV_CallExtension("SetUGCBasePath", parent.c_str());
  }
  const char* converted = ov->OV_CallExtension("ConvertNativeOSPathToStaticPath", folder);
  // Uses the converted path if the extension returns one, and the native folder otherwise.
  char* path = Duplicate(converted ? converted : folder);
  ov->OV_Log("Install path: '%s'", path ? path : "");
  return path;
}

void UGCImplementationSteam::OnQuery(void* self, void* parameter, bool io_failure) {
  auto* ugc = static_cast<UGCImplementationSteam*>(self);
  auto* completed = static_cast<SteamUGCQueryCompleted_t*>(parameter);
  // On failure, ready_ stays false and query_ is left for the next refresh or the destructor to
  // release.
  if (io_failure || completed->result != STEAM_RESULT_OK) return;  // the list stays not ready
  // One details buffer serves every result and is zeroed before each use.
  auto details = std::make_unique<SteamUGCDetails_t>();
  {
    Lock hold(ugc->mutex_);
    // The list is rebuilt from scratch under the lock; items whose ids appear again come back
    // through Reuse with the same addresses.
    ugc->RetireSubscribed();
    for (uint32_t i = 0; i < completed->results_returned; ++i) {
      memset(details.get(), 0, sizeof *details);
      if (!SteamAPI_ISteamUGC_GetQueryUGCResult(steam.ugc, completed->query, i, details.get())) continue;
      // Terminates both texts before they are logged and compared.
      details->title[sizeof details->title - 1] = 0;
      details->description[sizeof details->description - 1] = 0;
      ov->OV_Log("Item #%d: '%s'", static_cast<int>(i), details->title);
      // An item whose file is gone is unsubscribed and left out of the list.
      if (details->result == STEAM_RESULT_FILE_NOT_FOUND) {
        SteamAPI_ISteamUGC_UnsubscribeItem(steam.ugc, details->published_id);
        continue;
      }
      if (details->result != STEAM_RESULT_OK) continue;
      char* path = ugc->InstallPath(details->published_id);
      // An item without an install path is left out of this list.
      if (!path) continue;
      WorkshopItem* item = ugc->Reuse(details->published_id);
      if (!item) {
        item = new WorkshopItem();
        item->owner = ugc;
        item->id = details->published_id;
        // 24 characters hold any 64-bit number in decimal (at most 20 digits plus the terminator).
        char id[24];
        FormatUnsigned64(id, sizeof id, item->id);
        item->record.published_id = Duplicate(id);
      }
      // A text that did not change stays where it was, for a program that holds it.
      if (!item->record.title || strcmp(item->record.title, details->title) != 0)
        Replace(&item->record.title, details->title);
      if (!item->record.description || strcmp(item->record.description, details->description) != 0)
        Replace(&item->record.description, details->description);
      // The path is replaced only when the new one has at least two characters and differs from
      // the old. The swap moves the new string into the record and the old one (or null) into
      // path, which the next line frees; without a swap, the new string is freed instead.
      if (strlen(path) >= 2 && (!item->record.install_path || strcmp(item->record.install_path, path) != 0))
        std::swap(item->record.install_path, path);
      free(path);
      // Every listed item gets visibility 2 and progress 100.
      item->record.visibility = 2;
      item->record.progress = 100;
      ugc->subscribed_.push_back(item);
    }
    // The list is ready even if every result was skipped.
    ugc->ready_ = true;
  }
  SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(steam.ugc, completed->query);
  // Cleared so that the next refresh and the destructor do not release the handle again.
  if (ugc->query_ == completed->query) ugc->query_ = 0;
}

int UGCImplementationSteam::GetSubscribedItemCount() {
  // Until a refresh completes, this returns 0 without taking the lock.
  if (!ready_) return 0;
  Lock hold(mutex_);
  return static_cast<int>(subscribed_.size());
}

UGCItem* UGCImplementationSteam::GetSubscribedItem(int index) {
  if (!ready_) return nullptr;
  Lock hold(mutex_);
  if (index < 0 || index >= static_cast<int>(subscribed_.size())) return nullptr;
  // The pointer stays valid after later refreshes, because replaced items are retired, not
  // deleted.
  return &subscribed_[index]->record;
}

// Only an item of the subscribed list is subscribed to (again): Steam fetches it anew.
void UGCImplementationSteam::Subscribe(const char* published_id) {
  // An id of 0 is ignored.
  uint64_t id = ParseUnsigned64(published_id);
  if (!available_ || !id) return;
  bool listed = false;
  {
    Lock hold(mutex_);
    // The list is scanned under the lock, and Steam is called only after the lock is released.
    for (WorkshopItem* item : subscribed_) listed |= item->id == id;
  }
  if (listed) SteamAPI_ISteamUGC_SubscribeItem(steam.ugc, id);
}

void UGCImplementationSteam::Unsubscribe(const char* published_id) {
  uint64_t id = ParseUnsigned64(published_id);
  if (!available_ || !id) return;
  // Steam is told even when the id is not listed; a listed item moves to unsubscribed_ (first
  // match only), so its record stays valid.
  SteamAPI_ISteamUGC_UnsubscribeItem(steam.ugc, id);
  Lock hold(mutex_);
  for (size_t i = 0; i < subscribed_.size(); ++i) {
    if (subscribed_[i]->id != id) continue;
    unsubscribed_.push_back(subscribed_[i]);
    subscribed_.erase(subscribed_.begin() + static_cast<long>(i));
    break;
  }
}

UGCItem* UGCImplementationSteam::CreateOrUpdate(const UGCItem* source) {
  // Title, description and content folder are required; without them, nothing is created and null
  // is returned.
  if (!available_ || !source || !source->title || !source->description || !source->content_folder) return nullptr;
  auto* item = new WorkshopItem();
  item->owner = this;
  // The plain copy brings over the fields that are not strings, such as visibility and
  // subscribe_after_submit; the following lines replace each string pointer with a copy the item
  // owns, so the caller's strings may go away.
  item->record = *source;
  item->record.published_id = Duplicate(source->published_id);
  item->record.title = Duplicate(source->title);
  item->record.description = Duplicate(source->description);
  item->record.tags = Duplicate(source->tags);
  item->record.install_path = Duplicate(source->install_path);
  item->record.content_folder = Duplicate(source->content_folder);
  item->record.progress = 0;
  item->id = ParseUnsigned64(source->published_id);
  {
    Lock hold(mutex_);
    // Being in created_ keeps the item polled by Update and deleted by the destructor.
    created_.push_back(item);
  }
  // A nonzero published id updates the existing item; otherwise a new one is created first, and
  // its first version is submitted from OnCreated.
  if (item->id) SubmitUpdate(item, "Updated.");
  else Create(item);
  return &item->record;
}

// Only a failure event is posted; the item stays in created_ with its progress as it was.
void UGCImplementationSteam::Fail(WorkshopItem*) { PostSubmitResult(true); }

void UGCImplementationSteam::Create(WorkshopItem* item) {
  ov->OV_Log("Creating Steam UGC item '%s'...", item->record.title);
  // Attempts are counted before the call; if the call result cannot be registered, the failure is
  // posted at once.
  item->record.progress = 1;
  ++item->create_attempts;
  SteamAPICall_t call = SteamAPI_ISteamUGC_CreateItem(steam.ugc, app_, 0);
  if (!item->created.Expect(call, STEAM_CREATE_ITEM_RESULT, sizeof(CreateItemResult_t), item, OnCreated)) Fail(item);
}

void UGCImplementationSteam::OnCreated(void* self, void* parameter, bool io_failure) {
  auto* item = static_cast<WorkshopItem*>(self);
  // An IO failure posts a failure without any retry.
  if (io_failure) {
    ov->OV_Log("OnCreateItem IO failure.");
    item->owner->Fail(item);
    return;
  }
  auto* result = static_cast<CreateItemResult_t*>(parameter);
  // The published id is stored whenever Steam returns one, even when the result is not OK.
  if (result->published_id) {
    item->id = result->published_id;
    char id[24];
    FormatUnsigned64(id, sizeof id, item->id);
    Replace(&item->record.published_id, id);
  }
  ov->OV_Log("OnCreateItem result %d.", result->result);
  item->record.progress = 2;
  if (result->result == STEAM_RESULT_OK) {
    item->owner->SubmitUpdate(item, "First version.");
    return;
  }
  item->owner->Fail(item);  // every result other than OK, timeouts included
  // Only timeouts are retried. With kMaxCreateAttempts at 3, the first and second timeouts start
  // Create again, and the third is logged and ends the attempts.
  if (result->result != STEAM_RESULT_TIMEOUT) return;
  if (item->create_attempts < kMaxCreateAttempts) {
    item->owner->Create(item);
    return;
  }
  ov->OV_LogLevel(1, "Creating Steam UGC item '%s' timed out %d times; not trying again.", item->record.title,
                  item->create_attempts);
}

// Starts an update for item->id, sets title, description, visibility, tags, content and preview,
// then submits; progress is 3 while the submission is pending.
void UGCImplementationSteam::SubmitUpdate(WorkshopItem* item, const char* change_note) {
  ov->OV_Log("Updating Steam UGC item '%s'..", item->record.title);
  UGCUpdateHandle_t update = SteamAPI_ISteamUGC_StartItemUpdate(steam.ugc, app_, item->id);
  item->update = update;
  SteamAPI_ISteamUGC_SetItemTitle(steam.ugc, update, item->record.title);
  SteamAPI_ISteamUGC_SetItemDescription(steam.ugc, update, item->record.description);
  // 0 and 1 pass through unchanged, and any other value becomes 2.
  int visibility = item->record.visibility == 0 ? 0 : item->record.visibility == 1 ? 1 : 2;
  SteamAPI_ISteamUGC_SetItemVisibility(steam.ugc, update, visibility);
  std::vector<std::string> tags;
  // Tags are split at commas without trimming: "a,,b" gives "a", "", "b", and a trailing comma
  // gives an empty last tag. Null or empty tags give an empty array.
  if (item->record.tags && item->record.tags[0]) {
    const char* at = item->record.tags;
    for (;;) {
      const char* comma = strchr(at, ',');
      tags.emplace_back(at, comma ? static_cast<size_t>(comma - at) : strlen(at));
      if (!comma) break;
      at = comma + 1;
    }
  }
  // The strings in tags stay alive while these pointers into them are passed to Steam.
  std::vector<const char*> tag_texts;
  for (const std::string& tag : tags) tag_texts.push_back(tag.c_str());
  SteamParamStringArray_t tag_array = {tag_texts.empty() ? nullptr : tag_texts.data(),
                                       static_cast<int32_t>(tag_texts.size())};
  if (!SteamAPI_ISteamUGC_SetItemTags(steam.ugc, update, &tag_array))
    ov->OV_LogLevel(1, "Error setting UGC tags '%s'.", item->record.tags ? item->record.tags : "");
  const char* native = ov->OV_CallExtension("GetNativeOSPath", item->record.content_folder);
  // If the extension returns no native path, the content path is empty.
  std::string content = native ? native : "";
  SteamAPI_ISteamUGC_SetItemContent(steam.ugc, update, content.c_str());
  // The preview must be named preview.jpg inside the content folder.
  std::string preview = content + "/preview.jpg";
  SteamAPI_ISteamUGC_SetItemPreview(steam.ugc, update, preview.c_str());
  item->record.progress = 3;
  SteamAPICall_t call = SteamAPI_ISteamUGC_SubmitItemUpdate(steam.ugc, update, change_note);
  if (!item->submitted.Expect(call, STEAM_SUBMIT_ITEM_UPDATE_RESULT, sizeof(SubmitItemUpdateResult_t), item,
                              OnSubmitted))
    Fail(item);
}

void UGCImplementationSteam::OnSubmitted(void* self, void* parameter, bool io_failure) {
  auto* item = static_cast<WorkshopItem*>(self);
  // Cleared first, so that Update stops asking for upload progress on failure as well as on
  // success.
  item->update = 0;
  auto* result = static_cast<SubmitItemUpdateResult_t*>(parameter);
  if (io_failure || result->result != STEAM_RESULT_OK) {
    item->owner->Fail(item);
    return;
  }
  // On success, the item is subscribed to only when the record asks for it and has an id.
  if (item->record.subscribe_after_submit && item->id) SteamAPI_ISteamUGC_SubscribeItem(steam.ugc, item->id);
  item->record.progress = 100;
  PostSubmitResult(false);
}

// Under the lock, each subscribed or created item with an id is checked in turn: installed sets
// 100 and fills a missing install path; needing an update or downloading sets 5, then the download
// share; a pending upload sets the upload share. Later checks in the same pass overwrite earlier
// ones. Unsubscribed and retired items are not polled.
void UGCImplementationSteam::Update() {
  if (!available_) return;
  Lock hold(mutex_);
  for (auto* list : {&subscribed_, &created_}) {
    for (WorkshopItem* item : *list) {
      if (!item->id) continue;
      uint32_t state = SteamAPI_ISteamUGC_GetItemState(steam.ugc, item->id);
      if (state & STEAM_ITEM_INSTALLED) {
        item->record.progress = 100;
        if (!item->record.install_path) {
          // InstallPath runs while the mutex is held and calls the program's extensions from
          // inside it.
          item->record.install_path = InstallPath(item->id);
          if (item->record.install_path) ov->OV_Log("Install path now: '%s'", item->record.install_path);
        }
      }
      if (state & (STEAM_ITEM_NEEDS_UPDATE | STEAM_ITEM_DOWNLOADING)) {
        item->record.progress = 5;
        uint64_t downloaded = 0, total = 0;
        if (SteamAPI_ISteamUGC_GetItemDownloadInfo(steam.ugc, item->id, &downloaded, &total)) {
          char done_text[24], total_text[24];
          FormatUnsigned64(done_text, sizeof done_text, downloaded);
          FormatUnsigned64(total_text, sizeof total_text, total);
          ov->OV_Log("Downloading %s/%s", done_text, total_text);
          item->record.progress = Progress(downloaded, total);
        }
      }
      if (item->update) {
        uint64_t processed = 0, total = 0;
        // A status of 0 gives no progress, and the previous value stays.
        if (SteamAPI_ISteamUGC_GetItemUpdateProgress(steam.ugc, item->update, &processed, &total) != 0) {
          char done_text[24], total_text[24];
          FormatUnsigned64(done_text, sizeof done_text, processed);
          FormatUnsigned64(total_text, sizeof total_text, total);
          ov->OV_Log("Uploading %s/%s", done_text, total_text);
          item->record.progress = Progress(processed, total);
        }
      }
    }
  }
}

void UGCImplementationSteam::OpenWorkshop() {
  // Needs the friends interface for the overlay; the app id selects the browse page.
  if (!available_ || !steam.friends) return;
  char url[256];
  snprintf(url, sizeof url,
           "https://steamcommunity.com/workshop/browse/?appid=%u&browsesort=trend&section=readytouseitems", app_);
  SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(steam.friends, url);
}

}  // namespace pellum
