#include "app/shell/updates.hpp"

#include <boost/asio/use_future.hpp>

#include "app/shell/tray.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/net/http_client.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kUpdatesLog{kUpdatesLogTarget};

fw::UpdaterPlugin* updater_of(const fw::AppHandle& app) { return app.plugin<fw::UpdaterPlugin>("updater"); }

void store_pending(const fw::AppHandle& app, DownloadedUpdate downloaded) {
  auto pending = app.try_state<PendingUpdate>();
  if (!pending) return;
  auto guard = pending->slot.lock();
  *guard = std::move(downloaded);
}

boost::asio::awaitable<void> update_loop(fw::AppHandle app, UpdateCycleInputs inputs, sync::Runtime* runtime) {
  UpdateLoopState state;
  state.start_ms = inputs.clock->monotonic_ms();
  for (;;) {
    auto cycle = [&app, &state, &inputs] { run_update_cycle(app, state, inputs); };
    (void)co_await runtime->run_blocking(std::move(cycle));
    co_await sync::sleep_for(std::chrono::milliseconds(kUpdateCycleMs));
  }
}

}  // namespace

bool update_check_due(const UpdateLoopState& state, int64_t now_ms) {
  switch (state.check) {
    case UpdateLoopState::Check::DueNow:
      return true;
    case UpdateLoopState::Check::AfterGood:
      return now_ms - state.last_check_ms >= kCheckAfterGoodMs;
    case UpdateLoopState::Check::AfterFailure:
      return now_ms - state.last_check_ms >= kCheckAfterFailureMs;
  }
  return false;
}

bool update_install_due(const UpdateLoopState& state, std::optional<uint64_t> idle_ms) {
  if (!state.ready_ms) return false;
  if (*state.ready_ms - state.start_ms <= kInstallSoonAfterStartMs) return true;
  return idle_ms && *idle_ms >= static_cast<uint64_t>(kInstallWhenIdleMs);
}

void run_update_cycle(const fw::AppHandle& app, UpdateLoopState& state, const UpdateCycleInputs& inputs) {
  std::optional<uint64_t> idle;
  if (inputs.idle) {
    if (auto reading = inputs.idle->idle_ms()) idle = *reading;
  }
  // Every time of the loop is on the steady clock: a wall clock set back by a day would otherwise hold checks off
  // for that day.
  const int64_t now = inputs.clock->monotonic_ms();
  const bool busy = inputs.voice_busy && inputs.voice_busy->load();

  if (!state.ready_ms) {
    if (!update_check_due(state, now)) return;
    fw::Result<std::optional<DownloadedUpdate>> outcome = fw::fail("the updater is not registered");
    if (fw::UpdaterPlugin* updater = updater_of(app)) {
      auto offered = updater->check();
      if (!offered) {
        outcome = quv::unexpected(offered.error());
      } else if (!*offered) {
        outcome = std::optional<DownloadedUpdate>();
      } else if (auto bytes = updater->download(**offered); !bytes) {
        outcome = quv::unexpected(bytes.error());
      } else {
        outcome = std::optional<DownloadedUpdate>(DownloadedUpdate{std::move(**offered), std::move(*bytes)});
      }
    }
    state.last_check_ms = inputs.clock->monotonic_ms();
    state.check = outcome ? UpdateLoopState::Check::AfterGood : UpdateLoopState::Check::AfterFailure;
    if (!outcome) {
      kUpdatesLog.warn("update check failed: {}", outcome.error().message);
    } else if (!*outcome) {
      kUpdatesLog.info("update check: up to date");
    } else {
      const std::string version = (*outcome)->update.version;
      kUpdatesLog.info("update {} downloaded ({} bytes), waiting to install", version, (*outcome)->bytes.size());
      store_pending(app, std::move(**outcome));
      state.ready_ms = inputs.clock->monotonic_ms();
      offer_update(app, version);
    }
    // A cycle that downloads does not also install.
    return;
  }
  if (busy || !update_install_due(state, idle)) return;
  install_pending_update(app);
  state.ready_ms.reset();
  state.last_check_ms = inputs.clock->monotonic_ms();
  state.check = UpdateLoopState::Check::AfterGood;
}

void start_updates(const fw::AppHandle& app, sync::Runtime& runtime, UpdateCycleInputs inputs) {
  app.manage_shared(std::make_shared<PendingUpdate>());
  fw::UpdaterPlugin* updater = updater_of(app);
  if (!updater) return;
  if (auto reason = updater->disabled_reason()) {
    kUpdatesLog.warn("updates are off: {}", *reason);
    return;
  }
  if (!inputs.clock) inputs.clock = system_clock();
  runtime.spawn(update_loop(app, std::move(inputs), &runtime));
}

void install_pending_update(const fw::AppHandle& app) {
  auto pending = app.try_state<PendingUpdate>();
  if (!pending) return;
  std::optional<DownloadedUpdate> held;
  {
    auto guard = pending->slot.lock();
    held = std::exchange(*guard, std::nullopt);
  }
  if (!held) return;
  kUpdatesLog.info("installing update {}", held->update.version);
  fw::UpdaterPlugin* updater = updater_of(app);
  auto kept = updater ? updater->install(held->update, held->bytes) : fw::fail("the updater is not registered");
  if (!kept) {
    kUpdatesLog.warn("update install failed: {}", kept.error().message);
    store_pending(app, std::move(*held));
    return;
  }
  // The package is not run here: the user installs it with the system's package manager.
  kUpdatesLog.info("update {} verified and kept at {}; install it with the system's package manager", held->update.version,
            kept->string());
}

fw::UpdateFetcher http_update_fetcher(std::shared_ptr<host::HttpClient> http) {
  return [http](const std::string& url, uint64_t max_bytes) -> fw::Result<fw::FetchedAnswer> {
    host::HttpRequest request;
    request.url = url;
    request.timeout_ms = 300'000;
    request.max_body_bytes = max_bytes;
    auto result = http->async_send(std::move(request), boost::asio::use_future).get();
    if (auto* failure = std::get_if<host::HttpFailure>(&result)) {
      switch (*failure) {
        case host::HttpFailure::Timeout:
          return fw::fail("the update server did not answer in time");
        case host::HttpFailure::TooLarge:
          return fw::fail("the update server's answer is too large");
        default:
          return fw::fail("the update server cannot be reached");
      }
    }
    auto& response = std::get<host::HttpResponse>(result);
    return fw::FetchedAnswer{response.status, std::move(response.body)};
  };
}

}  // namespace quv::app
