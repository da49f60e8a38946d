// The one record that ties meeting capture together: the caption thread's sender, the latest published status, the
// meeting store, the signed-in user, the meeting upload's wake-up and published status, and the user's switches.
// Each field that changes has its own lock; no caller holds two at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meetings/caption_commands.hpp"
#include "app/meetings/meeting_status.hpp"
#include "app/meetings/meeting_store.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/sync/notify.hpp"

namespace quv::app {

// A meeting the service no longer takes writes for: why is "capture_off" or "deleted".
struct MeetingGone {
  std::string meeting_id;
  std::string why;
  bool operator==(const MeetingGone&) const = default;
};

struct MeetingUploadStatus {
  uint64_t waiting = 0;  // the account's operations still queued when the last pass ended
  bool offline = false;  // the last pass failed
  std::optional<MeetingGone> gone;
  uint64_t set_aside = 0;  // the account's writes kept but no longer sent: refused alone as too large for too long
  bool operator==(const MeetingUploadStatus&) const = default;
};

// The meeting store holds at most 128 MiB of pages in use while the service does not take its writes: some four
// hundred hours of captions.
inline constexpr uint64_t kMaxMeetingStoreBytes = 134'217'728;

struct MeetingState {
  MeetingState(MeetingStore store, settings::MeetingWatch watch, CaptionSender sender)
      : store(std::move(store)), caption_sender(std::move(sender)), watch(watch) {}

  std::shared_ptr<MeetingStatusSlot> status = std::make_shared<MeetingStatusSlot>();
  MeetingStore store;
  sync::Mutex<std::optional<std::string>> signed_in_user;
  std::shared_ptr<sync::Notify> upload_wake = std::make_shared<sync::Notify>();
  sync::Mutex<MeetingUploadStatus> upload;
  sync::Mutex<CaptionSender> caption_sender;
  sync::Mutex<settings::MeetingWatch> watch;
  uint64_t store_limit_bytes = kMaxMeetingStoreBytes;
};

// Sends under the sender's lock; dropped when the lock is poisoned or the thread has gone (a dropped SwitchOn
// closes its reply at once).
void caption_command_send(MeetingState& state, CaptionCommand command);

// {"on","teams","zoom","live_captions","offered"}
void write_meeting_watch(json::Writer& writer, const settings::MeetingWatch& watch);
// {"waiting","offline","gone":null|{"meeting_id","why"}}
void write_meeting_upload_status(json::Writer& writer, const MeetingUploadStatus& status);
std::string meeting_upload_status_json(const MeetingUploadStatus& status);

// A copy of each field, or its fallback when its lock is poisoned.
settings::MeetingWatch meeting_watch_now(MeetingState& state);
std::optional<MeetingStatus> meeting_status_now(MeetingState& state);
MeetingUploadStatus meeting_upload_now(MeetingState& state);
std::optional<std::string> meeting_user_now(MeetingState& state);

}  // namespace quv::app
