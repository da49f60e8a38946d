// Meeting capture's side of the owner claim at sign-in: the store claimed for the signed-in account, the account
// noted for meeting_queue and the upload, the caption thread told, the upload woken.
#pragma once

#include <memory>

#include "app/meetings/meeting_state.hpp"
#include "app/upload/store_claim.hpp"

namespace quv::app {

class MeetingStateClaim final : public MeetingClaimSide {
 public:
  explicit MeetingStateClaim(std::shared_ptr<MeetingState> state) : state_(std::move(state)) {}

  std::optional<Expected<int64_t, std::string>> claim_store(const std::string& user) override;
  void set_signed_in_user(std::optional<std::string> user) override;
  void tell_captions_signed_in(bool signed_in) override;
  void wake_meeting_upload() override;

 private:
  std::shared_ptr<MeetingState> state_;
};

}  // namespace quv::app
