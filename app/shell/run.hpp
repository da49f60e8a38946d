// The program's one entry into its own code: it assembles the application on the webview framework (plugins in
// their order, managed state, hooks), builds the application context on a thread with a large stack, and runs the
// event loop until the orderly exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// The builder with the twelve plugins, the managed state and the hooks; `runtime` is the shared async runtime.
fw::Builder make_builder(std::shared_ptr<fw::Backend> backend, std::vector<std::string> args,
                         std::shared_ptr<sync::Runtime> runtime);

// The application context, built on a thread of its own with an 8 MiB stack; none when that thread cannot start.
std::optional<fw::Context> build_context_on_large_stack();

// Runs the program with its command line; answers the exit code. 101 when it cannot start: no display, the context
// or the application cannot be built, or the set-up failed. A run whose display is lost does not come back here: the
// exit hook stores what the tracker holds and the process ends with status 74 (fw::kDisplayLostExit).
int run(std::vector<std::string> args);

}  // namespace quv::app
