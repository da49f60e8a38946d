// The self-update loop: it checks the feed at start and then every four hours (every fifteen minutes after a failed
// check), downloads and verifies a newer version at once, offers it in the tray, and installs it by itself when it
// was found within five minutes of the start or once the user has left the computer alone for ten minutes, never
// while a voice note records.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/session.hpp"
#include "framework/plugins/updater.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::sync {
class Runtime;
}

namespace quv::host {
class HttpClient;
}

namespace quv::app {

inline constexpr std::string_view kUpdatesLogTarget = "quv_desktop_lib::updates";
inline constexpr int64_t kUpdateCycleMs = 60'000;
inline constexpr int64_t kCheckAfterGoodMs = 14'400'000;
inline constexpr int64_t kCheckAfterFailureMs = 900'000;
inline constexpr int64_t kInstallSoonAfterStartMs = 300'000;
inline constexpr int64_t kInstallWhenIdleMs = 600'000;

struct DownloadedUpdate {
  fw::Update update;
  std::vector<uint8_t> bytes;
};

// Managed: the update downloaded and verified, waiting to be installed.
struct PendingUpdate {
  sync::Mutex<std::optional<DownloadedUpdate>> slot;
};

// The loop's own state between cycles; its times are steady-clock milliseconds (Clock::monotonic_ms).
struct UpdateLoopState {
  enum class Check { DueNow, AfterGood, AfterFailure };
  int64_t start_ms = 0;
  Check check = Check::DueNow;
  int64_t last_check_ms = 0;
  std::optional<int64_t> ready_ms;
};

bool update_check_due(const UpdateLoopState& state, int64_t now_ms);
bool update_install_due(const UpdateLoopState& state, std::optional<uint64_t> idle_ms);

// What one cycle reads: the steady clock, the user's idle time and the voice busy flag.
struct UpdateCycleInputs {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<IdleReader> idle;
  std::shared_ptr<std::atomic<bool>> voice_busy;
};

// One cycle of the loop (blocking: checks, downloads and installs happen here).
void run_update_cycle(const fw::AppHandle& app, UpdateLoopState& state, const UpdateCycleInputs& inputs);

// Manages an empty `PendingUpdate` and starts the loop on the runtime; with no usable key or feed it logs why, once,
// and starts nothing.
void start_updates(const fw::AppHandle& app, sync::Runtime& runtime, UpdateCycleInputs inputs);

// Installs the held update: on this platform the verified package is kept and its place logged. A failure puts the
// update back.
void install_pending_update(const fw::AppHandle& app);

// The updater's GET over the program's HTTP client.
fw::UpdateFetcher http_update_fetcher(std::shared_ptr<host::HttpClient> http);

}  // namespace quv::app
