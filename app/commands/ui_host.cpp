#include "app/commands/ui_host.hpp"

#include "app/commands/session_watch.hpp"
#include "app/commands/tray_popup.hpp"
#include "app/commands/windows.hpp"
#include "framework/backend.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kUiHostLog{kCommandsUiLogTarget};

fw::Result<> ui_host_setup(const fw::AppHandle& app, const UiHostOptions& options) {
  if (!options.runtime) return fw::fail("the interface host needs the async runtime");
  sync::Runtime& runtime = *options.runtime;
  (void)app.manage_shared(options.runtime);  // where the task commands find it, unless the program put it there

  const std::string version = app.context().package.version;
  // A bad base URL is a defect of the build and stops the program here.
  auto core = options.base_url.empty() ? host::ServiceCore::create(version, host::built_in_base_url(), options.clock)
                                       : host::ServiceCore::create(version, options.base_url, options.clock);
  if (!core) return fw::fail(host::display_form(core.error()));

  std::shared_ptr<host::SessionVault> vault = options.open_vault((*core)->base_url().hostname());
  auto session = std::make_shared<host::SessionStore>(std::move(vault), *core, runtime);
  auto client = std::make_shared<host::ServiceClient>(std::move(*core), std::move(session));

  auto [sender, receiver] = sync::make_channel<LiveCommand>();
  auto ui = std::make_shared<UiHost>();
  ui->version = version;
  ui->client = client;
  ui->live = LiveClient{sender, std::make_shared<MessageHookSlot>()};
  ui->partners = options.partners;
  ui->random = options.random;
  if (options.start_live) {
    uint64_t seed = options.random->next_u64();
    options.start_live(app, client, std::move(receiver), ui->live.hook_slot, seed);
  }
  (void)app.manage_shared(ui);
  runtime.spawn(session_watch_task(app, client, LiveClient{sender, ui->live.hook_slot}));
  return {};
}

class UiHostPlugin final : public fw::Plugin {
 public:
  explicit UiHostPlugin(UiHostOptions options) : options_(std::move(options)) {}
  std::string name() const override { return std::string(kUiHostPluginName); }
  fw::Result<> initialize(const fw::AppHandle& app, const fw::Json&) override { return ui_host_setup(app, options_); }
  bool on_navigation(const fw::Window&, std::string_view url) override { return navigation_guard(url); }
  void on_window_event(const fw::Window& window, fw::WindowEvent& event) override {
    ui_window_event(window.app(), window, event);
  }

 private:
  UiHostOptions options_;
};

}  // namespace

std::unique_ptr<fw::Plugin> make_ui_host_plugin(UiHostOptions options) {
  return std::make_unique<UiHostPlugin>(std::move(options));
}

bool is_app_page_url(const url::Url& url) {
  // The framework serves the pages under its own scheme only; it has no http or https origin of its pages that
  // could be allowed here (any such host would be whatever a local server answers).
  if (url.scheme() == fw::kAssetScheme && url.hostname() == "localhost") return true;
  return url.scheme() == "about" && !url.has_host() && url.pathname() == "blank";
}

bool navigation_guard(std::string_view text) {
  auto parsed = url::parse(text);
  if (parsed && is_app_page_url(*parsed)) return true;
  kUiHostLog.warn("a webview tried to leave the app's pages; blocked");
  return false;
}

void ui_window_event(const fw::AppHandle& app, const fw::Window& window, const fw::WindowEvent& event) {
  if (event.kind != fw::WindowEventKind::Focused) return;
  const std::optional<WindowKind> kind = window_kind_from_label(window.label());
  if (!kind) return;
  auto host = app.try_state<UiHost>();
  if (!host) return;
  if (*kind == WindowKind::Main && event.focused) {
    host->live.send(LiveCommand::Wake);
    return;
  }
  if (event.focused || (*kind != WindowKind::Tray && *kind != WindowKind::QuickLog)) return;
  auto visible = window.is_visible();
  if (!visible || !*visible) return;
  // The hide time first: the tray click that took the focus must find it.
  if (*kind == WindowKind::Tray) record_small_window_hidden(*host);
  (void)window.hide();
}

}  // namespace quv::app
