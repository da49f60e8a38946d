// The one place where a change of the session takes effect: the signed-in flag, the live connection, the small
// windows that only make sense while signed in, and "session://changed" to every page (once at start, once per
// change).
#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/commands/live_link.hpp"
#include "framework/handle.hpp"
#include "quv-host/session/client.hpp"

namespace quv::app {

inline constexpr std::string_view kSessionChangedEvent = "session://changed";

// Applies one status: the flag of `UiHost`, Start or StopIfRunning, the small windows destroyed at sign-out
// ("quick-log", "tray", "capture"), then the event.
void apply_session_status(const fw::AppHandle& app, const host::SessionStatus& status, const LiveClient& live);

// Runs for the life of the program: the first status once the stored session is loaded, then every change.
boost::asio::awaitable<void> session_watch_task(fw::AppHandle app, std::shared_ptr<host::ServiceClient> client,
                                                LiveClient live);

}  // namespace quv::app
