// The program's entry among the user's applications, $XDG_DATA_HOME/applications/<identifier>.desktop, and the
// user's default applications ($XDG_CONFIG_HOME/mimeapps.list) naming it for its link schemes: that is how a
// browser's "quv://auth/verify?..." at the end of a Google sign-in reaches the program, which hands the link to
// the running instance. The entry starts the running program's own path, written again when that path changes.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/handle.hpp"
#include "framework/types.hpp"

namespace quv::app {

struct ApplicationEntry {
  std::string name;                  // what the desktop calls it: the product name
  std::string executable;            // the program to start, with the link as its one argument
  std::vector<std::string> schemes;  // the link schemes it handles: "quv"
};

// The desktop entry: Exec starts the program with the link (%u); it handles "x-scheme-handler/<scheme>" and is
// kept out of the application menus. It is D-Bus-activatable: the program answers org.freedesktop.Application by
// its identifier, and the session bus starts it by the service file that registering the activator writes.
std::string application_entry_text(const ApplicationEntry& entry);

// `mimeapps` with "x-scheme-handler/<scheme>=<desktop_id>" in its [Default Applications] group for each scheme: a
// line of the same key there is replaced (a repeated one dropped), every other line and group is kept as it is,
// and the group is added at the end when the text has none.
std::string with_default_handlers(std::string_view mimeapps, std::span<const std::string> schemes,
                                  std::string_view desktop_id);

// Writes the entry under <data_home>/applications and the default handlers into <config_home>/mimeapps.list,
// each only when it would change (each file replaced whole, owner-only; a mimeapps.list that is a link keeps its
// link and gets the file it names written). Answers whether anything was written; the error names the file.
fw::Result<bool> install_link_handler(const ApplicationEntry& entry, std::string_view identifier,
                                      const std::filesystem::path& data_home,
                                      const std::filesystem::path& config_home);

// The same for the running program, from the application's identity, path and deep-link schemes.
fw::Result<bool> install_link_handler(const fw::AppHandle& app);

}  // namespace quv::app
