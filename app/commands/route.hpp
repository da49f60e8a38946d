// The one invoke handler of the application: the nine host commands go to the host dispatcher, every other name to
// the application dispatcher. A name that neither table holds is left unanswered, and the framework rejects it with
// "Command <name> not found".
//
// Install it with `builder.invoke_handler(route_command)`. Commands that run as tasks need the async runtime under
// management (the interface-host plugin puts the one it is given there).
#pragma once

#include <span>
#include <string_view>

#include "app/commands/command_table.hpp"
#include "framework/ipc.hpp"

namespace quv::app {

bool route_command(fw::Invoke& call);

// Exactly the nine names of the host set.
bool is_host_command(std::string_view name);

bool dispatch_host_command(fw::Invoke& call);
bool dispatch_app_command(fw::Invoke& call);

// The two tables.
std::span<const NamedEntry> host_command_table();
std::span<const NamedEntry> app_command_table();

}  // namespace quv::app
