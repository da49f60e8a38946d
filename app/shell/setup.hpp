// The set-up sequence: run once on the main thread when the event loop is ready. It opens the stores, loads the
// settings, starts every background part, builds the tray and registers the shortcuts. An error ends the program
// ("Failed to setup app: ..." and exit code 101); the steps that may fail without stopping it log and carry on.
#pragma once

#include <functional>
#include <memory>

#include "app/platform/desktop.hpp"
#include "app/platform/platform.hpp"
#include "app/tracking/tracker_thread.hpp"
#include "framework/app.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

// What the set-up takes from the platform: the platform's own in the program; tests manage fakes before the set-up
// runs.
struct PlatformParts {
  OpenTrackerSources tracker_sources = open_platform_sources;
  std::function<std::unique_ptr<Desktop>()> desktop = platform_desktop;
  std::function<std::shared_ptr<ProcessInfo>()> processes = platform_processes;
  std::function<std::shared_ptr<IdleReader>()> idle = platform_idle_reader;
  std::function<std::unique_ptr<WifiSource>()> wifi = platform_wifi_source;
  std::function<std::shared_ptr<AudioHost>()> audio = platform_audio_host;
  std::function<std::shared_ptr<NotificationCenter>()> notifications = platform_notification_center;
  std::function<std::unique_ptr<ActivatorRegistry>(const std::filesystem::path& data_home)> activator_registry =
      platform_activator_registry;
  std::function<std::shared_ptr<DesktopApplication>()> application = platform_desktop_application;
  OpenCaptionPlatform captions = platform_caption_platform;  // called on the caption thread
  std::function<std::unique_ptr<ShutdownWatch>(std::function<void()>)> shutdown_watch = platform_shutdown_watch;
  std::shared_ptr<Clock> clock = system_clock();
};

fw::Result<> setup_app(const fw::AppHandle& app);

}  // namespace quv::app
