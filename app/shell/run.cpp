#include "app/shell/run.hpp"

#include "app/config/context.hpp"
#include "app/shell/capture.hpp"
#include "app/commands/live_connection.hpp"
#include "app/commands/route.hpp"
#include "app/commands/sign_in.hpp"
#include "app/commands/ui_host.hpp"
#include "app/meetings/meeting_window_start.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/setup.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/shell/updates.hpp"
#include "framework/plugins/desktop.hpp"
#include "framework/plugins/global_shortcut.hpp"
#include "framework/plugins/single_instance.hpp"
#include "framework/plugins/system.hpp"
#include "framework/plugins/store.hpp"
#include "framework/plugins/updater.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/version.hpp"
#include "quv-host/net/http_client.hpp"

namespace quv::app {

namespace {

fw::UpdateFetcher update_fetcher() {
  auto http = host::HttpClient::create({.user_agent = "QUV-desktop/" + std::string(kVersion),
                                        .connect_timeout_ms = 15'000,
                                        .https_only = false});
  if (!http) {
    return [](const std::string&, uint64_t) -> fw::Result<fw::FetchedAnswer> {
      return fw::fail("the HTTP client can't start");
    };
  }
  return http_update_fetcher(std::make_shared<host::HttpClient>(std::move(*http)));
}

// The interface host over the shared runtime, with the live connection's supervisor on the same runtime.
UiHostOptions ui_host_options(std::shared_ptr<sync::Runtime> runtime) {
  UiHostOptions options;
  options.start_live = live_connection_starter(runtime);
  options.runtime = std::move(runtime);
  return options;
}

}  // namespace

fw::Builder make_builder(std::shared_ptr<fw::Backend> backend, std::vector<std::string> args,
                         std::shared_ptr<sync::Runtime> runtime) {
  fw::Builder builder(std::move(backend));
  builder.args(std::move(args));
  builder.plugin(std::make_unique<fw::SingleInstancePlugin>(on_second_instance))
      .plugin(std::make_unique<fw::DeepLinkPlugin>())
      .plugin(std::make_unique<fw::LogPlugin>(log::Level::Info))
      .plugin(std::make_unique<fw::StorePlugin>())
      .plugin(fw::os_plugin())
      .plugin(fw::process_plugin())
      .plugin(std::make_unique<fw::AutostartPlugin>(std::vector<std::string>{"--autostart"}))
      .plugin(std::make_unique<fw::GlobalShortcutPlugin>())
      .plugin(std::make_unique<fw::PositionerPlugin>())
      .plugin(std::make_unique<fw::UpdaterPlugin>(update_fetcher()))
      .plugin(std::make_unique<fw::OpenerPlugin>())
      .plugin(make_ui_host_plugin(ui_host_options(runtime)));
  // The plugins' set-up (the interface host's) already runs tasks on the shared runtime.
  builder.manage_shared(runtime)
      .manage_shared(std::make_shared<QuickLogShortcut>())
      .manage_shared(std::make_shared<CaptureShortcut>())
      .manage_shared(std::make_shared<CaptureState>());
  // The meeting window's page waits for the main window's first screen, which the main page's commands show.
  auto meeting_window_start = std::make_shared<MeetingWindowStart>(monotonic_ms());
  builder.manage_shared(meeting_window_start);
  builder
      .invoke_handler([meeting_window_start](fw::Invoke& call) {
        meeting_window_start->note_command(call.window.label(), call.command, monotonic_ms());
        return route_command(call);
      })
      .setup(setup_app)
      .on_window_event(handle_window_event);
  return builder;
}

std::optional<fw::Context> build_context_on_large_stack() {
  std::optional<fw::Context> context;
  auto thread = sync::spawn_named(
      "quv-context", [&context] { context = config::make_context(config::embedded_assets()); },
      sync::ThreadOptions{kContextThreadStack});
  if (!thread) return std::nullopt;
  thread->join();
  return context;
}

}  // namespace quv::app
