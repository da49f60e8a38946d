// The operating system's lock, unlock, suspend and resume reports, kept in one state that the tracker's session
// source reads. The watcher thread writes it; the tracker thread reads it and sets the change callback once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "quv-core/os/sources.hpp"

namespace quv {

// The reports the watcher acts on. Both kinds of resume complete the interval begun by the last suspend.
enum class OsSessionMessage : uint8_t { Lock, Unlock, Suspend, ResumeSuspend, ResumeAutomatic };

class SessionWatchState {
 public:
  explicit SessionWatchState(bool initially_locked) : locked_(initially_locked) {}

  // The first callback stays; false when one was already set.
  bool set_on_change(std::function<void()> on_change);

  // Applies one report at `now_ms` and calls the change callback as the report requires.
  void handle(OsSessionMessage message, int64_t now_ms);

  bool locked() const { return locked_.load(); }
  bool asleep() const { return asleep_.load(); }
  // Asleep wins over locked.
  SessionState session_state() const;
  // The last completed interval not yet taken; leaves none behind.
  std::optional<SleepInterval> take_sleep_interval();

 private:
  void changed();

  std::atomic<bool> locked_;
  std::atomic<bool> asleep_{false};
  // Never held together: a resume releases `suspended_at_` before it takes `sleep_interval_`.
  std::mutex suspended_at_mutex_;
  std::optional<int64_t> suspended_at_;
  std::mutex sleep_interval_mutex_;
  std::optional<SleepInterval> sleep_interval_;
  std::mutex on_change_mutex_;
  std::shared_ptr<const std::function<void()>> on_change_;
};

// Milliseconds between two readings of a 32-bit millisecond tick counter, right across its wrap at 2^32.
inline uint64_t idle_ms_from_ticks(uint32_t now_tick, uint32_t last_input_tick) {
  return static_cast<uint64_t>(static_cast<uint32_t>(now_tick - last_input_tick));
}

}  // namespace quv
