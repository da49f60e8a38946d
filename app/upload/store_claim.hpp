// The claim of the two local stores at sign-in: the event outbox and the meeting store each belong to one account,
// so that what one account left behind is never uploaded under another. A long-lived task follows the session's
// signed-in user and, for every change of it, claims both stores and tells the tracker and the meeting side who
// is signed in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/tracking/tracker.hpp"
#include "app/upload/upload_wake.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/session/session_store.hpp"

namespace quv::app {

inline constexpr std::string_view kClaimLogTarget = "quv_desktop_lib";
inline constexpr std::string_view kMeetingLogTarget = "quv_desktop_lib::meeting";

// What the claim needs of the meeting side: its store, its signed-in user, the caption thread and the meeting
// upload. The meeting side implements it; until it exists the claim runs without one.
class MeetingClaimSide {
 public:
  virtual ~MeetingClaimSide() = default;
  // Under the store's lock, runs `claim_meeting_ops` for `user`: the operations deleted, or the store error's own
  // text ("meeting outbox: ..."); nothing when the lock is poisoned (the claim is then skipped without a log).
  virtual std::optional<Expected<int64_t, std::string>> claim_store(const std::string& user) = 0;
  // Under its lock (skipped when poisoned): the user whose operations are queued, or none.
  virtual void set_signed_in_user(std::optional<std::string> user) = 0;
  // CaptionCommand SignedIn to the caption thread; a closed channel is ignored.
  virtual void tell_captions_signed_in(bool signed_in) = 0;
  virtual void wake_meeting_upload() = 0;
};

// The meeting store's claim on its connection: operations of other owners are deleted and `user` is recorded as
// the owner, in one transaction; the number of operations deleted. Unlike the outbox, `user`'s own operations stay.
Expected<int64_t, sqlite::Error> claim_meeting_ops(sqlite::Database& connection, std::string_view user);

struct OwnerClaimInputs {
  host::StatusReceiver status;  // the session store's status channel
  TrackerSender tracker;
  Outbox outbox;
  std::shared_ptr<UploadWake> upload_wake;
  std::shared_ptr<MeetingClaimSide> meeting;  // none until the meeting side exists
  // Wakes the task: raised on every status change (by the task's own listener) and by the upload round when it
  // finds the outbox is not the signed-in account's, so a claim that failed is tried again while the same account
  // stays signed in.
  std::shared_ptr<sync::Notify> wake = std::make_shared<sync::Notify>();
};

// Starts the claim on `runtime`; call once after the outbox and the meeting store are open and the tracker runs,
// before the upload loop starts. Give the upload loop `inputs.wake` as its claim retry signal.
void start_owner_claim(sync::Runtime& runtime, OwnerClaimInputs inputs);

// The task's body: handles the first status at once, then every change of the signed-in user.
boost::asio::awaitable<void> claim_stores_for_user(OwnerClaimInputs inputs);

}  // namespace quv::app
