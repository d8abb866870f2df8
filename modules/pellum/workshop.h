// Steam workshop items (feature 5): publishing and updating the program's items, the user's
// subscribed items with their install folders, and transfer progress. Results come back as
// call results on the main thread and reach the program as events of kind 42; nothing waits.
// Records handed to the program stay valid until the implementation is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "modules/pellum/steam_callback.h"
#include "services/extension_module.h"

namespace pellum {

struct WorkshopItem;

class UGCImplementationSteam final : public UGCImplementation {
 public:
  UGCImplementationSteam();
  ~UGCImplementationSteam();
  bool Initialize() override;
  void Update() override;
  bool IsAvailable() override { return available_; }
  void RefreshSubscriptions() override;
  // Without the UGC interface or an app id the list answers as with no implementation: ready.
  bool IsSubscriptionListReady() override { return available_ ? ready_ : true; }
  int GetSubscribedItemCount() override;
  UGCItem* GetSubscribedItem(int index) override;
  void Subscribe(const char* published_id) override;
  void Unsubscribe(const char* published_id) override;
  UGCItem* CreateOrUpdate(const UGCItem* item) override;
  void OpenWorkshop() override;

  // A creation that times out posts a failure and is started again, this many times in all; the
  // last timeout's failure is final.
  static const int kMaxCreateAttempts = 3;

 private:
  static void OnQuery(void* self, void* parameter, bool io_failure);
  static void OnCreated(void* item, void* parameter, bool io_failure);
  static void OnSubmitted(void* item, void* parameter, bool io_failure);
  void Create(WorkshopItem* item);
  void SubmitUpdate(WorkshopItem* item, const char* change_note);
  void Fail(WorkshopItem* item);
  void RetireSubscribed();
  // The record of a published id that an earlier refresh made, taken out of the retired records;
  // null when there is none.
  WorkshopItem* Reuse(uint64_t id);
  char* InstallPath(uint64_t id);

  EngineMutex* mutex_ = nullptr;  // "STEAM_UGC": the lists
  uint32_t app_ = 0;
  bool available_ = false;
  bool ready_ = false;
  std::vector<WorkshopItem*> subscribed_, created_, unsubscribed_;
  // Records no list holds any more; the program or a pending result may still point at them. A
  // refresh that lists an id again takes its record back, so they grow only with new ids.
  std::vector<WorkshopItem*> retired_;
  UGCQueryHandle_t query_ = 0;
  SteamCallback query_result_;
};

}  // namespace pellum
