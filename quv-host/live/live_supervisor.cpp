#include "quv-host/live/live_supervisor.hpp"

#include "quv-core/json/json.hpp"
#include "quv-core/log/log.hpp"
#include "quv-host/live/live_protocol.hpp"
#include "quv-host/live/live_tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <sys/random.h>

#include <chrono>
#include <optional>
#include <random>

namespace quv::host::live {
namespace {

namespace asio = boost::asio;

constexpr log::Logger kLiveSupervisorLog{"quv_host::live"};

// Owns the live machine and the handles of the tasks it started. Lives in the supervisor's coroutine frame on its
// strand; nothing else touches it.
class Supervisor {
 public:
  Supervisor(sync::Runtime& runtime, Strand strand, LiveSupervisorSetup& setup)
      : runtime_(runtime),
        strand_(std::move(strand)),
        service_(std::move(setup.service)),
        emitter_(std::move(setup.emitter)),
        hook_slot_(std::move(setup.hook_slot)),
        tls_(std::move(setup.tls)),
        socket_timeouts_(setup.socket_timeouts),
        machine_(setup.seed),
        tie_break_(static_cast<std::minstd_rand::result_type>(setup.seed ^ (setup.seed >> 32))) {
    auto [sender, receiver] = sync::make_channel<LiveEvent>();
    events_ = std::move(sender);
    inbox_ = std::move(receiver);
  }

  sync::Receiver<LiveEvent>& inbox() { return inbox_; }
  // Neither channel has priority when both hold something.
  bool events_first() { return (tie_break_() & 1U) != 0; }

  void carry(LiveEffects effects) {
    for (auto& effect : effects) std::visit([this](auto& e) { carry_out(e); }, effect);
    (void)machine_.take_pending();  // the message of a Text that was not delivered
  }
  LiveMachine& machine() { return machine_; }

  // The end: the open socket is told to stop and the timer goes; the tasks still running find the channel closed.
  void end() {
    close_socket();
    cancel_timer();
  }

 private:
  void carry_out(const FetchToken& effect) { runtime_.spawn(live_token_task(service_, events_, effect.generation)); }

  void carry_out(const OpenSocket& effect) {
    auto token = machine_.take_token();
    if (!token) return;
    socket_token_generation_ = token->session_generation;
    url::Url url = live_socket_url(service_->base_url(), token->text);
    auto [stop_sender, stop] = sync::make_reply<sync::Unit>();
    spawn_live_socket(runtime_, effect.generation, std::move(url), events_, tls_, std::move(stop), socket_timeouts_);
    socket_stop_ = std::move(stop_sender);
  }

  void carry_out(const CloseSocket&) { close_socket(); }

  void carry_out(const StartTimer& effect) {
    cancel_timer();
    timer_ = LiveTimer::start(strand_, events_, effect.generation, effect.delay_ms);
  }

  void carry_out(const CancelTimer&) { cancel_timer(); }

  void carry_out(const RefreshToken& effect) {
    runtime_.spawn(live_refresh_task(service_, events_, effect.generation, socket_token_generation_));
  }

  void carry_out(const Probe& effect) { runtime_.spawn(live_probe_task(service_, events_, effect.generation)); }

  void carry_out(const Deliver&) {
    auto message = machine_.take_pending();
    if (!message) return;
    const std::string text = json::to_text(*message);
    emit(kLiveMessageEvent, text);
    const MessageHook* hook = hook_slot_->get();
    if (hook == nullptr) return;
    try {
      (*hook)(text);
    } catch (...) {
      // The hook's outcome is not looked at; an escaped failure must not end the live connection either.
      kLiveSupervisorLog.warn("the live message hook failed");
    }
  }

  void carry_out(const Resync&) { emit(kLiveStateEvent, live_state_payload(machine_.state(), true)); }

  void carry_out(const SetState& effect) { emit(kLiveStateEvent, live_state_payload(effect.state, false)); }

  // A failed emission is ignored, and so is one that throws.
  void emit(std::string_view event, std::string payload) {
    try {
      emitter_->emit(event, std::move(payload));
    } catch (...) {
    }
  }

  void close_socket() {
    if (auto stop = std::exchange(socket_stop_, std::nullopt)) (void)stop->send(sync::Unit{});
  }

  void cancel_timer() {
    if (auto timer = std::exchange(timer_, std::nullopt)) timer->abort();
  }

  sync::Runtime& runtime_;
  Strand strand_;
  std::shared_ptr<ServiceClient> service_;
  std::shared_ptr<LiveEmitter> emitter_;
  std::shared_ptr<MessageHookSlot> hook_slot_;
  std::shared_ptr<const LiveTlsConfig> tls_;
  LiveSocketTimeouts socket_timeouts_;
  LiveMachine machine_;
  std::minstd_rand tie_break_;
  EventSender events_;
  sync::Receiver<LiveEvent> inbox_;
  std::optional<SocketStopSender> socket_stop_;
  std::optional<LiveTimer> timer_;
  uint64_t socket_token_generation_ = 0;
};

asio::awaitable<void> supervise(sync::Runtime& runtime, Strand strand, LiveSupervisorSetup setup,
                                sync::ReplySender<sync::Unit> ended) {
  sync::Receiver<LiveCommand> commands = std::move(setup.commands);
  Supervisor supervisor(runtime, strand, setup);
  for (;;) {
    const bool events_first = supervisor.events_first();
    auto input = co_await sync::async_recv_either(commands, supervisor.inbox(), events_first);
    if (auto* command = std::get_if<0>(&input)) {
      if (!*command) break;  // every command sender is gone
      supervisor.carry(supervisor.machine().step(**command));
    } else if (auto& event = std::get<1>(input)) {
      supervisor.carry(supervisor.machine().step(std::move(*event)));
    }
  }
  supervisor.end();
  ended.send(sync::Unit{});
}

}  // namespace

uint64_t live_seed_from_system() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return seed;
}

std::string live_state_payload(LiveState state, bool resync) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object().key("state").string(state_text(state)).key("resync").boolean(resync).end_object();
  return out;
}

sync::ReplyReceiver<sync::Unit> spawn_live_supervisor(sync::Runtime& runtime, LiveSupervisorSetup setup) {
  auto [ended, on_end] = sync::make_reply<sync::Unit>();
  Strand strand = asio::make_strand(runtime.context());
  asio::co_spawn(strand, supervise(runtime, strand, std::move(setup), std::move(ended)), asio::detached);
  return std::move(on_end);
}

}  // namespace quv::host::live
