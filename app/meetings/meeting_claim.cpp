#include "app/meetings/meeting_claim.hpp"

namespace quv::app {

std::optional<Expected<int64_t, std::string>> MeetingStateClaim::claim_store(const std::string& user) {
  auto db = state_->store->lock();
  if (db.poisoned()) return std::nullopt;
  auto claimed = claim_meeting_ops(*db, user);
  if (!claimed) return Expected<int64_t, std::string>(unexpected(MeetingStoreError::from(claimed.error()).text()));
  return Expected<int64_t, std::string>(*claimed);
}

void MeetingStateClaim::set_signed_in_user(std::optional<std::string> user) {
  auto slot = state_->signed_in_user.lock();
  if (!slot.poisoned()) *slot = std::move(user);
}

void MeetingStateClaim::tell_captions_signed_in(bool signed_in) {
  caption_command_send(*state_, caption_command::SignedIn{signed_in});
}

void MeetingStateClaim::wake_meeting_upload() { state_->upload_wake->notify_one(); }

}  // namespace quv::app
