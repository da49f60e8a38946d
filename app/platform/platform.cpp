#include "app/platform/platform.hpp"

#include <filesystem>

#include "app/platform/linux/atspi_tree.hpp"
#include "app/platform/linux/dbus_application.hpp"
#include "app/platform/linux/desktop_notifications.hpp"
#include "app/platform/linux/linux_media.hpp"
#include "app/platform/linux/logind_session.hpp"
#include "app/platform/linux/logind_shutdown.hpp"
#include "app/platform/linux/network_manager.hpp"
#include "app/platform/linux/proc_process.hpp"
#include "app/platform/linux/program_launcher.hpp"
#include "app/platform/linux/pulse_audio.hpp"
#include "app/platform/linux/x11_desktop.hpp"
#include "app/platform/unsupported.hpp"
#include "app/platform/wifi.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

// The media source together with the readers it borrows.
class LinuxMediaSource : public MediaSource {
 public:
  LinuxMediaSource() : source_(devices_, processes_) {}
  PlatformResult<MediaUse> media_in_use() override { return source_.media_in_use(); }

 private:
  linux_platform::LinuxMediaDevices devices_;
  linux_platform::ProcProcessInfo processes_;
  DeviceMediaSource source_;
};

// The foreground window and the idle time come from the X display when one can be reached.
struct DisplayReaders {
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<IdleReader> idle;
};

DisplayReaders open_display_readers() {
  return DisplayReaders{linux_platform::X11Desktop::connect(), linux_platform::X11IdleReader::connect()};
}

}  // namespace

std::shared_ptr<SessionNotifications> platform_session_notifications() {
  return std::make_shared<linux_platform::LogindSessionNotifications>();
}

std::unique_ptr<WifiSource> platform_wifi_source() {
  return std::make_unique<NetworkWifiSource>(std::make_shared<linux_platform::NetworkManagerInformation>());
}

TrackerSources platform_tracker_sources(std::shared_ptr<SessionWatchState> watch) {
  TrackerSources sources;
  DisplayReaders display = open_display_readers();
  if (display.desktop) {
    sources.window = std::make_unique<DesktopWindowSource>(std::move(display.desktop),
                                                           std::make_shared<linux_platform::ProcProcessInfo>());
  } else {
    sources.window = std::make_unique<UnsupportedWindowSource>();
  }
  std::shared_ptr<IdleReader> idle = std::move(display.idle);
  if (!idle) idle = std::make_shared<UnsupportedIdleReader>();
  sources.session = std::make_unique<WatchedSessionSource>(std::move(idle), std::move(watch));
  sources.media = std::make_unique<LinuxMediaSource>();
  sources.wifi = platform_wifi_source();
  return sources;
}

CaptionPlatform platform_caption_platform() {
  CaptionPlatform platform;
  DisplayReaders display = open_display_readers();
  platform.desktop = std::move(display.desktop);
  platform.processes = std::make_shared<linux_platform::ProcProcessInfo>();
  platform.idle = std::move(display.idle);
  if (platform.desktop) platform.automation = linux_platform::AtspiAutomation::connect(platform.desktop);
  platform.live_captions = LiveCaptionsStarter{std::make_shared<linux_platform::SpawnLauncher>(),
                                               std::make_shared<UnsupportedKeyboardInput>(), std::nullopt};
  return platform;
}

PlatformBackends platform_backends() {
  const DisplayReaders display = open_display_readers();
  return PlatformBackends{display.desktop ? "x11" : "none", display.idle ? "x11" : "none", "logind", "pulseaudio"};
}

std::string platform_backends_text(const PlatformBackends& backends) {
  return "platform backends: window " + std::string(backends.window) + ", idle " + std::string(backends.idle) +
         ", session " + std::string(backends.session) + ", media " + std::string(backends.media);
}

void log_platform_backends() {
  log::info(kPlatformLogTarget, "{}", platform_backends_text(platform_backends()));
}

std::unique_ptr<Desktop> platform_desktop() { return linux_platform::X11Desktop::connect(); }

std::shared_ptr<ProcessInfo> platform_processes() { return std::make_shared<linux_platform::ProcProcessInfo>(); }

std::shared_ptr<IdleReader> platform_idle_reader() {
  std::shared_ptr<IdleReader> idle = linux_platform::X11IdleReader::connect();
  if (!idle) idle = std::make_shared<UnsupportedIdleReader>();
  return idle;
}

std::shared_ptr<AudioHost> platform_audio_host() { return linux_platform::pulse_audio_host(); }

std::shared_ptr<NotificationCenter> platform_notification_center() {
  return std::make_shared<linux_platform::DesktopNotifications>();
}

std::unique_ptr<ActivatorRegistry> platform_activator_registry(const std::filesystem::path& data_home) {
  return std::make_unique<linux_platform::DBusServiceRegistry>(std::string(kAppUserModelId), data_home);
}

std::shared_ptr<DesktopApplication> platform_desktop_application() {
  return std::make_shared<linux_platform::DBusApplication>(std::string(kAppUserModelId));
}

std::unique_ptr<ShutdownWatch> platform_shutdown_watch(std::function<void()> shutting_down) {
  auto watch = linux_platform::LogindShutdownWatch::start(std::move(shutting_down));
  if (!watch) {
    log::info(kPlatformLogTarget, "the system's shutdown is heard by its signal only: {}", watch.error().message());
    return nullptr;
  }
  return std::move(*watch);
}

}  // namespace quv::app
