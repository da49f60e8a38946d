#include "quv-host/live/live_machine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

namespace quv::host::live {
namespace {

using Input = std::variant<LiveCommand, LiveEvent>;

LiveEffects apply(LiveMachine& machine, Input input) {
  if (auto* command = std::get_if<LiveCommand>(&input)) return machine.step(*command);
  return machine.step(std::move(std::get<LiveEvent>(input)));
}

json::Value message(std::string_view text) { return *json::parse(text); }

LiveEvent token(uint64_t generation, std::string text = "t-1") {
  return TokenResult{generation, LiveToken{std::move(text), 7}};
}
LiveEvent hello(uint64_t generation) { return Text{generation, message(R"({"type":"hello"})")}; }

std::string describe(const LiveEffects& effects) {
  std::ostringstream out;
  for (const auto& effect : effects) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, FetchToken>) out << "FetchToken(" << e.generation << ") ";
          if constexpr (std::is_same_v<E, OpenSocket>) out << "OpenSocket(" << e.generation << ") ";
          if constexpr (std::is_same_v<E, CloseSocket>) out << "CloseSocket ";
          if constexpr (std::is_same_v<E, StartTimer>) out << "StartTimer(" << e.generation << "," << e.delay_ms << ") ";
          if constexpr (std::is_same_v<E, CancelTimer>) out << "CancelTimer ";
          if constexpr (std::is_same_v<E, RefreshToken>) out << "RefreshToken(" << e.generation << ") ";
          if constexpr (std::is_same_v<E, Probe>) out << "Probe(" << e.generation << ") ";
          if constexpr (std::is_same_v<E, Deliver>) out << "Deliver ";
          if constexpr (std::is_same_v<E, Resync>) out << "Resync ";
          if constexpr (std::is_same_v<E, SetState>) out << "SetState(" << state_text(e.state) << ") ";
        },
        effect);
  }
  return out.str();
}

// Situations a machine (seed 1) is driven into before the step under test. Generations after each:
//   idle 0, connecting 1, opened 1 (socket open, no hello yet), live 1, waiting 1 (token failed for now),
//   probing 2 (a socket closed before it opened), refreshing 2 (4001 on a live socket), stopped 2.
struct Situation {
  const char* name;
  std::vector<std::function<Input()>> inputs;
};

const std::vector<std::function<Input()>> kConnecting = {[] { return LiveCommand::Start; }};
const std::vector<std::function<Input()>> kOpened = {[] { return LiveCommand::Start; }, [] { return token(1); },
                                                     [] { return LiveEvent(Opened{1}); }};
const std::vector<std::function<Input()>> kLive = {[] { return LiveCommand::Start; }, [] { return token(1); },
                                                   [] { return LiveEvent(Opened{1}); }, [] { return hello(1); }};
const std::vector<std::function<Input()>> kWaiting = {[] { return LiveCommand::Start; },
                                                      [] { return LiveEvent(TokenResult{1, TokenFailure::Transient}); }};
const std::vector<std::function<Input()>> kProbing = {[] { return LiveCommand::Start; }, [] { return token(1); },
                                                      [] { return LiveEvent(Closed{1, 1006}); }};
const std::vector<std::function<Input()>> kRefreshing = {
    [] { return LiveCommand::Start; }, [] { return token(1); }, [] { return LiveEvent(Opened{1}); },
    [] { return hello(1); }, [] { return LiveEvent(Closed{1, 4001}); }};
const std::vector<std::function<Input()>> kStopped = {[] { return LiveCommand::Start; },
                                                      [] { return LiveCommand::StopIfRunning; }};

LiveMachine machine_in(const std::vector<std::function<Input()>>& inputs) {
  LiveMachine machine(1);
  for (const auto& input : inputs) apply(machine, input());
  (void)machine.take_pending();
  (void)machine.take_token();
  return machine;
}

// The first back-off of a machine with seed 1 and attempt 0.
constexpr uint64_t kFirstDelay = 640;

