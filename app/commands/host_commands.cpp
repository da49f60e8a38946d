// The host dispatcher's table: the same nine names as the host set.
#include "app/commands/host_commands.hpp"

#include <vector>

#include "app/commands/route.hpp"

namespace quv::app {

std::span<const NamedEntry> host_command_table() {
  static const std::vector<NamedEntry> entries = {
      {"app_info", in_place(app_info_command)},
      {"session_status", task(session_status_command)},
      {"sign_in_code", task(sign_in_code_command)},
      {"sign_in_token", task(sign_in_token_command)},
      {"sign_in_google", task(sign_in_google_command)},
      {"sign_out", task(sign_out_command)},
      {"api_fetch", task(api_fetch_command)},
      {"open_external", task(open_external_command)},
      {"window_show", task(window_show_command)},
  };
  return entries;
}

}  // namespace quv::app
