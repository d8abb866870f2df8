// A pretend social service: a logged-in local user with a fixed list of ten friends. Login
// answers with an event of type 37 (the local user), the friends list with one of type 38.
#pragma once

#include <string>
#include <vector>

#include "services/extension_module.h"

class SimulatedSocialImplementation final : public SocialImplementation {
 public:
  explicit SimulatedSocialImplementation(const EngineServices* services) : ov_(services) {}
  ~SimulatedSocialImplementation();
  bool Initialize() override;
  void Login() override;
  void Logout() override;
  int GetLoginState() override { return state_; }
  void SetScore(int score) override;
  void RequestFriends() override;
  Bitmap* GetProfilePicture(const char* user_id, int size) override;

 private:
  struct User {
    std::string id, name;
    int score;
  };
  const EngineServices* ov_;
  EngineMutex* mutex_ = nullptr;
  int state_ = 0;
  std::vector<User> users_;  // the local user first, once logged in
};
