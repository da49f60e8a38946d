// Where the program tells the system how to start it for a click on one of its notifications: string values under
// the current user's keys, as the Windows registry keeps them. On Linux the session bus's service file of the
// program takes the command line (linux/dbus_application.hpp). The fake records the writes.
#pragma once

#include <string>
#include <string_view>

#include "quv-core/os/sources.hpp"

namespace quv::app {

class ActivatorRegistry {
 public:
  virtual ~ActivatorRegistry() = default;
  // The program's full path.
  virtual PlatformResult<std::string> program_path() = 0;
  // Writes one string value under the current user's `key` (created when missing); an empty name is the default
  // value.
  virtual PlatformResult<void> set_string(std::string_view key, std::string_view name, std::string_view value) = 0;
};

}  // namespace quv::app
