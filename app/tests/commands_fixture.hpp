// A headless application with the program's own configuration and the command routing, for the tests of the
// command layer: a stand-in tracker thread, the managed states the commands read, a recording browser, and pages
// that call commands and listen to events as the interface does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/app_state.hpp"
#include "app/commands/route.hpp"
#include "app/commands/ui_host.hpp"
#include "app/config/context.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "framework/app.hpp"
#include "framework/headless/backend.hpp"
#include "framework/plugins/desktop.hpp"
#include "framework/plugins/system.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/testing/fake_sources.hpp"
#include "quv-host/tests/support/fake_vault.hpp"

namespace quv::app::testing {

using fw::Json;

// The tracker thread as the commands see it: a channel whose messages are answered with `status` (unless told to
// stay silent) and described in `received`.
class FakeTracker {
 public:
  FakeTracker() {
    auto [sender, receiver] = sync::make_channel<TrackerCommand>();
    this->sender = std::move(sender);
    receiver_ = std::make_shared<sync::Receiver<TrackerCommand>>(std::move(receiver));
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeTracker() { end(); }

  // The tracker thread ends: its receiver goes, and every later send fails.
  void end() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::vector<std::string> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Waits until `count` messages have arrived.
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return received_.size() >= count; });
  }

  TrackerSender sender;
  TrackerStatus status{TrackingState::Tracking, std::nullopt, std::string("active"), std::string("Code"), true, 2, {}};
  // A silent tracker keeps the replies it owes and never sends them, so a waiting command runs out of time.
  std::atomic<bool> silent{false};

 private:
  void serve() {
    while (!stopping_) {
      auto message = receiver_->recv_timeout(std::chrono::milliseconds(20));
      if (!message) continue;
      std::string description = std::visit([this](auto& command) { return handle(command); }, *message);
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(description));
      arrived_.notify_all();
    }
    receiver_.reset();
  }
  void answer(sync::ReplySender<TrackerStatus>& reply) {
    if (silent) {
      owed_.push_back(std::move(reply));
    } else {
      reply.send(status);
    }
  }
  template <class Command>
  std::string handle(Command& command) {
    namespace message = tracker_command;
    if constexpr (std::is_same_v<Command, message::Resume>) {
      answer(command.reply);
      return "resume";
    } else if constexpr (std::is_same_v<Command, message::PauseUntil>) {
      answer(command.reply);
      return "pause until " + std::to_string(command.until);
    } else if constexpr (std::is_same_v<Command, message::Privacy>) {
      answer(command.reply);
      return "privacy " + std::to_string(command.excluded.size()) + "/" + std::to_string(command.private_.size());
    } else if constexpr (std::is_same_v<Command, message::Keywords>) {
      std::string text = "keywords";
      for (const std::string& keyword : command.keywords) text += " " + keyword;
      return text;
    } else if constexpr (std::is_same_v<Command, message::Places>) {
      return "places " + std::to_string(command.places.places.size()) + (command.places.on ? " on" : " off");
    } else {
      return "other";
    }
  }

  std::shared_ptr<sync::Receiver<TrackerCommand>> receiver_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> received_;
  std::vector<sync::ReplySender<TrackerStatus>> owed_;  // the serving thread's alone
};

// Links handed to the browser, and whether the browser starts.
struct RecordingBrowser {
  std::mutex mutex;
  std::vector<std::string> opened;
  std::atomic<bool> fails{false};

  fw::OpenerPlugin::Launcher launcher() {
    return [this](const std::vector<std::string>& argv) -> fw::Result<> {
      if (fails) return fw::fail("no browser");
      std::lock_guard lock(mutex);
      opened.push_back(argv.back());
      return {};
    };
  }
  std::vector<std::string> links() {
    std::lock_guard lock(mutex);
    return opened;
  }
};

inline constexpr const char* kTestBaseUrl = "https://api.quv.example/";

// The interface host's state over a service client at `base_url`, without the plugin's tasks.
inline std::shared_ptr<UiHost> make_ui_host(sync::Runtime& runtime, std::string base_url = kTestBaseUrl,
                                            std::shared_ptr<host::SessionVault> vault = nullptr,
                                            std::shared_ptr<Clock> clock = system_clock()) {
  if (!vault) vault = std::make_shared<quv::test::FakeVault>();
  auto client = host::ServiceClient::create("1.1.1", base_url, std::move(vault), runtime, std::move(clock));
  if (!client) {
    ADD_FAILURE() << client.error();
    return nullptr;
  }
  auto ui = std::make_shared<UiHost>();
  ui->version = "1.1.1";
  ui->client = std::move(*client);
  ui->partners = ExternalHosts{"ai-provider.example", "accounts.google.com", "myaccount.google.com",
                               "assistant-one.example", "assistant-two.example"};
  return ui;
}

