// The socket task: one WebSocket connection to the live endpoint for one generation of the live machine. It
// connects (name lookup, TCP, TLS for "wss", the opening handshake; 20 seconds in all), reports Opened, forwards
// each accepted message as Text and reports how the connection ended as Closed. Told to stop, it sends a close
// frame with an empty payload and ends within about a second without reporting anything.
//
// The WebSocket and TLS layers (Boost.Beast over Asio SSL) live only in live_socket.cpp, so their heavy headers
// compile once.
#pragma once

#include "quv-core/sync/runtime.hpp"
#include "quv-core/url/url.hpp"
#include "quv-host/live/live_tasks.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quv::host::live {

inline constexpr std::chrono::seconds kLiveConnectTimeout{20};
inline constexpr std::chrono::seconds kLiveCloseTimeout{1};
// The desktop never pings and has no idle limit: the service may stay silent for as long as it likes. A network that
// died without a word is found by TCP beneath instead: after 30 quiet seconds the system probes the peer every 10
// seconds, and the third unanswered probe ends the connection (1006), a minute after the last sign of life. The same
// minute bounds data the peer never acknowledges (a pong to its ping), where the system would retry for a quarter of
// an hour.
inline constexpr std::chrono::seconds kLiveKeepAliveIdle{30};
inline constexpr std::chrono::seconds kLiveKeepAliveInterval{10};
inline constexpr int kLiveKeepAliveProbes = 3;

struct LiveSocketTimeouts {
  std::chrono::milliseconds connect = kLiveConnectTimeout;  // name lookup, TCP, TLS and the handshake together
  std::chrono::milliseconds close = kLiveCloseTimeout;      // the longest wait to send the close frame after a stop
  std::chrono::seconds keep_alive_idle = kLiveKeepAliveIdle;
  std::chrono::seconds keep_alive_interval = kLiveKeepAliveInterval;
  int keep_alive_probes = kLiveKeepAliveProbes;
};

// The TLS client configuration every socket task shares: server certificates verified against the system's root
// certificates, the host name checked, no client certificate.
struct LiveTlsConfig;

// Nothing when it cannot be built; the socket tasks then build the same configuration each for itself.
std::shared_ptr<const LiveTlsConfig> make_live_tls_config();
// The same, trusting only the given PEM root certificates (for a service with a certificate of its own making).
std::shared_ptr<const LiveTlsConfig> make_live_tls_config_with_roots(std::string_view pem_roots);

// The socket task's stop signal: a value sent, or the sender dropped.
using SocketStopSender = sync::ReplySender<sync::Unit>;
using SocketStop = sync::ReplyReceiver<sync::Unit>;

// Starts the task on `runtime` (name lookup on its blocking pool) and returns at once. `events` receives at most
// one Opened, first; any number of Text; and at most one Closed, last, with the code as the protocol reports it
// (1006 for every failure to connect or to keep reading). A task that is stopped sends nothing more.
void spawn_live_socket(sync::Runtime& runtime, uint64_t generation, url::Url url, EventSender events,
                       std::shared_ptr<const LiveTlsConfig> tls, SocketStop stop, LiveSocketTimeouts timeouts = {});

}  // namespace quv::host::live
