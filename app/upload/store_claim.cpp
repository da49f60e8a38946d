#include "app/upload/store_claim.hpp"

#include <utility>

#include "quv-core/log/log.hpp"
#include "quv-core/outbox/operations.hpp"

namespace quv::app {
namespace {

constexpr log::Logger kStoreClaimLog{kClaimLogTarget};
constexpr log::Logger kMeetingLog{kMeetingLogTarget};

constexpr std::string_view kDeleteOtherOwners = "DELETE FROM ops WHERE owner <> ?1";
constexpr std::string_view kSetMeetingOwner =
    "INSERT INTO meta (key, value) VALUES ('owner', ?1)\n"
    "    ON CONFLICT (key) DO UPDATE SET value = excluded.value";

struct ClaimState {
  bool handled_any = false;
  std::optional<std::string> handled;  // the user of the last change handled
  // A claim of the signed-in user's that failed and is tried again at the next wake-up.
  bool outbox_failed = false;
  bool meeting_failed = false;
};

// False when the claim failed and should be tried again.
bool claim_outbox(const OwnerClaimInputs& inputs, const std::string& user) {
  auto outbox = inputs.outbox.lock();
  if (outbox.poisoned()) {
    // A poisoned lock stays poisoned: trying again would only repeat this line.
    kStoreClaimLog.error("outbox lock poisoned: not claimed");
    return true;
  }
  auto claimed = outbox_claim(*outbox, user);
  outbox.unlock();
  if (!claimed) {
    kStoreClaimLog.error("{}", outbox_error_text(claimed.error()));
    return false;
  }
  if (claimed->pending_deleted + claimed->uploaded_deleted > 0) {
    kStoreClaimLog.warn("another account's events deleted at sign-in: {} not uploaded, {} uploaded", claimed->pending_deleted,
              claimed->uploaded_deleted);
  }
  inputs.upload_wake->notify_one();
  return true;
}

bool claim_meeting_store(const OwnerClaimInputs& inputs, const std::string& user) {
  auto claimed = inputs.meeting->claim_store(user);
  if (!claimed) return true;  // the store's lock is poisoned
  if (!*claimed) {
    kMeetingLog.error("{}", claimed->error());
    return false;
  }
  if (**claimed > 0) kMeetingLog.warn("another account's meeting writes deleted at sign-in: {}", **claimed);
  return true;
}

void handle_change(const OwnerClaimInputs& inputs, ClaimState& state, const std::optional<std::string>& user) {
  state.handled_any = true;
  state.handled = user;
  state.outbox_failed = false;
  state.meeting_failed = false;
  if (user) {
    state.outbox_failed = !claim_outbox(inputs, *user);
    inputs.tracker.send(tracker_command::Session{user});
    if (!inputs.meeting) return;
    state.meeting_failed = !claim_meeting_store(inputs, *user);
  } else {
    // Nothing is deleted at sign-out: the rows stay until another account signs in.
    inputs.tracker.send(tracker_command::Session{std::nullopt});
    if (!inputs.meeting) return;
  }
  inputs.meeting->set_signed_in_user(user);
  inputs.meeting->tell_captions_signed_in(user.has_value());
  inputs.meeting->wake_meeting_upload();
}

void retry_failed(const OwnerClaimInputs& inputs, ClaimState& state) {
  if (state.outbox_failed) state.outbox_failed = !claim_outbox(inputs, *state.handled);
  if (state.meeting_failed && inputs.meeting && claim_meeting_store(inputs, *state.handled)) {
    state.meeting_failed = false;
    inputs.meeting->wake_meeting_upload();
  }
}

boost::asio::awaitable<void> forward_changes(host::StatusReceiver status, std::shared_ptr<sync::Notify> wake) {
  for (;;) {
    // Not `while (co_await ...)`: GCC 12 miscompiles a co_await in a loop condition.
    const bool changed = co_await status.changed();
    if (!changed) co_return;
    wake->notify_one();
  }
}

}  // namespace

Expected<int64_t, sqlite::Error> claim_meeting_ops(sqlite::Database& connection, std::string_view user) {
  auto transaction = connection.begin(sqlite::TransactionKind::Deferred);
  if (!transaction) return unexpected(std::move(transaction).error());
  auto deleted = connection.execute(kDeleteOtherOwners, {user});
  if (!deleted) return deleted;
  if (auto owner = connection.execute(kSetMeetingOwner, {user}); !owner) return unexpected(std::move(owner).error());
  if (auto committed = transaction->commit(); !committed) return unexpected(std::move(committed).error());
  return deleted;
}

boost::asio::awaitable<void> claim_stores_for_user(OwnerClaimInputs inputs) {
  ClaimState state;
  for (;;) {
    const host::SessionStatus status = inputs.status.borrow_and_update();
    std::optional<std::string> user;
    if (status.signed_in) user = status.user_id;
    // A change of only the device or of the sign-out reason is no change of the user.
    if (!state.handled_any || state.handled != user) {
      handle_change(inputs, state, user);
    } else if (user) {
      retry_failed(inputs, state);
    }
    co_await sync::async_wait(*inputs.wake);
  }
}

void start_owner_claim(sync::Runtime& runtime, OwnerClaimInputs inputs) {
  (void)runtime.spawn(forward_changes(inputs.status, inputs.wake));
  (void)runtime.spawn(claim_stores_for_user(std::move(inputs)));
}

}  // namespace quv::app
