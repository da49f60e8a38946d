// The meeting commands of the application dispatcher, each a body of its table entry, and the meeting window.
// They reach meeting capture's shared state, managed under the key "capture".
#pragma once

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "app/commands/command_table.hpp"
#include "app/meetings/meeting_state.hpp"
#include "framework/handle.hpp"

namespace quv::app {

inline constexpr std::string_view kMeetingStateKey = "capture";
inline constexpr std::string_view kCaptionsUnavailable = "captions_unavailable";
inline constexpr std::chrono::seconds kSwitchOnWait{10};

// {"watch", "status" (null until the first publish), "upload"}: from memory, one lock at a time.
std::string meeting_state_json(MeetingState& state);

// The argument "watch": an object (unknown keys ignored, missing switches at their defaults) or an array of the
// switches in order.
Expected<settings::MeetingWatch, std::string> read_watch_argument(const Json& value);

Outcome meeting_state_command(const fw::Invoke& call);
Outcome meeting_watch_set_command(const fw::Invoke& call);
Outcome meeting_ignore_command(const fw::Invoke& call);
Outcome meeting_queue_command(const fw::Invoke& call);
boost::asio::awaitable<Outcome> meeting_switch_on_task(fw::Invoke call);

// Waits on the blocking pool for the caption thread's answer, at most `wait`; none when it does not come or the
// thread dropped the request.
std::optional<SwitchOnResult> switch_on_wait(sync::ReplyReceiver<SwitchOnResult>& answer,
                                             std::chrono::milliseconds wait);

// Makes sure the hidden meeting window exists: small, transparent, undecorated, always on top, without a taskbar
// entry or shadow, not focused. A failure is logged; the next call tries again.
void meeting_window_create(const fw::AppHandle& app);

}  // namespace quv::app