struct Row {
  const char* what;
  std::vector<std::function<Input()>> before;
  std::function<Input()> input;
  LiveEffects effects;
  LiveState state_after;
  uint64_t generation_after;
};

TEST(LiveMachine, TransitionTable) {
  const std::vector<std::function<Input()>> idle;
  const Row rows[] = {
      // Commands.
      {"start on a fresh machine", idle, [] { return LiveCommand::Start; },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Connecting}, FetchToken{1}}, LiveState::Connecting, 1},
      {"start while running", kLive, [] { return LiveCommand::Start; }, {}, LiveState::Live, 1},
      {"stop while idle", idle, [] { return LiveCommand::StopIfRunning; }, {}, LiveState::Idle, 0},
      {"wake while idle", idle, [] { return LiveCommand::Wake; }, {}, LiveState::Idle, 0},
      {"stop while live", kLive, [] { return LiveCommand::StopIfRunning; },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Idle}}, LiveState::Idle, 2},
      {"stop while waiting", kWaiting, [] { return LiveCommand::StopIfRunning; },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Idle}}, LiveState::Idle, 2},
      {"wake while connecting", kConnecting, [] { return LiveCommand::Wake; }, {}, LiveState::Connecting, 1},
      {"wake while live", kLive, [] { return LiveCommand::Wake; }, {}, LiveState::Live, 1},
      {"wake while waiting connects at once", kWaiting, [] { return LiveCommand::Wake; },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Connecting}, FetchToken{2}}, LiveState::Connecting, 2},
      {"start after a stop connects again", kStopped, [] { return LiveCommand::Start; },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Connecting}, FetchToken{3}}, LiveState::Connecting, 3},

      // Token task.
      {"a token opens the socket", kConnecting, [] { return token(1); }, {OpenSocket{1}}, LiveState::Connecting, 1},
      {"no session stops", kConnecting, [] { return LiveEvent(TokenResult{1, TokenFailure::SignedOut}); },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Idle}}, LiveState::Idle, 2},
      {"no token for now backs off", kConnecting, [] { return LiveEvent(TokenResult{1, TokenFailure::Transient}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{1, kFirstDelay}}, LiveState::Waiting, 1},
      {"a token of a stopped attempt", kStopped, [] { return token(1); }, {}, LiveState::Idle, 2},

      // Socket task.
      {"opened alone stays connecting", kConnecting, [] { return LiveEvent(Opened{1}); }, {}, LiveState::Connecting, 1},
      {"hello makes it live", kOpened, [] { return hello(1); }, {SetState{LiveState::Live}, Deliver{}},
       LiveState::Live, 1},
      {"hello while live only delivers", kLive, [] { return hello(1); }, {Deliver{}}, LiveState::Live, 1},
      {"another message delivers",
       kLive, [] { return LiveEvent(Text{1, message(R"({"type":"nudge","nudge":{}})")}); }, {Deliver{}},
       LiveState::Live, 1},
      {"a message of an older socket", kProbing, [] { return hello(1); }, {}, LiveState::Connecting, 2},
      {"1012 backs off and resyncs", kLive, [] { return LiveEvent(Closed{1, 1012}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}, Resync{}}, LiveState::Waiting, 2},
      {"4001 on a live socket refreshes", kLive, [] { return LiveEvent(Closed{1, 4001}); },
       {SetState{LiveState::Connecting}, RefreshToken{2}}, LiveState::Connecting, 2},
      {"4001 while connecting refreshes without a state change", kOpened,
       [] { return LiveEvent(Closed{1, 4001}); }, {RefreshToken{2}}, LiveState::Connecting, 2},
      {"another code after opening backs off", kLive, [] { return LiveEvent(Closed{1, 1000}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}}, LiveState::Waiting, 2},
      {"1006 after opening backs off", kOpened, [] { return LiveEvent(Closed{1, 1006}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}}, LiveState::Waiting, 2},
      {"a socket that never opened is probed", kConnecting, [] { return LiveEvent(Closed{1, 1006}); }, {Probe{2}},
       LiveState::Connecting, 2},
      {"a second close of the same socket", kProbing, [] { return LiveEvent(Closed{1, 1006}); }, {},
       LiveState::Connecting, 2},

      // Refresh task.
      {"refreshed connects", kRefreshing, [] { return LiveEvent(RefreshResult{2, RefreshOutcome::Refreshed}); },
       {CancelTimer{}, CloseSocket{}, FetchToken{3}}, LiveState::Connecting, 3},
      {"refresh signed out stops", kRefreshing,
       [] { return LiveEvent(RefreshResult{2, RefreshOutcome::SignedOut}); },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Idle}}, LiveState::Idle, 3},
      {"refresh to retry backs off", kRefreshing, [] { return LiveEvent(RefreshResult{2, RefreshOutcome::Retry}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}}, LiveState::Waiting, 2},
      {"a refresh of an older generation", kRefreshing,
       [] { return LiveEvent(RefreshResult{1, RefreshOutcome::Refreshed}); }, {}, LiveState::Connecting, 2},

      // Probe task.
      {"probe signed out stops", kProbing, [] { return LiveEvent(ProbeResult{2, ProbeOutcome::SignedOut}); },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Idle}}, LiveState::Idle, 3},
      {"probe valid backs off", kProbing, [] { return LiveEvent(ProbeResult{2, ProbeOutcome::SessionValid}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}}, LiveState::Waiting, 2},
      {"probe failed backs off", kProbing, [] { return LiveEvent(ProbeResult{2, ProbeOutcome::Failed}); },
       {CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{2, kFirstDelay}}, LiveState::Waiting, 2},
      {"a probe after the stop", kStopped, [] { return LiveEvent(ProbeResult{2, ProbeOutcome::SignedOut}); }, {},
       LiveState::Idle, 2},

      // Timer task.
      {"the timer connects", kWaiting, [] { return LiveEvent(TimerFired{1}); },
       {CancelTimer{}, CloseSocket{}, SetState{LiveState::Connecting}, FetchToken{2}}, LiveState::Connecting, 2},
      {"an older timer", kWaiting, [] { return LiveEvent(TimerFired{0}); }, {}, LiveState::Waiting, 1},
      {"a timer of the current generation while not waiting", kConnecting, [] { return LiveEvent(TimerFired{1}); },
       {}, LiveState::Connecting, 1},
  };
  for (const Row& row : rows) {
    LiveMachine machine = machine_in(row.before);
    const LiveEffects effects = apply(machine, row.input());
    EXPECT_EQ(describe(effects), describe(row.effects)) << row.what;
    EXPECT_EQ(machine.state(), row.state_after) << row.what;
    EXPECT_EQ(machine.generation(), row.generation_after) << row.what;
    EXPECT_EQ(machine.running(), row.state_after != LiveState::Idle) << row.what;
  }
}

