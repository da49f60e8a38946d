#include "app/commands/route.hpp"

#include <array>

namespace quv::app {

namespace {

constexpr std::array<std::string_view, 9> kHostSet = {"sign_out",      "app_info",     "api_fetch",
                                                      "window_show",   "sign_in_code", "sign_in_token",
                                                      "open_external", "session_status", "sign_in_google"};

}  // namespace

bool is_host_command(std::string_view name) {
  for (std::string_view host : kHostSet) {
    if (host == name) return true;
  }
  return false;
}

bool route_command(fw::Invoke& call) {
  return is_host_command(call.command) ? dispatch_host_command(call) : dispatch_app_command(call);
}

bool dispatch_host_command(fw::Invoke& call) { return dispatch_from(host_command_table(), Family::Host, call); }

bool dispatch_app_command(fw::Invoke& call) { return dispatch_from(app_command_table(), Family::Application, call); }

}  // namespace quv::app
