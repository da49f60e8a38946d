// The nine host commands. Their failures are IpcError objects; their code lives beside the interface host.
#pragma once

#include "app/commands/command_table.hpp"
#include "quv-host/net/ipc_error.hpp"

namespace quv::app {

// The page's rejection for an IpcError: the JSON object {code, kind, message, status}.
inline Outcome host_failure(const host::IpcError& error) {
  return Outcome::failure(host::ipc_error_json_value(error));
}

Outcome app_info_command(const fw::Invoke& call);                        // inline_commands.cpp
boost::asio::awaitable<Outcome> session_status_command(fw::Invoke call);  // sign_in_commands.cpp
boost::asio::awaitable<Outcome> sign_in_code_command(fw::Invoke call);
boost::asio::awaitable<Outcome> sign_in_token_command(fw::Invoke call);
boost::asio::awaitable<Outcome> sign_in_google_command(fw::Invoke call);
boost::asio::awaitable<Outcome> sign_out_command(fw::Invoke call);
boost::asio::awaitable<Outcome> api_fetch_command(fw::Invoke call);      // api_proxy.cpp
boost::asio::awaitable<Outcome> open_external_command(fw::Invoke call);  // external_links.cpp
boost::asio::awaitable<Outcome> window_show_command(fw::Invoke call);    // windows.cpp

}  // namespace quv::app