TEST(LiveMachine, StaleTasksStillLeaveTheirTokenAndMessageBehind) {
  LiveMachine machine = machine_in(kStopped);
  EXPECT_TRUE(machine.step(token(1, "late")).empty());
  EXPECT_EQ(machine.take_token(), (LiveToken{"late", 7}));
  EXPECT_EQ(machine.take_token(), std::nullopt);

  EXPECT_TRUE(machine.step(hello(1)).empty());
  EXPECT_EQ(machine.state(), LiveState::Idle);
  EXPECT_EQ(json::to_text(*machine.take_pending()), R"({"type":"hello"})");
  EXPECT_EQ(machine.take_pending(), std::nullopt);
}

TEST(LiveMachine, ATimerCancelledByWakeIsStale) {
  LiveMachine machine = machine_in(kWaiting);
  ASSERT_FALSE(machine.step(LiveCommand::Wake).empty());
  EXPECT_TRUE(machine.step(TimerFired{1}).empty());
  EXPECT_EQ(machine.state(), LiveState::Connecting);
}

TEST(LiveMachine, A4001RefreshesOncePerHello) {
  LiveMachine machine = machine_in(kRefreshing);  // one refresh tried
  ASSERT_EQ(describe(machine.step(RefreshResult{2, RefreshOutcome::Refreshed})),
            describe({CancelTimer{}, CloseSocket{}, FetchToken{3}}));
  machine.step(token(3));
  machine.step(Opened{3});
  // Refused again before any hello: the refresh is not repeated.
  EXPECT_EQ(describe(machine.step(Closed{3, 4001})),
            describe({CancelTimer{}, SetState{LiveState::Waiting}, StartTimer{4, kFirstDelay}}));

  // After a hello the next 4001 may refresh again, and the back-off starts over.
  machine.step(TimerFired{4});
  machine.step(token(5));
  machine.step(Opened{5});
  machine.step(hello(5));
  EXPECT_EQ(machine.attempt(), 0u);
  EXPECT_EQ(describe(machine.step(Closed{5, 4001})), describe({SetState{LiveState::Connecting}, RefreshToken{6}}));
}

