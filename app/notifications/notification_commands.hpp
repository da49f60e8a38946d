// The notification commands of the application table: nudge_show, nudge_clear, notifications_permission,
// notifications_request_permission (the interface does not call them, the table has them) and countdown_set.
// They read the managed states "nudges" (NudgesState) and "countdown" (CountdownState).
#pragma once

#include <boost/asio/awaitable.hpp>

#include "app/commands/command_table.hpp"

namespace quv::app {

Outcome nudge_show_command(const fw::Invoke& call);
Outcome nudge_clear_command(const fw::Invoke& call);
boost::asio::awaitable<Outcome> notifications_permission_command(fw::Invoke call);
boost::asio::awaitable<Outcome> notifications_request_permission_command(fw::Invoke call);
Outcome countdown_set_command(const fw::Invoke& call);

}  // namespace quv::app
