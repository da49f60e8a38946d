// The tracker: its messages, the state its thread keeps beside the tick's, how it applies a message (the pause
// state machine that the user's pause and resume and the service's pause setting drive together), and how it
// stores events and publishes its status. Only the tracker thread (tracker_thread.hpp) calls these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/tracking/emitter.hpp"
#include "app/tracking/status.hpp"
#include "app/upload/upload_wake.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/os/tracker_tick.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/channel.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

inline constexpr std::string_view kTrackingLogTarget = "quv_desktop_lib::tracking";

// The answer of `Shutdown`: its arrival tells the sender the tracker has finished.
struct TrackerDone {};

// The messages of the tracker's command channel.
namespace tracker_command {
struct Refresh {};
struct PauseUntil {
  int64_t until = 0;
  sync::ReplySender<TrackerStatus> reply;
};
struct Resume {
  sync::ReplySender<TrackerStatus> reply;
};
// The service's pause setting, its time already on the local clock.
struct ServerTracking {
  std::optional<int64_t> changed_at;
  bool paused = false;
};
struct PauseSynced {
  bool paused = false;
};
// Answers the paused value of a local change the service has not confirmed, or none.
struct PendingPause {
  sync::ReplySender<std::optional<bool>> reply;
};
struct Privacy {
  std::vector<std::string> excluded;
  std::vector<std::string> private_;
  sync::ReplySender<TrackerStatus> reply;
};
struct Keywords {
  std::vector<std::string> keywords;
};
struct Places {
  settings::PlaceList places;
};
struct Session {
  std::optional<std::string> user_id;  // none when signed out
};
struct Shutdown {
  sync::ReplySender<TrackerDone> reply;
};
}  // namespace tracker_command

using TrackerCommand =
    std::variant<tracker_command::Refresh, tracker_command::PauseUntil, tracker_command::Resume,
                 tracker_command::ServerTracking, tracker_command::PauseSynced, tracker_command::PendingPause,
                 tracker_command::Privacy, tracker_command::Keywords, tracker_command::Places,
                 tracker_command::Session, tracker_command::Shutdown>;

using TrackerSender = sync::Sender<TrackerCommand>;

// The tracker thread's working state: the tick's state and what the thread keeps beside it.
struct Tracker {
  TrackerState state;
  std::optional<std::string> owner;  // the signed-in user the events are stored for
  settings::StoredPause saved_pause;  // the pause last written to the settings store
  std::vector<SourceError> last_errors;
  std::optional<WifiStatus> last_wifi_status;  // the last one emitted as "wifi://changed"
  TrackerApp app;
  Outbox outbox;
  std::shared_ptr<UploadWake> upload_wake;
  std::shared_ptr<TrackerStatusSlot> status;
  std::shared_ptr<Clock> clock;  // the wall clock the commands read
};

// The tracker as its thread builds it at `now_ms` from the settings read at set-up: rules and places from the
// settings, every schedule due, disabled until a `Session` names a user. A stored pause that has run out (or
// would last more than 48 hours from the time it was set) is ended or shortened here.
Tracker make_tracker(TrackerApp app, Outbox outbox, std::shared_ptr<UploadWake> upload_wake,
                     std::shared_ptr<TrackerStatusSlot> status, std::shared_ptr<Clock> clock,
                     const settings::DesktopSettings& settings, int64_t now_ms);

// Applies one message; false after `Shutdown`, when the thread must end.
bool handle_tracker_command(Tracker& tracker, TrackerCommand command);

// Stores a tick's or a command's events for the owner; failures are logged.
void store_recorded_events(Tracker& tracker, const std::vector<NewEvent>& events);

// Saves a changed pause, builds the status, stores it in the slot and emits "tracker://status" when it changed.
TrackerStatus publish_tracker_status(Tracker& tracker, int64_t now_ms);

}  // namespace quv::app
