// The main window's life: a close request hides it, the tray and other callers bring it back, a quiet start hides
// it after the set-up, and the exit asks the tracker to store its open spans before the process ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/tracking/tracker.hpp"
#include "framework/app.hpp"

namespace quv::app {

// Set-up, main window, exit and owner claim.
inline constexpr std::string_view kShellLogTarget = "quv_desktop_lib";
inline constexpr std::string_view kMainWindowLabel = "main";
// How long the exit waits for the tracker to store its open spans.
inline constexpr std::chrono::milliseconds kShutdownWait{2'000};

// The window-event hook: a close request on "main" is prevented and the window hidden.
void handle_window_event(const fw::Window& window, fw::WindowEvent& event);

// Un-minimises, shows and focuses "main" (a new one when another program destroyed it), each regardless of the
// others; every failure is logged. Any thread.
void show_main_window(const fw::AppHandle& app);

// True when one argument is exactly "--autostart" or "-ToastActivated".
bool launched_quietly(const std::vector<std::string>& args);

// A quiet start creates "main" hidden, so it never shows while the set-up runs, however long a busy machine takes.
void create_main_window_hidden_when_quiet(fw::Context& context, const std::vector<std::string>& args);

// The quiet start at the end of the set-up: hides "main" when the arguments ask for it; the hide's failure.
fw::Result<> hide_main_window_when_quiet(const fw::AppHandle& app, const std::vector<std::string>& args);

// Sends the tracker `Shutdown` and waits for its answer at most `wait`; returns at once when the tracker is gone.
void shutdown_tracker(const TrackerSender& tracker, std::chrono::milliseconds wait = kShutdownWait);

// The run callback: on the final exit event, the tracker's orderly shutdown (when `AppState` exists).
void exit_hook(const fw::AppHandle& app, const fw::RunEvent& event);

}  // namespace quv::app
