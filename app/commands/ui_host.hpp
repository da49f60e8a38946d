// The interface host: the program's own framework plugin "quv-ui-host". While the application is built it makes
// the service client with its credential-store session, starts the live connection and the session watcher, and
// puts `UiHost` under management; it keeps every webview on the application's own pages and hides the tray popup
// and the quick-log window when they lose the focus.
//
// For the application's start-up:
//   builder.plugin(make_ui_host_plugin({.runtime = runtime,                              // last of the plugins
//                                       .start_live = live_connection_starter(runtime)}))  // live_connection.hpp
//          .invoke_handler(route_command);                                                 // app/commands/route.hpp
// The plugin also puts the runtime it is given under management (if nothing did so before), where the commands
// that run as tasks find it. After the build, the application's set-up reads `UiHost` once: `client` for the token
// provider, `live.set_message_hook` to install the live-message hook.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/external_links.hpp"
#include "app/commands/live_link.hpp"
#include "framework/plugin.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/session/vault.hpp"

namespace quv::sync {
class Runtime;
}

namespace quv::app {

inline constexpr std::string_view kUiHostPluginName = "quv-ui-host";
inline constexpr std::string_view kCommandsUiLogTarget = "quv_desktop_lib::commands_ui";

struct UiHost {
  std::string version;                          // the package's version text
  std::shared_ptr<host::ServiceClient> client;  // with the session store and the pending Google sign-in
  LiveClient live;
  // When the tray popup last hid itself on losing the focus (Unix ms); taken by the next tray click.
  std::mutex tray_hidden_mutex;
  std::optional<int64_t> tray_hidden_at_ms;
  std::atomic<bool> signed_in{false};           // kept by the session watcher
  // Where the pages' external links may lead.
  ExternalHosts partners;
  // The random source of the PKCE verifier.
  std::shared_ptr<RandomSource> random = system_random();

  // The wall clock of the tray popup's hide time: now_ms of the service client's clock.
  int64_t now_ms() const { return client->now_ms(); }
};

// Starts the live connection's supervisor with the receiving side of the command channel; the supervisor sends
// "live://state" and "live://message" through `app` and passes each message to the hook in `hook`.
using StartLiveConnection = std::function<void(const fw::AppHandle& app, std::shared_ptr<host::ServiceClient> client,
                                               sync::Receiver<LiveCommand> commands,
                                               std::shared_ptr<MessageHookSlot> hook, uint64_t seed)>;

struct UiHostOptions {
  std::shared_ptr<sync::Runtime> runtime;  // required
  std::string base_url;                    // empty: the build's service URL
  std::shared_ptr<Clock> clock = system_clock();
  // Opens the credential-store entry for the service host, or the memory-only vault with its warning.
  std::function<std::shared_ptr<host::SessionVault>(std::string_view service_host)> open_vault =
      host::open_session_vault;
  std::shared_ptr<RandomSource> random = system_random();
  ExternalHosts partners = default_partner_hosts();
  StartLiveConnection start_live;  // empty: no live connection (its commands are dropped)
};

std::unique_ptr<fw::Plugin> make_ui_host_plugin(UiHostOptions options);

// The navigation rule: the framework's page scheme on localhost, or about:blank.
bool is_app_page_url(const url::Url& url);
// Refuses, with a warning, a navigation that would leave the application's pages.
bool navigation_guard(std::string_view url);

// The focus handler of the small windows and the main window (the plugin's run-event hook).
void ui_window_event(const fw::AppHandle& app, const fw::Window& window, const fw::WindowEvent& event);

}  // namespace quv::app