class CommandsApp {
 public:
  CommandsApp() : backend(std::make_shared<fw::headless::HeadlessBackend>()), builder(backend) {
    runtime = std::make_shared<sync::Runtime>();
    builder.manage_shared(runtime);
    builder.plugin(std::make_unique<fw::OpenerPlugin>(browser.launcher()));
    builder.plugin(std::make_unique<fw::PositionerPlugin>());
    builder.invoke_handler(route_command);
  }
  ~CommandsApp() { stop(); }

  // The application's state with a stand-in tracker, an outbox, settings in memory and a scripted Wi-Fi source.
  std::shared_ptr<AppState> make_app_state() {
    tracker = std::make_shared<FakeTracker>();
    auto state = std::make_shared<AppState>(AppState{tracker->sender, new_slot(),
                                                     std::make_shared<UploadStatusSlot>(), open_test_outbox(clock),
                                                     nullptr, settings, wifi, clock});
    return state;
  }

  void start() {
    auto built = builder.build(config::make_context(config::embedded_assets()));
    ASSERT_TRUE(built) << built.error().message;
    app.emplace(std::move(*built));
    std::promise<void> ready;
    auto ready_future = ready.get_future();
    loop = std::thread([this, &ready] {
      bool signalled = false;
      (void)app->run([&](const fw::AppHandle&, const fw::RunEvent& event) {
        if (event.kind == fw::RunEventKind::Ready && !signalled) {
          signalled = true;
          ready.set_value();
        }
      });
      if (!signalled) ready.set_value();
    });
    ready_future.wait();
  }

  void stop() {
    if (loop.joinable()) {
      app->handle().exit(0);
      loop.join();
    }
    runtime->shutdown();
  }

  fw::AppHandle handle() { return app->handle(); }

  // The window of that label, made (hidden) when the test needs a page there.
  std::shared_ptr<fw::headless::HeadlessWindow> window(const std::string& label) {
    if (auto existing = backend->window(label)) return existing;
    fw::WindowConfig config;
    config.label = label;
    config.visible = false;
    config.focus = false;
    auto made = handle().create_window(config);
    EXPECT_TRUE(made) << made.error().message;
    return backend->window(label);
  }

  // The answer message of a call from the window `label`.
  Json call(const std::string& label, const std::string& command, Json args = Json::object()) {
    auto answer = window(label)->call(command, std::move(args), std::chrono::seconds(10));
    EXPECT_TRUE(answer) << command << " gave no answer";
    return answer ? *answer : Json();
  }

  std::shared_ptr<fw::headless::HeadlessBackend> backend;
  fw::Builder builder;
  std::shared_ptr<sync::Runtime> runtime;
  RecordingBrowser browser;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(T0);
  std::shared_ptr<MemoryStore> settings = std::make_shared<MemoryStore>();
  std::shared_ptr<quv::fake::FakeWifiSource> wifi = std::make_shared<quv::fake::FakeWifiSource>();
  std::shared_ptr<FakeTracker> tracker;
  std::optional<fw::App> app;
  std::thread loop;
};

// The live connection's commands as the interface host sends them.
struct RecordingLive {
  std::shared_ptr<std::optional<sync::Receiver<LiveCommand>>> receiver =
      std::make_shared<std::optional<sync::Receiver<LiveCommand>>>();

  StartLiveConnection starter() {
    return [receiver = receiver](const fw::AppHandle&, std::shared_ptr<host::ServiceClient>,
                                 sync::Receiver<LiveCommand> commands, std::shared_ptr<MessageHookSlot>,
                                 uint64_t) { receiver->emplace(std::move(commands)); };
  }
  // The commands sent so far.
  std::vector<LiveCommand> taken() {
    std::vector<LiveCommand> out;
    if (!*receiver) return out;
    while (auto command = (*receiver)->try_recv()) out.push_back(*command);
    return out;
  }
};

// Listens, as a page does, to `event` in the window `label`.
inline void listen(fw::headless::HeadlessWindow& window, std::string_view event) {
  auto answer = window.call("plugin:event|listen", {{"event", event}});
  EXPECT_TRUE(answer && (*answer)["t"] == "ok") << (answer ? answer->dump() : "no answer");
}

// The payloads of `event` that reached the page so far.
inline std::vector<Json> heard(const fw::headless::HeadlessWindow& window, std::string_view event) {
  std::vector<Json> payloads;
  for (const Json& message : window.inbox()) {
    if (message.value("t", "") == "ev" && message.value("event", "") == event) payloads.push_back(message["payload"]);
  }
  return payloads;
}

// Waits until the page has heard `count` of `event`.
inline bool wait_heard(fw::headless::HeadlessWindow& window, std::string_view event, size_t count = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (heard(window, event).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The value of a successful answer, or the rejection value; the other kind fails the test.
inline Json ok_value(const Json& answer) {
  EXPECT_EQ(answer.value("t", ""), "ok") << answer.dump();
  return answer.value("v", Json());
}
inline Json error_value(const Json& answer) {
  EXPECT_EQ(answer.value("t", ""), "err") << answer.dump();
  return answer.value("v", Json());
}

}  // namespace quv::app::testing
