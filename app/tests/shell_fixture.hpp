// The whole shell on the headless backend: the program's own builder, plugins, set-up and exit hook, in private
// data, configuration and runtime directories, with fake tracker sources and a fake desktop for the capture.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/config/context.hpp"
#include "app/platform/fake/fake_audio.hpp"
#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/fake/fake_desktop_application.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "app/platform/fake/fake_process.hpp"
#include "quv-core/testing/fake_sources.hpp"
#include "app/platform/unsupported.hpp"
#include "app/commands/app_state.hpp"
#include "app/commands/ui_host.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/run.hpp"
#include "app/shell/setup.hpp"
#include "framework/headless/backend.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/tests/support/block_on.hpp"

namespace quv::app::testing {

// Polls `condition` until it holds or five seconds pass.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

inline std::filesystem::path shell_directory() {
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("quv-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path / "runtime");
  ::chmod((path / "runtime").c_str(), 0700);
  return path;
}

// The program's data directory under a base for XDG_DATA_HOME.
inline std::filesystem::path app_data_dir(const std::filesystem::path& data_home) {
  return data_home / config::kIdentifier;
}

class ShellApp {
 public:
  explicit ShellApp(std::vector<std::string> args = {"quv-desktop"}, std::filesystem::path base = shell_directory())
      : base_(std::move(base)), backend_(std::make_shared<fw::headless::HeadlessBackend>()) {
    ::setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base_ / "runtime").c_str(), 1);
    builder_.emplace(make_builder(backend_, std::move(args), runtime_));
    parts_->tracker_sources = [this](std::function<void()>) {
      auto window = std::make_unique<quv::fake::FakeWindowSource>();
      window->result = std::optional<WindowSample>(WindowSample{"Code.exe", "notes.md - Code", 1});
      return TrackerSources{std::move(window), std::make_unique<quv::fake::FakeSessionSource>(),
                            std::make_unique<quv::fake::FakeMediaSource>(), std::make_unique<quv::fake::FakeWifiSource>()};
    };
    parts_->desktop = [this]() -> std::unique_ptr<Desktop> {
      std::lock_guard lock(desktop_mutex_);
      return std::make_unique<fake::FakeDesktop>(desktop);
    };
    parts_->processes = [this] { return processes; };
    parts_->idle = [] { return std::make_shared<UnsupportedIdleReader>(); };
    parts_->wifi = [] { return std::make_unique<quv::fake::FakeWifiSource>(); };
    parts_->captions = [] { return CaptionPlatform{}; };
    parts_->shutdown_watch = [](std::function<void()>) { return nullptr; };
    parts_->audio = [] { return std::make_shared<fake::FakeAudioHost>(); };
    parts_->notifications = [this] { return notifications; };
    parts_->activator_registry = [](const std::filesystem::path&) {
      return std::make_unique<fake::FakeActivatorRegistry>();
    };
    parts_->application = [this] { return application; };
    builder_->manage_shared(parts_);
  }

  ~ShellApp() { stop(); }

  // Builds and runs the application on a thread of its own; returns once the set-up ran (or the run ended).
  void start() {
    auto built = builder_->build(config::make_context(config::embedded_assets()));
    ASSERT_TRUE(built) << built.error().message;
    app_.emplace(std::move(*built));
    std::promise<void> ready;
    auto ready_future = ready.get_future();
    loop_ = std::thread([this, &ready] {
      bool signalled = false;
      exit_code_ = app_->run([&](const fw::AppHandle& app, const fw::RunEvent& event) {
        exit_hook(app, event);
        if (event.kind == fw::RunEventKind::Ready && !signalled) {
          signalled = true;
          ready.set_value();
        }
      });
      if (!signalled) ready.set_value();
      ended_ = true;
    });
    ready_future.wait();
  }

  // Waits for the event loop to end; the exit code, or -1 when it did not end in time.
  int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!eventually([&] { return ended_.load(); }, limit)) return -1;
    if (loop_.joinable()) loop_.join();
    return exit_code_;
  }

  int stop() {
    if (loop_.joinable()) {
      if (!ended_) app_->handle().exit(0);
      loop_.join();
    }
    return exit_code_;
  }

  fw::AppHandle handle() { return app_->handle(); }
  std::shared_ptr<fw::headless::HeadlessBackend> backend() { return backend_; }
  std::shared_ptr<fw::headless::HeadlessWindow> window(std::string_view label) { return backend_->window(label); }
  std::shared_ptr<fw::headless::HeadlessTray> tray() { return backend_->tray("main"); }
  std::shared_ptr<AppState> state() { return handle().try_state<AppState>(); }
  std::filesystem::path data_dir() const { return app_data_dir(base_ / "data"); }
  const std::filesystem::path& base() const { return base_; }
  PlatformParts& parts() { return *parts_; }
  void set_signed_in(bool signed_in) { handle().try_state<UiHost>()->signed_in = signed_in; }
  void set_desktop(fake::FakeDesktop next) {
    std::lock_guard lock(desktop_mutex_);
    desktop = std::move(next);
  }

  // Signs `user` in as the sign-in commands do (a session saved in the interface host's session store); the owner
  // claim then claims the outbox and tells the tracker, and this waits until the tracker tracks.
  void track_as(const std::string& user) {
    auto host = handle().try_state<UiHost>();
    ASSERT_TRUE(host);
    auto tokens = host::read_auth_tokens(R"({"access_token":"a","access_expires_at":"x","refresh_token":"r",)"
                                         R"("refresh_expires_at":"y","user":{"id":")" + user +
                                         R"("},"device_id":"d-1"})");
    ASSERT_TRUE(tokens.has_value());
    quv::test::block_on(*runtime_, host->client->session().load_session());
    ASSERT_TRUE(quv::test::block_on(*runtime_, host->client->session().save_session(*tokens, now_ms(), std::nullopt)));
    auto app_state = state();
    ASSERT_TRUE(app_state);
    ASSERT_TRUE(eventually([&] {
      return tracker_status_snapshot(*app_state->tracker_status).state == TrackingState::Tracking;
    }));
  }

  fake::FakeDesktop desktop;
  std::shared_ptr<fake::FakeProcessInfo> processes = std::make_shared<fake::FakeProcessInfo>();
  std::shared_ptr<fake::FakeNotificationCenter> notifications = std::make_shared<fake::FakeNotificationCenter>();
  std::shared_ptr<fake::FakeDesktopApplication> application = std::make_shared<fake::FakeDesktopApplication>();

 private:
  std::filesystem::path base_;
  std::shared_ptr<fw::headless::HeadlessBackend> backend_;
  std::shared_ptr<sync::Runtime> runtime_ = std::make_shared<sync::Runtime>();
  std::shared_ptr<PlatformParts> parts_ = std::make_shared<PlatformParts>();
  std::optional<fw::Builder> builder_;
  std::optional<fw::App> app_;
  std::thread loop_;
  std::atomic<bool> ended_{false};
  int exit_code_ = -1;
  std::mutex desktop_mutex_;
};

// The events stored for `user`, oldest first.
inline std::vector<EventItem> stored_events(const Outbox& outbox, std::string_view user) {
  auto db = outbox.lock();
  auto rows = outbox_pending_batch(*db, user, 500);
  std::vector<EventItem> items;
  if (rows) {
    for (PendingRow& row : *rows) items.push_back(std::move(row.item));
  }
  return items;
}

}  // namespace quv::app::testing
