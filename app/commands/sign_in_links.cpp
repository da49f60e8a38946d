// The return of a Google sign-in: a link quv://auth/verify?token=... reaches the running program (directly, or
// handed over by a later start), is paired with the Google sign-in waiting for it, and verified.
#include "app/commands/sign_in.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/net/sign_in.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kSignInLinksLog{kCommandsUiLogTarget};

struct LinkCheck {
  enum class Kind { NotSignIn, NothingWaiting, Paired } kind = Kind::NotSignIn;
  std::string token;
  std::string verifier;
};

LinkCheck check_link(host::ServiceClient& client, const std::string& link) {
  // Parsing, the freshness test and the take under one lock: of several links at once, one takes the sign-in.
  return client.with_pending_google([&](std::optional<host::PendingGoogleSignIn>& pending) {
    const int64_t now = client.now_ms();
    std::optional<std::string> token = sign_in_link_token(link);
    if (!token) return LinkCheck{};
    // A stale sign-in stays where it is until it is replaced or a verification takes it.
    if (!pending || !host::is_pending_google_fresh(pending->started_ms, now)) {
      return LinkCheck{LinkCheck::Kind::NothingWaiting, {}, {}};
    }
    LinkCheck paired{LinkCheck::Kind::Paired, std::move(*token), std::move(pending->verifier)};
    pending.reset();
    return paired;
  });
}

boost::asio::awaitable<void> sign_in_link_task(fw::AppHandle app, std::string link) {
  auto ui = app.try_state<UiHost>();
  if (!ui) co_return;
  std::shared_ptr<host::ServiceClient> client = ui->client;
  LinkCheck check = check_link(*client, link);
  if (check.kind == LinkCheck::Kind::NotSignIn) {
    kSignInLinksLog.info("an quv:// link that isn't a sign-in was ignored");
    co_return;
  }
  if (check.kind == LinkCheck::Kind::NothingWaiting) {
    kSignInLinksLog.info("a sign-in link came with no Google sign-in waiting; ignored");
    co_return;
  }
  host::VerifyRequest proof = host::VerifyGoogle{std::move(check.token), std::move(check.verifier)};
  host::VerifyOutcome outcome = co_await host::verify_sign_in(client, std::move(proof));
  if (outcome.kind == host::VerifyOutcome::Kind::Verified) {
    // The session watcher tells the pages; the main window comes forward at the start page.
    (void)show_main_window_at(app, "/");
    co_return;
  }
  const host::IpcError error = outcome.kind == host::VerifyOutcome::Kind::Refused
                                   ? host::read_error_body(outcome.answer)
                                   : std::move(outcome.error);
  kSignInLinksLog.warn("a Google sign-in link was refused ({})", host::debug_name(error.kind));
  (void)show_main_window_at(app, std::nullopt);
  std::string payload;
  host::write_ipc_error_json(payload, error);
  // Held for a main window made just now, whose page does not listen yet.
  if (auto value = json::parse(payload)) app.emit_to_when_heard("main", kSignInRefusedEvent, std::move(*value));
}

}  // namespace

std::optional<std::string> sign_in_link_token(std::string_view link) {
  auto parsed = url::parse(link);
  if (!parsed || parsed->scheme() != "quv" || !parsed->has_host() || parsed->hostname() != "auth" ||
      parsed->pathname() != "/verify" || !parsed->query()) {
    return std::nullopt;
  }
  const url::FormPairs pairs = url::parse_form(*parsed->query());
  if (pairs.size() != 1 || pairs[0].first != "token" || !is_sign_in_token(pairs[0].second)) return std::nullopt;
  return pairs[0].second;
}

void on_second_instance(const fw::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
  // A start by a notification click leaves the windows as they are; the notification decides.
  for (const std::string& arg : args) {
    if (arg == "-ToastActivated") return;
  }
  if (auto shown = show_main_window_at(app, std::nullopt); !shown) {
    kSignInLinksLog.warn("showing the main window failed: {}", shown.error().message);
  }
}

void on_deep_link_urls(const fw::AppHandle& app, const fw::Json& payload) {
  if (!payload.is_array()) return;
  std::vector<std::string> links;
  for (const fw::Json& entry : payload) {
    if (!entry.is_string()) return;
    auto parsed = url::parse(entry.get<std::string>());
    if (!parsed) return;
    links.push_back(parsed->href());
  }
  auto runtime = app.try_state<sync::Runtime>();
  if (!runtime) return;
  for (std::string& link : links) runtime->spawn(sign_in_link_task(app, std::move(link)));
}

}  // namespace quv::app
