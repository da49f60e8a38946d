// The short tasks of the live connection: each waits for one thing (an access token, a forced refresh, the
// service's word on the session, a delay), sends one event tagged with the generation it was started for, and
// ends. They keep no state and decide nothing; what they did to the session stands even when the machine has moved
// on and ignores their event.
#pragma once

#include "quv-core/sync/runtime.hpp"
#include "quv-host/live/live_machine.hpp"
#include "quv-host/session/client.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <memory>

namespace quv::host::live {

using EventSender = sync::Sender<LiveEvent>;
using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

// The margin a token must still have when the socket is opened with it.
inline constexpr int64_t kLiveTokenMarginMs = 60'000;

// TokenResult: the session's access token with at least a minute left (refreshed first when needed), or why none.
boost::asio::awaitable<void> live_token_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                             uint64_t generation);

// RefreshResult of a forced refresh of the session whose token had `token_generation`; a session that has moved
// past that generation, or is signed out, answers without a request.
boost::asio::awaitable<void> live_refresh_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                               uint64_t generation, uint64_t token_generation);

// ProbeResult of probe_session.
boost::asio::awaitable<void> live_probe_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                             uint64_t generation);

// Asks GET /v1/me (with the token and one refresh after a 401) whether the session still holds: 2xx is
// SessionValid; a final 401 signs a signed-in session out as unauthorized and is SignedOut; anything else, an
// error included, is Failed.
boost::asio::awaitable<ProbeOutcome> probe_session(std::shared_ptr<ServiceClient> service);

// The back-off timer: TimerFired after the delay, unless aborted first. Start and abort it on `strand` only (the
// supervisor's), which is where its timer lives.
class LiveTimer {
 public:
  static LiveTimer start(Strand strand, EventSender events, uint64_t generation, uint64_t delay_ms);
  // Nothing is sent once this returns, whether the delay had elapsed or not.
  void abort();

 private:
  struct State {
    explicit State(Strand strand) : timer(std::move(strand)) {}
    boost::asio::steady_timer timer;
    bool aborted = false;
  };
  explicit LiveTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static boost::asio::awaitable<void> run(std::shared_ptr<State> state, EventSender events, uint64_t generation);

  std::shared_ptr<State> state_;
};

}  // namespace quv::host::live
