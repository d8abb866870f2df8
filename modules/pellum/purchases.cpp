// Purchases as Steam downloadable content.
#include "modules/pellum/purchases.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "data/data_base.h"
#include "modules/pellum/pellum_context.h"

namespace pellum {

// Reads the item's steam_id field from array ITEMS of the purchases database while holding the
// database lock. A null or empty item answers 0 without touching the database.
uint32_t SteamIdOfItem(const char* item) {
  if (!item || !*item) return 0;
  std::lock_guard<std::mutex> hold(DataBaseLock());
  DataManager* items = OVD_GetDataBase(ov, "in-app-purchases/in-app-purchases.xml");
  const char* id = items ? items->GetParameter("ITEMS", item, "steam_id") : nullptr;
  return static_cast<uint32_t>(ParseUnsigned64(id));
}

InAppPurchaseSteam::InAppPurchaseSteam() {
  // Registered for overlay activation from construction on, so OnOverlay can run whenever
  // callbacks are pumped, even before Initialize.
  overlay_.Listen(STEAM_GAME_OVERLAY_ACTIVATED, sizeof(GameOverlayActivated_t), this, OnOverlay);
}

InAppPurchaseSteam::~InAppPurchaseSteam() { overlay_.Cancel(); }

// Clears the known items and the poll timer and arms the ready event, which UpdatePurchases posts
// on its first run.
bool InAppPurchaseSteam::Initialize() {
  items_.clear();
  last_poll_ = 0;
  initialized_ = true;
  ready_waiting_ = true;  // the engine initialises implementations before frames run: see the update
  return true;
}

void InAppPurchaseSteam::PostItemData(const char* item, bool owned) {
  ProgramEvent event = {};
  event.type = EVENT_ITEM_DATA;
  event.word[0] = 1;
  event.word[2] = owned ? 1 : 0;
  // Address slot 1 carries the item text; word[2] is 1 when owned.
  void* addresses[8] = {nullptr, CopyText(item)};
  PostEvent(event, addresses);
}

void InAppPurchaseSteam::PostPurchaseResult(const char* item, bool purchased) {
  ProgramEvent event = {};
  event.type = EVENT_PURCHASE_RESULT;
  event.word[0] = 1;
  event.word[2] = purchased ? 1 : 0;
  // The item text goes in both slot 1 and slot 5.
  void* addresses[8] = {nullptr, CopyText(item), nullptr, nullptr, nullptr, CopyText(item)};
  PostEvent(event, addresses);
}

// Walks a comma list, e.g. "gold,gems" yields "gold" then "gems". An empty field or an item
// without a steam_id is skipped with no event. Each known item is recorded with its current
// install state, so the poll reports it only when it turns owned.
void InAppPurchaseSteam::RequestItemData(const char* list) {
  if (!steam.apps || !list) return;
  const char* at = list;
  while (*at) {
    const char* end = strchr(at, ',');
    std::string item(at, end ? static_cast<size_t>(end - at) : strlen(at));
    // Steps past the comma, or onto the terminator after the last field, so a trailing comma ends
    // the loop.
    at = end ? end + 1 : at + strlen(at);
    uint32_t app = SteamIdOfItem(item.c_str());
    if (!app) continue;
    Item& known = items_[item];
    known.app = app;
    known.owned = SteamAPI_ISteamApps_BIsDlcInstalled(steam.apps, app);
    PostItemData(item.c_str(), known.owned);
  }
}

// Holds a single pending purchase; a second purchase before the overlay closes replaces it.
void InAppPurchaseSteam::PurchaseItem(const char* item) {
  uint32_t app = SteamIdOfItem(item);
  if (!app) return;
  if (steam.utils && steam.friends && SteamAPI_ISteamUtils_IsOverlayEnabled(steam.utils)) {
    SteamAPI_ISteamFriends_ActivateGameOverlayToStore(steam.friends, app, 2);  // add to cart and show
    pending_app_ = app;
    pending_item_ = item;
    // The poll reports the purchase by the item it is stored under.
    Item& known = items_[item];
    known.app = app;
    return;
  }
  char url[256];
  if (steam.utils && steam.friends) snprintf(url, sizeof url, "steam://purchase/%u", app);
  else snprintf(url, sizeof url, "https://store.steampowered.com/app/%u/", app);
  ov->OV_CallExtension("OpenURL", url);
}

// Acts only when the overlay closes. If the pending content is still not installed, a failed
// purchase result is posted; installed content is left to the poll, which reports success. The
// pending purchase is cleared either way.
void InAppPurchaseSteam::OnOverlay(void* self, void* parameter, bool) {
  auto* purchases = static_cast<InAppPurchaseSteam*>(self);
  if (static_cast<GameOverlayActivated_t*>(parameter)->active) return;
  if (purchases->pending_app_ && steam.apps &&
      !SteamAPI_ISteamApps_BIsDlcInstalled(steam.apps, purchases->pending_app_))
    purchases->PostPurchaseResult(purchases->pending_item_.c_str(), false);
  purchases->pending_app_ = 0;
  purchases->pending_item_.clear();
}

void InAppPurchaseSteam::UpdatePurchases(float) {
  if (!initialized_) return;
  if (ready_waiting_) {  // an event posted before frames run would never reach the program
    ready_waiting_ = false;
    ProgramEvent event = {};
    event.type = EVENT_PURCHASES_READY;
    event.word[0] = 1;
    PostEvent(event, nullptr);
  }
  if (!steam.apps) return;
  int now = ov->OV_GetTime();
  // last_poll_ 0 means never polled, and a time of 0 is stored as 1 so that meaning holds; polls
  // then run at most once per 2000 units of OV_GetTime.
  if (last_poll_ && now - last_poll_ < 2000) return;
  last_poll_ = now ? now : 1;
  int count = SteamAPI_ISteamApps_GetDLCCount(steam.apps);
  for (int i = 0; i < count; ++i) {
    AppId_t app = 0;
    bool available = false;
    char name[128] = "";
    if (!SteamAPI_ISteamApps_BGetDLCDataByIndex(steam.apps, i, &app, &available, name, sizeof name)) continue;
    if (!SteamAPI_ISteamApps_BIsDlcInstalled(steam.apps, app)) continue;
    // owned becomes true before the event is posted, so each item is reported as purchased once.
    for (auto& known : items_) {
      if (known.second.app != app || known.second.owned) continue;
      known.second.owned = true;
      PostPurchaseResult(known.first.c_str(), true);
    }
  }
}

// Reports every content entry Steam lists, named by its app id in decimal rather than by the
// program's item names, with ownership taken from its available flag.
void InAppPurchaseSteam::RestorePurchases() {
  if (!steam.apps) return;
  int count = SteamAPI_ISteamApps_GetDLCCount(steam.apps);
  for (int i = 0; i < count; ++i) {
    AppId_t app = 0;
    bool available = false;
    char name[128] = "";
    if (!SteamAPI_ISteamApps_BGetDLCDataByIndex(steam.apps, i, &app, &available, name, sizeof name)) continue;
    char text[16];
    snprintf(text, sizeof text, "%u", app);
    PostItemData(text, available);
  }
}

}  // namespace pellum
