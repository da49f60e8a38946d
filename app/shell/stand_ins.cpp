#include "app/shell/stand_ins.hpp"

#include "app/commands/ui_host.hpp"
#include "app/shell/main_window.hpp"
#include "framework/ipc.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/version.hpp"
#include "quv-host/session/vault.hpp"

namespace quv::app::stand_in {

namespace {

class UiHostPlugin : public fw::Plugin {
 public:
  explicit UiHostPlugin(std::shared_ptr<sync::Runtime> runtime) : runtime_(std::move(runtime)) {}
  std::string name() const override { return std::string(kUiHostPluginName); }
  fw::Result<> initialize(const fw::AppHandle& app, const fw::Json&) override {
    app.manage_shared(runtime_);
    auto client = host::ServiceClient::create(std::make_shared<host::MemoryVault>(), *runtime_);
    if (!client) return fw::fail(client.error().message);
    auto ui_host = std::make_shared<UiHost>();
    ui_host->version = app.config().version;
    ui_host->client = *client;
    auto [commands, ignored] = sync::make_channel<LiveCommand>();
    ui_host->live.commands = std::move(commands);
    app.manage_shared(std::move(ui_host));
    return {};
  }

 private:
  std::shared_ptr<sync::Runtime> runtime_;
};

}  // namespace

std::unique_ptr<fw::Plugin> ui_host_plugin(std::shared_ptr<sync::Runtime> runtime) {
  return std::make_unique<UiHostPlugin>(std::move(runtime));
}

void on_second_instance(const fw::AppHandle& app, std::vector<std::string>, std::string) {
  // The single-instance plugin has passed the start's links on already.
  show_main_window(app);
}

void on_deep_link_urls(const fw::AppHandle&, const fw::Json&) {}

void tray_icon_clicked(const fw::AppHandle&, const fw::TrayIconEvent&) {}

Expected<std::shared_ptr<MeetingState>, std::string> open_meeting_capture(sqlite::Database connection,
                                                                          const settings::MeetingWatch&) {
  auto version = connection.user_version();
  if (!version) return unexpected("meeting store database: " + version.error().text());
  if (*version > 1) return unexpected("meeting store schema " + std::to_string(*version) + " is newer than this build's 1");
  // Only after the version: switching to write-ahead logging rewrites the file's header.
  if (auto mode = connection.set_journal_mode("WAL"); !mode) return unexpected("meeting store database: " + mode.error().text());
  return std::make_shared<MeetingState>();
}

Expected<void, std::string> start_caption_thread(const fw::AppHandle&, MeetingState&) { return {}; }

void start_meeting_upload(const fw::AppHandle&, std::shared_ptr<host::ApiClient>, std::shared_ptr<MeetingState>) {}

void meeting_window_create(const fw::AppHandle&) {}

void register_toast_activator(NotificationSink) {}

std::shared_ptr<NudgesState> make_nudges_state(const fw::AppHandle&, std::shared_ptr<host::ApiClient>) {
  return std::make_shared<NudgesState>();
}

std::shared_ptr<CountdownState> spawn_countdown_ticker(const fw::AppHandle&, std::shared_ptr<NudgesState>) {
  return std::make_shared<CountdownState>();
}

void start_test_notification(std::shared_ptr<NudgesState>) {}

void live_message_hook(const std::shared_ptr<NudgesState>&, UploadWake& wake, std::string_view) {
  wake.notify_one();
}

}  // namespace quv::app::stand_in
