// What the running program observes the desktop with on this platform: the foreground window and the idle time
// from the X display (when there is one; otherwise they answer NotImplemented), lock, unlock, suspend and resume
// from systemd-logind, the Wi-Fi network from NetworkManager, the microphone from the sound server's recording
// streams and the camera from the processes holding a video device open.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/platform/caption_platform.hpp"
#include "app/platform/desktop.hpp"
#include "app/platform/activator_registry.hpp"
#include "app/platform/audio.hpp"
#include "app/platform/desktop_application.hpp"
#include "app/platform/notification_center.hpp"
#include "app/platform/os_session.hpp"
#include "app/platform/session.hpp"
#include "app/platform/shutdown.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

// For OsSessionWatcher::process().start().
std::shared_ptr<SessionNotifications> platform_session_notifications();

// A Wi-Fi source of its own, for the commands "wifi_status" and "wifi_allow" (readings may run on several threads).
std::unique_ptr<WifiSource> platform_wifi_source();

// The tracker's four sources; `watch` is the state the OS session watcher keeps.
TrackerSources platform_tracker_sources(std::shared_ptr<SessionWatchState> watch);

// What the caption thread reads and presses: windows from the X display, their trees from the accessibility bus
// (none where neither can be reached), the idle time; Live Captions does not exist here, and keys are not injected.
CaptionPlatform platform_caption_platform();

inline constexpr std::string_view kPlatformLogTarget = "quv_desktop_lib::platform";

// The backend each source of the tracker uses on this machine, as platform_tracker_sources chooses it.
struct PlatformBackends {
  std::string_view window;   // "x11", or "none" without a reachable X display
  std::string_view idle;     // "x11", or "none" without a display or its screen-saver extension
  std::string_view session;  // "logind"
  std::string_view media;    // "pulseaudio"
};

PlatformBackends platform_backends();

// "platform backends: window {}, idle {}, session {}, media {}"
std::string platform_backends_text(const PlatformBackends& backends);

// Logs the line above at info level; the set-up calls it once at start.
void log_platform_backends();

// The window system for one look at it (the capture), none without a display; the process table beside it.
std::unique_ptr<Desktop> platform_desktop();
std::shared_ptr<ProcessInfo> platform_processes();

// The time since the last input of the user, for the update loop; answers NotImplemented without a display.
std::shared_ptr<IdleReader> platform_idle_reader();

// The microphone's audio library (the sound server through libpulse), the desktop's notification service on the
// session bus, where the notification activator is registered (the session bus's service file of the program,
// under `data_home`, the user's data folder), and the program as the desktop reaches it by its identifier (a
// D-Bus-activatable application).
std::shared_ptr<AudioHost> platform_audio_host();
std::shared_ptr<NotificationCenter> platform_notification_center();
std::unique_ptr<ActivatorRegistry> platform_activator_registry(const std::filesystem::path& data_home);
std::shared_ptr<DesktopApplication> platform_desktop_application();

// The system's shutdown or restart announced by logind, with a delay lock that holds it back until the program has
// ended (at most logind's own limit); `shutting_down` runs on a thread of the watch's. None where logind cannot be
// reached: the reason is logged, and the program still ends in order on the signal the shutdown sends it.
std::unique_ptr<ShutdownWatch> platform_shutdown_watch(std::function<void()> shutting_down);

}  // namespace quv::app
