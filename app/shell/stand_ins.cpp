#include "app/shell/stand_ins.hpp"

#include "app/shell/main_window.hpp"
#include "framework/ipc.hpp"
#include "framework/plugins/desktop.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/version.hpp"
#include "quv-host/session/vault.hpp"

namespace quv::app::stand_in {

namespace {

class UiHostPlugin : public fw::Plugin {
 public:
  std::string name() const override { return "quv-ui-host"; }
  fw::Result<> initialize(const fw::AppHandle& app, const fw::Json&) override {
    auto runtime = app.try_state<sync::Runtime>();
    if (!runtime) return fw::fail("the async runtime is not managed");
    auto client = host::ServiceClient::create(std::make_shared<host::MemoryVault>(), *runtime);
    if (!client) return fw::fail(client.error().message);
    auto ui_host = std::make_shared<UiHost>();
    ui_host->version = app.config().version;
    ui_host->client = *client;
    app.manage_shared(std::move(ui_host));
    return {};
  }
};

}  // namespace

std::unique_ptr<fw::Plugin> ui_host_plugin() { return std::make_unique<UiHostPlugin>(); }

void on_second_instance(const fw::AppHandle& app, std::vector<std::string> args, std::string) {
  if (auto* links = app.plugin<fw::DeepLinkPlugin>("deep-link")) (void)links->handle_args(args);
  show_main_window(app);
}

void on_deep_link_urls(const fw::AppHandle&, const std::vector<std::string>&) {}

fw::Result<> show_main_window_at(const fw::AppHandle& app, std::optional<std::string> path) {
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return {};
  if (auto done = window->unminimize(); !done) return done;
  if (auto done = window->show(); !done) return done;
  if (auto done = window->set_focus(); !done) return done;
  if (path) window->emit("navigate", fw::Json{{"path", *path}});
  return {};
}

void tray_icon_clicked(const fw::AppHandle&, const fw::TrayIconEvent&) {}

void meeting_settings_open(const fw::AppHandle&) {}

bool route_command(fw::Invoke&) { return false; }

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

void live_message_hook(const std::shared_ptr<NudgesState>&, UploadWake& wake, const std::string&) {
  wake.notify_one();
}

void start_owner_claim(const fw::AppHandle&, TrackerHandle, Outbox, std::shared_ptr<UploadWake>,
                       std::shared_ptr<MeetingState>, host::StatusReceiver) {}

std::shared_ptr<UploadStatusSlot> start_upload(const fw::AppHandle&, std::shared_ptr<host::ApiClient>, Outbox,
                                               TrackerHandle, std::shared_ptr<UploadWake>) {
  return std::make_shared<UploadStatusSlot>();
}

}  // namespace quv::app::stand_in
