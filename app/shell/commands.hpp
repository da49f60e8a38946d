// The shell's application commands, entries of the application dispatcher's table: the quick log, the two
// shortcuts and the capture. Each reads its state and arguments in order and answers at the first failure with the
// framework's text.
#pragma once

#include "app/commands/command_table.hpp"

namespace quv::app {

Outcome quick_log_open_command(const fw::Invoke& call);
Outcome quick_log_shortcut_get_command(const fw::Invoke& call);
Outcome quick_log_shortcut_set_command(const fw::Invoke& call);
Outcome capture_shortcut_get_command(const fw::Invoke& call);
Outcome capture_shortcut_set_command(const fw::Invoke& call);
Outcome capture_take_command(const fw::Invoke& call);
Outcome capture_this_command(const fw::Invoke& call);
Outcome capture_place_command(const fw::Invoke& call);
Outcome capture_note_command(const fw::Invoke& call);
Outcome capture_note_take_command(const fw::Invoke& call);

}  // namespace quv::app
