// What an open live connection costs while nothing arrives: the CPU time this process uses over an idle interval
// with the connection open, beside the same process (runtime, service client, live supervisor) with none open,
// measured in the same run. The service is the stand-in, in a process of its own, so its work is not counted.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "quv-host/live/live_supervisor.hpp"
#include "quv-host/net/sign_in.hpp"
#include "quv-host/session/vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace {

using namespace std::chrono_literals;
namespace live = quv::host::live;

constexpr auto kIdleInterval = 5s;

double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Counts the state events so the benchmark can wait for "live".
class StateWatch final : public live::LiveEmitter {
 public:
  void emit(std::string_view event, std::string payload) override {
    if (event != live::kLiveStateEvent) return;
    std::lock_guard lock(mutex_);
    last_ = std::move(payload);
    changed_.notify_all();
  }
  bool wait_for(const std::string& payload) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return last_ == payload; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string last_;
};

void IdleInterval(benchmark::State& state, bool connected) {
  quv::testing::StandIn service;
  quv::sync::Runtime runtime;
  auto client = *quv::host::ServiceClient::create("1.1.1", service.base_url(),
                                                  std::make_shared<quv::host::MemoryVault>(), runtime);
  auto watch = std::make_shared<StateWatch>();
  live::LiveClient handle;
  auto [commands, receiver] = quv::sync::make_channel<live::LiveCommand>();
  handle.commands = std::move(commands);
  (void)live::spawn_live_supervisor(runtime, {client, watch, handle.hook_slot, std::move(receiver), nullptr, 1, {}});
  if (connected) {
    auto job = quv::host::verify_with(client, quv::host::VerifyCode{"demo@quv.example", "246810"});
    auto signed_in = runtime.spawn(std::move(job)).recv_timeout(10s);
    if (!signed_in || !*signed_in) return state.SkipWithError("no sign-in at the stand-in");
    handle.send(live::LiveCommand::Start);
    if (!watch->wait_for(live::live_state_payload(live::LiveState::Live, false))) {
      return state.SkipWithError("the live connection did not open");
    }
  }
  double cpu_ms = 0;
  for (auto _ : state) {
    const double before = process_cpu_ms();
    std::this_thread::sleep_for(kIdleInterval);
    cpu_ms += process_cpu_ms() - before;
  }
  const double seconds = std::chrono::duration<double>(kIdleInterval).count() * static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_s"] = cpu_ms / seconds;
  handle = live::LiveClient{};
  runtime.shutdown();
}

// The reference: the same process with the supervisor idle and no socket.
void IdleWithoutConnection(benchmark::State& state) { IdleInterval(state, false); }
void IdleWithOpenConnection(benchmark::State& state) { IdleInterval(state, true); }

BENCHMARK(IdleWithoutConnection)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleWithOpenConnection)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
