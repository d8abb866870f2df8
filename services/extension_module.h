// The interface between the engine and an extension module library, and the online-service
// interfaces a module offers per feature. A module library exports
//
//   extern "C" ExtensionModule* OV_CALL OV_GetExtensionModuleInterface(void);
//
// returning its module object (static in the library; the engine never deletes it). The engine
// accepts interface version 1 only. A module reaches files and every engine service through the
// service table handed to Initialize; it owns its implementation objects.
//
// These classes cross a library boundary as tables of virtual operations, so the order of their
// virtual functions is fixed. The first entry is a plain virtual clean-up call rather than a
// destructor, because compilers lay out virtual destructors differently (one entry or two); the
// engine never calls it. Nothing here includes the engine: only the public interface.
#pragma once

#include "orvel/orvel.h"

// Feature ids: the argument of GetImplementation and the answer of GetFeature.
enum ServiceFeature {
  FEATURE_CLOUD = OV_FEATURE_CLOUD,
  FEATURE_LEADERBOARDS = OV_FEATURE_LEADERBOARDS,
  FEATURE_ACHIEVEMENTS = OV_FEATURE_ACHIEVEMENTS,
  FEATURE_IN_APP_PURCHASES = OV_FEATURE_IN_APP_PURCHASES,
  FEATURE_SOCIAL = OV_FEATURE_SOCIAL,
  FEATURE_UGC = OV_FEATURE_UGC,
  FEATURE_NOTIFICATIONS = OV_FEATURE_NOTIFICATIONS,
  FEATURE_STATISTICS = OV_FEATURE_STATISTICS,
  SERVICE_FEATURE_COUNT = OV_FEATURE_COUNT
};

enum { EXTENSION_MODULE_INTERFACE_VERSION = 1 };

// Every service implementation.
class BaseImplementation {
 public:
  virtual void Dispose() {}                      // 0: the owner's clean-up hook
  virtual int GetFeature() = 0;                  // 1
  virtual bool Initialize() { return true; }     // 2: once, after resolution
  virtual void Shutdown() {}                     // 3: before destruction
  virtual void Update() {}                       // 4: every frame
  virtual bool IsAvailable() { return true; }    // 5

 protected:
  ~BaseImplementation() = default;
};

class CloudImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_CLOUD; }
  virtual bool Write(const char* name, const void* data, int size) = 0;  // 6
  // 7: a byte buffer made with the service table's OV_CreateBuffer, owned by the caller; null
  // for a name not stored.
  virtual ByteBuffer* Read(const char* name) = 0;
  virtual bool Remove(const char* name) = 0;  // 8

 protected:
  ~CloudImplementation() = default;
};

// Results of RequestScores and RequestScoresAroundUserRank arrive as events of type 19.
class LeaderboardsImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_LEADERBOARDS; }
  virtual void SubmitScore(int player, LeaderboardScore entry, const char* category) = 0;           // 6
  virtual bool RequestScores(int first, int count, int filter, const char* category) = 0;           // 7
  virtual bool RequestScoresAroundUserRank(int player, int count, const char* category) = 0;        // 8
  virtual const char* GetPlayerId(int player) = 0;                                                  // 9
  virtual bool Operation10() { return false; }                                                      // 10
  virtual void Operation11(const char* text) { (void)text; }                                        // 11
  virtual void Login(int player) { (void)player; }                                                  // 12
  virtual int GetLoginState(int player) { (void)player; return 2; }                                 // 13
  virtual bool Operation14() { return false; }                                                      // 14
  virtual void Operation15(int first, int second) { (void)first; (void)second; }                    // 15

 protected:
  ~LeaderboardsImplementation() = default;
};

class AchievementImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_ACHIEVEMENTS; }
  virtual void Unlock(int value, const char* name) = 0;          // 6
  virtual bool Operation7() = 0;                                 // 7
  virtual void Operation8(const char* argument) = 0;             // 8
  virtual bool SetStatInt(const char* name, int value) = 0;      // 9
  virtual int GetStatInt(const char* name) = 0;                  // 10

 protected:
  ~AchievementImplementation() = default;
};

class InAppPurchaseImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_IN_APP_PURCHASES; }
  virtual void RequestItemData(const char* argument) = 0;  // 6
  virtual void PurchaseItem(const char* argument) = 0;     // 7
  virtual void RestorePurchases() = 0;                     // 8
  virtual void UpdatePurchases(float seconds) = 0;         // 9

 protected:
  ~InAppPurchaseImplementation() = default;
};

// Login answers with an event of type 37, the friends list with one of type 38.
class SocialImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_SOCIAL; }
  virtual void Login() = 0;                                        // 6
  virtual void Logout() = 0;                                       // 7
  virtual int GetLoginState() = 0;                                 // 8
  virtual void SetScore(int score) = 0;                            // 9
  virtual void RequestFriends() = 0;                               // 10
  virtual Bitmap* GetProfilePicture(const char* user_id, int size) = 0;  // 11

 protected:
  ~SocialImplementation() = default;
};

// The user-generated-content operations start at entry 5, in place of IsAvailable.
class UGCImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_UGC; }
  virtual void RefreshSubscriptions() = 0;                   // 6
  virtual bool IsSubscriptionListReady() = 0;                // 7
  virtual int GetSubscribedItemCount() = 0;                  // 8
  virtual UGCItem* GetSubscribedItem(int index) = 0;         // 9
  virtual void Subscribe(const char* published_id) = 0;      // 10
  virtual void Unsubscribe(const char* published_id) = 0;    // 11
  virtual UGCItem* CreateOrUpdate(const UGCItem* item) = 0;  // 12
  virtual void OpenWorkshop() = 0;                           // 13

 protected:
  ~UGCImplementation() = default;
};

class NotificationImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_NOTIFICATIONS; }
  virtual void RegisterForNotifications() = 0;                                                    // 6
  virtual void RemoveAllLocalNotifications() = 0;                                                 // 7
  virtual void SetLocalNotification(const char* title, const char* text, const char* data, int seconds) = 0;  // 8

 protected:
  ~NotificationImplementation() = default;
};

class StatisticImplementation : public BaseImplementation {
 public:
  int GetFeature() override { return FEATURE_STATISTICS; }
  virtual void Operation6(const char* name, int first, int second, int third) = 0;  // 6

 protected:
  ~StatisticImplementation() = default;
};

class ExtensionModule {
 public:
  virtual void Dispose() {}                                                       // 0
  virtual int GetInterfaceVersion() { return EXTENSION_MODULE_INTERFACE_VERSION; }  // 1
  virtual const char* GetName() = 0;                                              // 2
  virtual bool Initialize(const EngineServices* services) = 0;                    // 3
  virtual void Shutdown() = 0;                                                    // 4
  virtual bool IsPausing() { return false; }                                      // 5
  virtual void Update(float seconds) = 0;                                         // 6
  virtual const char* CallExtensionFunction(const char* name, const char* argument) {  // 7
    (void)name;
    (void)argument;
    return nullptr;
  }
  virtual BaseImplementation* GetImplementation(int feature) = 0;  // 8

 protected:
  ~ExtensionModule() = default;
};

// The export of a module library.
typedef ExtensionModule*(OV_CALL* OV_GetExtensionModuleInterfaceFunction)(void);
#define OV_EXTENSION_MODULE_EXPORT "OV_GetExtensionModuleInterface"

// What the engine offers a module library beside the service table, handed over through the
// library's optional export OV_SetExtensionModuleHost before its module's Initialize. A library
// without the export gets nothing; a module must not assume the record exists.
struct ExtensionModuleHost {
  int size;  // sizeof(ExtensionModuleHost) as the engine knows it; fields are only ever added
  // Queues an event for the program, from any thread. address_words[i], when not null, is a block
  // made with the service table's OV_Alloc that word i carries (in the 32-bit runtime the word
  // holds its address as well); the event owns those blocks, and the engine frees them after the
  // program's event callback has returned, or when it drops the event.
  void(OV_CALL* post_owned_event)(const ProgramEvent* event, void* const address_words[8]);
};
typedef void(OV_CALL* OV_SetExtensionModuleHostFunction)(const ExtensionModuleHost* host);
#define OV_EXTENSION_MODULE_HOST_EXPORT "OV_SetExtensionModuleHost"
