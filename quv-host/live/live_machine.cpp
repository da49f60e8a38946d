#include "quv-host/live/live_machine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace quv::host::live {
namespace {

constexpr uint16_t kCloseServiceRestart = 1012;
constexpr uint16_t kCloseTokenExpired = 4001;

bool is_hello(const json::Value& message) {
  const json::Value* type = json::find_member(message, "type");
  return type != nullptr && type->is_string() && type->get_ref<const std::string&>() == "hello";
}

}  // namespace

std::string_view state_text(LiveState state) {
  switch (state) {
    case LiveState::Idle: return "idle";
    case LiveState::Connecting: return "connecting";
    case LiveState::Live: return "live";
    case LiveState::Waiting: return "waiting";
  }
  return "idle";
}

uint64_t backoff_delay_ms(uint32_t attempt, double uniform) {
  const uint32_t doublings = std::min<uint32_t>(attempt, 30);
  const uint64_t base = std::min<uint64_t>(uint64_t{1000} << doublings, 30'000);
  const double half = static_cast<double>(base) / 2.0;
  return static_cast<uint64_t>(std::floor(std::min(uniform, 0.999999999) * half + half));
}

LiveMachine::LiveMachine(uint64_t seed) : rng_(seed == 0 ? 1 : seed) {}

std::optional<json::Value> LiveMachine::take_pending() { return std::exchange(pending_, std::nullopt); }

std::optional<LiveToken> LiveMachine::take_token() { return std::exchange(token_, std::nullopt); }

void LiveMachine::set_state(LiveState state, LiveEffects& effects) {
  if (state_ == state) return;
  state_ = state;
  effects.push_back(SetState{state});
}

void LiveMachine::connect(LiveEffects& effects) {
  if (!running_) return;
  effects.push_back(CancelTimer{});
  effects.push_back(CloseSocket{});
  ++generation_;
  opened_ = false;
  set_state(LiveState::Connecting, effects);
  effects.push_back(FetchToken{generation_});
}

// xorshift64*
uint64_t LiveMachine::next_random() {
  uint64_t x = rng_;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  rng_ = x;
  return x * 0x2545F4914F6CDD1DULL;
}

void LiveMachine::schedule_reconnect(LiveEffects& effects) {
  effects.push_back(CancelTimer{});
  set_state(LiveState::Waiting, effects);
  const double uniform = static_cast<double>(next_random() >> 11) * 0x1.0p-53;
  const uint64_t delay_ms = backoff_delay_ms(attempt_, uniform);
  if (attempt_ != std::numeric_limits<uint32_t>::max()) ++attempt_;
  effects.push_back(StartTimer{generation_, delay_ms});
}

void LiveMachine::stop(LiveEffects& effects) {
  running_ = false;
  effects.push_back(CancelTimer{});
  effects.push_back(CloseSocket{});
  ++generation_;
  set_state(LiveState::Idle, effects);
}

LiveEffects LiveMachine::step(LiveCommand command) {
  LiveEffects effects;
  switch (command) {
    case LiveCommand::Start:
      if (running_) break;
      running_ = true;
      attempt_ = 0;
      refresh_tried_ = false;
      connect(effects);
      break;
    case LiveCommand::StopIfRunning:
      if (running_) stop(effects);
      break;
    case LiveCommand::Wake:
      if (running_ && state_ == LiveState::Waiting) connect(effects);
      break;
  }
  return effects;
}

LiveEffects LiveMachine::step(LiveEvent event) {
  LiveEffects effects;
  std::visit([&](auto& payload) { on(payload, effects); }, event);
  return effects;
}

void LiveMachine::on(const TokenResult& event, LiveEffects& effects) {
  if (const auto* token = std::get_if<LiveToken>(&event.result)) {
    token_ = *token;
    if (is_current(event.generation)) effects.push_back(OpenSocket{generation_});
    return;
  }
  if (!is_current(event.generation)) return;
  if (std::get<TokenFailure>(event.result) == TokenFailure::SignedOut) {
    stop(effects);
  } else {
    schedule_reconnect(effects);
  }
}

void LiveMachine::on(const Opened& event, LiveEffects& /*effects*/) {
  if (is_current(event.generation)) opened_ = true;
}

void LiveMachine::on(Text& event, LiveEffects& effects) {
  pending_ = std::move(event.message);
  if (!is_current(event.generation)) return;
  if (is_hello(*pending_)) {
    attempt_ = 0;
    refresh_tried_ = false;
    set_state(LiveState::Live, effects);
  }
  effects.push_back(Deliver{});
}

void LiveMachine::on(const Closed& event, LiveEffects& effects) {
  if (!is_current(event.generation)) return;
  ++generation_;
  if (event.code == kCloseServiceRestart) {
    schedule_reconnect(effects);
    effects.push_back(Resync{});
  } else if (event.code == kCloseTokenExpired && !refresh_tried_) {
    refresh_tried_ = true;
    set_state(LiveState::Connecting, effects);
    effects.push_back(RefreshToken{generation_});
  } else if (event.code == kCloseTokenExpired || opened_) {
    schedule_reconnect(effects);
  } else {
    // Refused or failed before it ever opened: whether the session still holds decides between a back-off and a stop.
    effects.push_back(Probe{generation_});
  }
}

void LiveMachine::on(const RefreshResult& event, LiveEffects& effects) {
  if (!is_current(event.generation)) return;
  switch (event.outcome) {
    case RefreshOutcome::Refreshed: connect(effects); break;
    case RefreshOutcome::SignedOut: stop(effects); break;
    case RefreshOutcome::Retry: schedule_reconnect(effects); break;
  }
}

void LiveMachine::on(const ProbeResult& event, LiveEffects& effects) {
  if (!is_current(event.generation)) return;
  if (event.outcome == ProbeOutcome::SignedOut) {
    stop(effects);
  } else {
    schedule_reconnect(effects);
  }
}

void LiveMachine::on(const TimerFired& event, LiveEffects& effects) {
  if (is_current(event.generation) && state_ == LiveState::Waiting) connect(effects);
}

}  // namespace quv::host::live
