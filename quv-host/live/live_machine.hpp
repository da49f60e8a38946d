// The decision core of the live connection: a reducer without input or output of its own. The supervisor hands it
// one command or task event at a time and carries out the effects each step returns, in order. Every task is
// started for one generation and reports back with it; instead of cancelling tasks the machine ignores whatever
// arrives for a generation that is no longer current. Given its seed it is fully deterministic.
#pragma once

#include "quv-core/json/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quv::host::live {

// The state published to the interface as "live://state".
enum class LiveState { Idle, Connecting, Live, Waiting };

// "idle", "connecting", "live", "waiting"
std::string_view state_text(LiveState state);

// What the application sends through the LiveClient.
enum class LiveCommand : uint8_t { Start = 0, StopIfRunning = 2, Wake = 3 };

// An access token and the session generation it was read under.
struct LiveToken {
  std::string text;
  uint64_t session_generation = 0;
  bool operator==(const LiveToken&) const = default;
};

enum class TokenFailure : uint8_t { SignedOut = 0, Transient = 1 };
enum class RefreshOutcome : uint8_t { Refreshed = 0, SignedOut = 1, Retry = 2 };
enum class ProbeOutcome : uint8_t { SessionValid = 0, SignedOut = 1, Failed = 2 };

// What the live tasks send; each carries the generation of the effect that started the task.
struct TokenResult {
  uint64_t generation = 0;
  std::variant<LiveToken, TokenFailure> result;
};
struct Opened {
  uint64_t generation = 0;
};
struct Text {
  uint64_t generation = 0;
  json::Value message;  // an accepted live message, a JSON object
};
struct Closed {
  uint64_t generation = 0;
  uint16_t code = 0;
};
struct RefreshResult {
  uint64_t generation = 0;
  RefreshOutcome outcome = RefreshOutcome::Retry;
};
struct ProbeResult {
  uint64_t generation = 0;
  ProbeOutcome outcome = ProbeOutcome::Failed;
};
struct TimerFired {
  uint64_t generation = 0;
};
using LiveEvent = std::variant<TokenResult, Opened, Text, Closed, RefreshResult, ProbeResult, TimerFired>;

// The effects, in the order the supervisor must carry them out.
struct FetchToken {
  uint64_t generation = 0;
  bool operator==(const FetchToken&) const = default;
};
struct OpenSocket {
  uint64_t generation = 0;
  bool operator==(const OpenSocket&) const = default;
};
struct CloseSocket {
  bool operator==(const CloseSocket&) const = default;
};
struct StartTimer {
  uint64_t generation = 0;
  uint64_t delay_ms = 0;
  bool operator==(const StartTimer&) const = default;
};
struct CancelTimer {
  bool operator==(const CancelTimer&) const = default;
};
struct RefreshToken {
  uint64_t generation = 0;
  bool operator==(const RefreshToken&) const = default;
};
struct Probe {
  uint64_t generation = 0;
  bool operator==(const Probe&) const = default;
};
struct Deliver {
  bool operator==(const Deliver&) const = default;
};
struct Resync {
  bool operator==(const Resync&) const = default;
};
struct SetState {
  LiveState state = LiveState::Idle;
  bool operator==(const SetState&) const = default;
};
using LiveEffect = std::variant<FetchToken, OpenSocket, CloseSocket, StartTimer, CancelTimer, RefreshToken, Probe,
                                Deliver, Resync, SetState>;
using LiveEffects = std::vector<LiveEffect>;

class LiveMachine {
 public:
  // A seed of 0 is replaced by 1 (the generator would otherwise stay at 0).
  explicit LiveMachine(uint64_t seed);

  LiveEffects step(LiveCommand command);
  LiveEffects step(LiveEvent event);

  LiveState state() const { return state_; }
  uint64_t generation() const { return generation_; }
  uint32_t attempt() const { return attempt_; }
  bool running() const { return running_; }
  bool refresh_tried() const { return refresh_tried_; }
  bool opened() const { return opened_; }

  // The message of the last Text, for Deliver; taking leaves none behind.
  std::optional<json::Value> take_pending();
  // The last token received, for OpenSocket; taking leaves none behind.
  std::optional<LiveToken> take_token();

 private:
  bool is_current(uint64_t generation) const { return running_ && generation == generation_; }
  void set_state(LiveState state, LiveEffects& effects);
  void connect(LiveEffects& effects);
  void schedule_reconnect(LiveEffects& effects);
  void stop(LiveEffects& effects);
  uint64_t next_random();

  void on(const TokenResult& event, LiveEffects& effects);
  void on(const Opened& event, LiveEffects& effects);
  void on(Text& event, LiveEffects& effects);
  void on(const Closed& event, LiveEffects& effects);
  void on(const RefreshResult& event, LiveEffects& effects);
  void on(const ProbeResult& event, LiveEffects& effects);
  void on(const TimerFired& event, LiveEffects& effects);

  uint64_t generation_ = 0;
  uint64_t rng_;
  uint32_t attempt_ = 0;
  LiveState state_ = LiveState::Idle;
  bool running_ = false;
  bool refresh_tried_ = false;
  bool opened_ = false;
  std::optional<json::Value> pending_;
  std::optional<LiveToken> token_;
};

// The back-off before reconnection number `attempt` (0 for the first), given a uniform draw in [0, 1): equal
// jitter over a base that doubles from 1 s up to 30 s.
uint64_t backoff_delay_ms(uint32_t attempt, double uniform);

}  // namespace quv::host::live
