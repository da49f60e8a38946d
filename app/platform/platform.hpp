// What the running program observes the desktop with on this platform: the foreground window and the idle time
// from the X display (when there is one; otherwise they answer NotImplemented), lock, unlock, suspend and resume
// from systemd-logind, the Wi-Fi network from NetworkManager, the microphone from the sound server's recording
// streams and the camera from the processes holding a video device open.
#pragma once

#include <memory>

#include "app/platform/os_session.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

// For OsSessionWatcher::process().start().
std::shared_ptr<SessionNotifications> platform_session_notifications();

// A Wi-Fi source of its own, for the commands "wifi_status" and "wifi_allow" (readings may run on several threads).
std::unique_ptr<WifiSource> platform_wifi_source();

// The tracker's four sources; `watch` is the state the OS session watcher keeps.
TrackerSources platform_tracker_sources(std::shared_ptr<SessionWatchState> watch);

}  // namespace quv::app
