#include "app/commands/session_watch.hpp"

#include "app/commands/ui_host.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

void apply_session_status(const fw::AppHandle& app, const host::SessionStatus& status, const LiveClient& live) {
  if (auto host = app.try_state<UiHost>()) (void)host->signed_in.exchange(status.signed_in);
  live.send(status.signed_in ? LiveCommand::Start : LiveCommand::StopIfRunning);
  if (!status.signed_in) {
    for (const char* label : {"quick-log", "tray", "capture"}) {
      if (auto window = app.get_window(label)) (void)window->destroy();
    }
  }
  auto payload = json::parse(host::write_session_status_json(status));
  if (payload) app.emit(kSessionChangedEvent, std::move(*payload));
}

boost::asio::awaitable<void> session_watch_task(fw::AppHandle app, std::shared_ptr<host::ServiceClient> client,
                                                LiveClient live) {
  host::StatusReceiver changes = client->session().subscribe_status();
  host::SessionStatus status = co_await client->session().current_session_status();
  // A change published during the load is already part of this status.
  (void)changes.borrow_and_update();
  apply_session_status(app, status, live);
  for (;;) {
    if (!co_await changes.changed()) co_return;
    // Several changes while this one was applied: only the newest counts.
    status = changes.borrow_and_update();
    apply_session_status(app, status, live);
  }
}

}  // namespace quv::app
