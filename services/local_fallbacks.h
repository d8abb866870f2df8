// The built-in module, always first in the module list: local and simulated services chosen by
// the program's features ("SIMULATED_LEADERBOARDS" or "LOCAL_LEADERBOARDS", "SIMULATED_CLOUD",
// "SIMULATED_SOCIAL").
#pragma once

#include "services/extension_module.h"

class ExtensionModuleLocalFallbacks final : public ExtensionModule {
 public:
  ~ExtensionModuleLocalFallbacks() { Shutdown(); }
  const char* GetName() override { return "Local Fallbacks"; }
  bool Initialize(const EngineServices* services) override;
  void Shutdown() override;
  void Update(float) override {}
  const char* CallExtensionFunction(const char* name, const char* argument) override;
  BaseImplementation* GetImplementation(int feature) override;

 private:
  LeaderboardsImplementation* leaderboards_ = nullptr;
  CloudImplementation* cloud_ = nullptr;
  SocialImplementation* social_ = nullptr;
  bool simulated_player_ = false;
};
