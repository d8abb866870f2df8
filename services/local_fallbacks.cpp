// The local-fallbacks module.
#include "services/local_fallbacks.h"

#include <string.h>

#include "services/local_leaderboards.h"
#include "services/simulated_cloud.h"
#include "services/simulated_leaderboards.h"
#include "services/simulated_social.h"

// Shutdown runs first, so a second Initialize replaces what the first one made. When both
// leaderboard features are set, the simulated one wins, and only that choice sets
// simulated_player_. Returns true even when no feature matched.
bool ExtensionModuleLocalFallbacks::Initialize(const EngineServices* services) {
  Shutdown();
  if (services->OV_HasFeature("SIMULATED_LEADERBOARDS")) {
    leaderboards_ = new SimulatedLeaderboardsImplementation(services);
    simulated_player_ = true;
  } else if (services->OV_HasFeature("LOCAL_LEADERBOARDS")) {
    leaderboards_ = new LocalLeaderboardsImplementation(services);
  }
  if (services->OV_HasFeature("SIMULATED_CLOUD")) cloud_ = new SimulatedCloudImplementation(services);
  if (services->OV_HasFeature("SIMULATED_SOCIAL")) social_ = new SimulatedSocialImplementation(services);
  return true;
}

void ExtensionModuleLocalFallbacks::Shutdown() {
  if (leaderboards_) {
    // The delete goes through the concrete type that simulated_player_ records, so that flag must
    // only ever change together with leaderboards_.
    if (simulated_player_) delete static_cast<SimulatedLeaderboardsImplementation*>(leaderboards_);
    else delete static_cast<LocalLeaderboardsImplementation*>(leaderboards_);
    leaderboards_ = nullptr;
  }
  if (cloud_) {
    delete static_cast<SimulatedCloudImplementation*>(cloud_);
    cloud_ = nullptr;
  }
  if (social_) {
    delete static_cast<SimulatedSocialImplementation*>(social_);
    social_ = nullptr;
  }
  simulated_player_ = false;
}

const char* ExtensionModuleLocalFallbacks::CallExtensionFunction(const char* name, const char*) {
  // Any other name gives null, and the registry then asks the next module in its list.
  if (simulated_player_ && name && strcmp(name, "GetPlayerOnlineID") == 0) return "SimulatedPlayer";
  return nullptr;
}

// Features this module never fills, and the ones it left unset, come back null.
BaseImplementation* ExtensionModuleLocalFallbacks::GetImplementation(int feature) {
  switch (feature) {
    case FEATURE_CLOUD: return cloud_;
    case FEATURE_LEADERBOARDS: return leaderboards_;
    case FEATURE_SOCIAL: return social_;
    default: return nullptr;
  }
}
