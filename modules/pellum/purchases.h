// Purchases as Steam downloadable content (feature 3): the program's items name their content's
// app id in "in-app-purchases/in-app-purchases.xml" (array "ITEMS", field "steam_id"); buying
// opens the store, ownership is polled every 2 s and answered with events 32 to 34.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "modules/pellum/steam_callback.h"
#include "orvel/ov_constants.h"
#include "services/extension_module.h"

namespace pellum {

enum {
  EVENT_PURCHASES_READY = OV_EVENT_PURCHASES_READY,
  EVENT_ITEM_DATA = OV_EVENT_ITEM_DATA,
  EVENT_PURCHASE_RESULT = OV_EVENT_PURCHASE_RESULT
};

class InAppPurchaseSteam final : public InAppPurchaseImplementation {
 public:
  InAppPurchaseSteam();
  ~InAppPurchaseSteam();
  bool Initialize() override;
  bool IsAvailable() override { return initialized_; }
  void RequestItemData(const char* items) override;
  void PurchaseItem(const char* item) override;
  void RestorePurchases() override;
  void UpdatePurchases(float seconds) override;

 private:
  struct Item {
    uint32_t app = 0;
    bool owned = false;
  };
  static void OnOverlay(void* self, void* parameter, bool io_failure);
  void PostItemData(const char* item, bool owned);
  void PostPurchaseResult(const char* item, bool purchased);
  bool initialized_ = false;
  bool ready_waiting_ = false;  // "purchases ready" goes out with the first update
  std::map<std::string, Item> items_;  // by the program's item text
  int last_poll_ = 0;
  std::string pending_item_;
  uint32_t pending_app_ = 0;
  SteamCallback overlay_;
};

// The app id ("steam_id") of a purchasable item, 0 when the item or the field is missing.
uint32_t SteamIdOfItem(const char* item);

}  // namespace pellum
