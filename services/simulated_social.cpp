// The simulated social service.
#include "services/simulated_social.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/text.h"
#include "services/service_events.h"

namespace {

struct Friend {
  const char* id;
  const char* name;
};
// Fixed friends, copied after the local user into users_ at the first login.
const Friend kFriends[10] = {{"652513991", "Aino"},  {"652514002", "Bruno"}, {"652514113", "Cora"},
                             {"652515224", "Dario"}, {"652516335", "Eija"},  {"652517446", "Filip"},
                             {"652518557", "Greta"}, {"652519668", "Hugo"},  {"652520779", "Ines"},
                             {"10000000000000042", "Jonas"}};

// Duplicates id and name and records both pointers in owned, the list handed to OVS_PostEvent with
// the event.
SocialUser OwnedCopy(const std::string& id, const std::string& name, int score, std::vector<void*>* owned) {
  SocialUser user = {OVI_DuplicateText(id.c_str()), OVI_DuplicateText(name.c_str()), score};
  owned->push_back(user.id);
  owned->push_back(user.name);
  return user;
}

}  // namespace

SimulatedSocialImplementation::~SimulatedSocialImplementation() {
  if (mutex_) ov_->OV_DestroyMutex(mutex_);
}

// The mutex is made once and kept across repeated Initialize calls; the state and the users start
// over.
bool SimulatedSocialImplementation::Initialize() {
  if (!mutex_) mutex_ = ov_->OV_CreateMutex("SocialImplementation");
  state_ = 0;
  users_.clear();
  return true;
}

// Login works only from state 0 and goes straight to state 2. The user list is built once: the
// local user first with 0 to 29 points, then friend i (1 to 10) with 3+i to 42+i. If the
// allocation fails, the state stays 2 but no event is sent.
void SimulatedSocialImplementation::Login() {
  if (state_ != 0) return;
  state_ = 2;
  std::vector<void*> owned;
  SocialUser* local = static_cast<SocialUser*>(malloc(sizeof(SocialUser)));
  ov_->OV_LockMutex(mutex_);
  if (users_.empty()) {
    users_.push_back(User{"652513990", "Local User", rand() % 30});
    for (int i = 1; i <= 10; ++i) users_.push_back(User{kFriends[i - 1].id, kFriends[i - 1].name, rand() % 40 + 3 + i});
  }
  if (local) *local = OwnedCopy(users_[0].id, users_[0].name, users_[0].score, &owned);
  ov_->OV_UnlockMutex(mutex_);
  if (!local) return;
  owned.push_back(local);
  ProgramEvent event = {};
  event.type = OV_EVENT_CLOUD;
  event.word[0] = 1;
  event.word[2] = OVS_AddressWord(local);
  OVS_PostEvent(&event, owned.data(), static_cast<int>(owned.size()));
}

// Logout returns to 0 only from the logged-in state; the user list and scores are kept for the
// next login.
void SimulatedSocialImplementation::Logout() {
  if (state_ == 2) state_ = 0;
}

// Before the first login there is no local user, so the score is dropped.
void SimulatedSocialImplementation::SetScore(int score) {
  ov_->OV_LockMutex(mutex_);
  if (!users_.empty()) users_[0].score = score;
  ov_->OV_UnlockMutex(mutex_);
}

// The list is copied under the mutex and sorted outside it, highest score first. The local user is
// part of it. The event carries the array's address and the entry count.
void SimulatedSocialImplementation::RequestFriends() {
  if (state_ != 2) return;
  std::vector<void*> owned;
  ov_->OV_LockMutex(mutex_);
  std::vector<User> sorted = users_;
  ov_->OV_UnlockMutex(mutex_);
  if (sorted.empty()) return;
  std::sort(sorted.begin(), sorted.end(), [](const User& a, const User& b) { return a.score > b.score; });
  SocialUser* list = static_cast<SocialUser*>(malloc(sizeof(SocialUser) * sorted.size()));
  if (!list) return;
  for (size_t i = 0; i < sorted.size(); ++i) list[i] = OwnedCopy(sorted[i].id, sorted[i].name, sorted[i].score, &owned);
  owned.push_back(list);
  ProgramEvent event = {};
  event.type = OV_EVENT_SOCIAL;
  event.word[0] = OVS_AddressWord(list);
  event.word[1] = static_cast<int>(sorted.size());
  OVS_PostEvent(&event, owned.data(), static_cast<int>(owned.size()));
}

Bitmap* SimulatedSocialImplementation::GetProfilePicture(const char* user_id, int size) {
  char address[256];
  snprintf(address, sizeof address, "http://profiles.orvel.invalid/%s/picture_%dx%d.png", user_id ? user_id : "", size,
           size);
  return ov_->OV_LoadBitmap(address, 4);
}