std::vector<uint64_t> delays_of(LiveMachine& machine, int count) {
  std::vector<uint64_t> delays;
  for (int i = 0; i < count; ++i) {
    // A socket that opened and closed: one back-off per round.
    const uint64_t generation = machine.generation();
    machine.step(token(generation));
    machine.step(Opened{generation});
    for (const auto& effect : machine.step(Closed{generation, 1006})) {
      if (const auto* timer = std::get_if<StartTimer>(&effect)) delays.push_back(timer->delay_ms);
    }
    machine.step(TimerFired{machine.generation()});
  }
  return delays;
}

TEST(LiveMachine, BackOffDrawsFromItsSeed) {
  LiveMachine one(1);
  one.step(LiveCommand::Start);
  EXPECT_EQ(delays_of(one, 4), (std::vector<uint64_t>{640, 1671, 3451, 5214}));

  LiveMachine zero(0);
  zero.step(LiveCommand::Start);
  EXPECT_EQ(delays_of(zero, 4), (std::vector<uint64_t>{640, 1671, 3451, 5214}));

  // Every later draw stays in its band, and the band stops growing at 15 to 30 seconds.
  LiveMachine other(0x9E3779B97F4A7C15ULL);
  other.step(LiveCommand::Start);
  const auto delays = delays_of(other, 40);
  const uint64_t lows[] = {500, 1000, 2000, 4000, 8000};
  for (size_t i = 0; i < delays.size(); ++i) {
    const uint64_t low = i < 5 ? lows[i] : 15'000;
    EXPECT_GE(delays[i], low) << i;
    EXPECT_LT(delays[i], 2 * low) << i;
  }

  // A stop leaves the counter; a new start begins again at the first band, with the generator where it was.
  other.step(LiveCommand::StopIfRunning);
  other.step(LiveCommand::Start);
  const auto after_start = delays_of(other, 1);
  EXPECT_GE(after_start.at(0), 500u);
  EXPECT_LT(after_start.at(0), 1000u);
}

TEST(LiveMachine, BackOffBounds) {
  const uint32_t most = std::numeric_limits<uint32_t>::max();
  const struct {
    uint32_t attempt;
    uint64_t shortest, longest;
  } bands[] = {{0, 500, 999},        {1, 1000, 1999},      {2, 2000, 3999},         {3, 4000, 7999},
               {4, 8000, 15999},     {5, 15000, 29999},    {30, 15000, 29999},      {31, 15000, 29999},
               {most, 15000, 29999}};
  for (const auto& band : bands) {
    EXPECT_EQ(backoff_delay_ms(band.attempt, 0.0), band.shortest) << band.attempt;
    EXPECT_EQ(backoff_delay_ms(band.attempt, 0.9999999999999999), band.longest) << band.attempt;
  }
}

}  // namespace
}  // namespace quv::host::live
