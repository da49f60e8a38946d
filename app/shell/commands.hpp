// The shell's application commands: quick log, the two shortcuts, the capture and tracking resume. Each reads its
// arguments with the framework's readers, so a bad argument is rejected with the framework's text before the
// command's own work runs.
#pragma once

#include "framework/ipc.hpp"

namespace quv::app {

// Answers the call when it names one of the shell's commands; false otherwise.
bool route_shell_command(fw::Invoke& call);

}  // namespace quv::app
