// The connection of one socket task, over TCP for "ws" and over TLS for "wss". Only the socket task's two units
// include this, each instantiating it for its own kind: live_socket.cpp the plain connection and live_socket_tls.cpp
// the secure one. The WebSocket and TLS layers of both kinds in one unit were the program's heaviest compilation
// (most of a minute, 2 GB of compiler memory); apart, they build side by side in half the memory.
#pragma once

#include "quv-core/log/log.hpp"
#include "quv-host/live/live_protocol.hpp"
#include "quv-host/live/live_socket.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// GCC 12 destroys a capturing lambda or a braced aggregate built as a temporary inside a statement that holds a
// co_await twice: such values are named before they are awaited.

namespace quv::host::live {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

struct LiveTlsConfig {
  ssl::context context{ssl::context::tls_client};
};

inline constexpr log::Logger kLiveSocketLog{"quv_host::live"};

// Where to connect, from the URL alone.
struct Endpoint {
  bool secure = false;
  std::string host;         // for the name lookup and the certificate: IPv6 without its brackets
  bool host_is_domain = false;
  uint16_t port = 0;
  std::string host_header;  // the URL's host, with ":port" when it names one
  std::string target;       // path and query
};

// The socket for one attempt at `address`, made close-on-exec at once: Asio opens its sockets without the flag, and
// a process started meanwhile (the web engine starts several) would hold the connection, with the session on it,
// and keep it open after the program closed it.
inline error_code open_close_on_exec(tcp::socket& socket, const tcp::endpoint& address) {
  error_code error;
  socket.close(error);
  const int handle = ::socket(address.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle < 0) return error_code(errno, asio::error::get_system_category());
  socket.assign(address.protocol(), handle, error);
  if (error) ::close(handle);
  return error;
}

// No delay for the service's small frames, and the keep-alive that finds a dead network (live_socket.hpp).
inline void tune_socket(tcp::socket& socket, const LiveSocketTimeouts& timeouts) {
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  socket.set_option(asio::socket_base::keep_alive(true), ignored);
  const int handle = socket.native_handle();
  const int idle = static_cast<int>(timeouts.keep_alive_idle.count());
  const int interval = static_cast<int>(timeouts.keep_alive_interval.count());
  const int probes = timeouts.keep_alive_probes;
  const unsigned unanswered_ms =
      static_cast<unsigned>(std::chrono::milliseconds(timeouts.keep_alive_idle + timeouts.keep_alive_interval * probes)
                                .count());
  ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &unanswered_ms, sizeof unanswered_ms);
}

// The stream beneath the WebSocket layer. It passes everything through but two things of the layer's own making.
// A close frame with a status code that the layer writes to fail the connection (1002, 1007 for text that is not
// UTF-8, 1009 for a message over the limit) is not sent: the desktop's only close frame has an empty payload. Only
// the answer to the service's own close may carry one. And the teardown after a close does not wait for the service
// to end the connection: the connection is released at once, so a service that never answers cannot keep the task
// (and its "live" state) hanging.
template <class Next>
class GuardedStream {
 public:
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit GuardedStream(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }
  // The service's close frame arrived: the layer's answer to it may go out.
  void allow_close_answer() { peer_closed_ = true; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const Buffers& data) {
          if (!is_coded_close(data) || peer_closed_) return next_.async_write_some(data, std::move(handler));
          // Reported as written, so the layer goes on to its teardown and then reports its own error.
          const std::size_t size = asio::buffer_size(data);
          auto executor = asio::get_associated_executor(handler, next_.get_executor());
          asio::post(executor, [handler = std::move(handler), size]() mutable {
            std::move(handler)(error_code{}, size);
          });
        },
        token, buffers);
  }

 private:
  // Whether the bytes begin a close frame with a payload (a status code). The desktop writes control frames only,
  // each at most 131 bytes and written whole, so every write begins a frame.
  template <class Buffers>
  static bool is_coded_close(const Buffers& buffers) {
    uint8_t head[2] = {0, 0};
    const std::size_t copied = asio::buffer_copy(asio::buffer(head), buffers);
    return copied == 2 && (head[0] & 0x0F) == 0x8 && (head[1] & 0x7F) != 0;
  }

  Next next_;
  bool peer_closed_ = false;
};

template <class Next>
void teardown(beast::role_type, GuardedStream<Next>& stream, error_code& ec) {
  beast::get_lowest_layer(stream).close(ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type, GuardedStream<Next>& stream, Handler&& handler) {
  error_code ignored;
  beast::get_lowest_layer(stream).close(ignored);
  auto executor = asio::get_associated_executor(handler, stream.get_executor());
  asio::post(executor, [handler = std::forward<Handler>(handler)]() mutable { std::move(handler)(error_code{}); });
}

using PlainSocket = websocket::stream<GuardedStream<tcp::socket>>;
using SecureSocket = websocket::stream<GuardedStream<ssl::stream<tcp::socket>>>;

// One connection. Everything it does runs on its own strand: the main coroutine, the stop watcher and the two
// timers, so `finished` needs no lock. Whichever of them ends the task first sets `finished`; the others then
// leave without a word.
template <class Socket>
class Connection : public std::enable_shared_from_this<Connection<Socket>> {
 public:
  static constexpr bool kSecure = std::is_same_v<Socket, SecureSocket>;

  Connection(sync::Runtime& runtime, Strand strand, uint64_t generation, Endpoint endpoint, EventSender events,
             std::shared_ptr<const LiveTlsConfig> tls, LiveSocketTimeouts timeouts)
      : runtime_(runtime),
        timeouts_(timeouts),
        strand_(strand),
        generation_(generation),
        endpoint_(std::move(endpoint)),
        events_(std::move(events)),
        tls_(std::move(tls)),
        socket_(make_socket(strand, tls_)),
        deadline_(strand),
        close_deadline_(strand) {}

  void start(SocketStop stop) {
    asio::co_spawn(strand_, watch_stop(this->weak_from_this(), std::move(stop)), asio::detached);
    asio::co_spawn(strand_, run(this->shared_from_this()), asio::detached);
  }

 private:
  static Socket make_socket(Strand strand, const std::shared_ptr<const LiveTlsConfig>& tls) {
    if constexpr (kSecure) {
      // Read-only once built, so one context serves every connection.
      return Socket(strand, const_cast<ssl::context&>(tls->context));
    } else {
      return Socket(strand);
    }
  }

  tcp::socket& tcp_socket() { return beast::get_lowest_layer(socket_); }

  void abandon() {
    error_code ignored;
    tcp_socket().close(ignored);
    deadline_.cancel();
    close_deadline_.cancel();
  }

  // Ends the task on its own account, reporting the code.
  void finish(uint16_t code) {
    if (finished_) return;
    finished_ = true;
    abandon();
    events_.send(Closed{generation_, code});
  }

  static asio::awaitable<void> watch_stop(std::weak_ptr<Connection> weak, SocketStop stop) {
    (void)co_await sync::async_recv(stop);  // a stop sent, or its sender dropped
    if (auto self = weak.lock()) self->on_stop();
  }

  void on_stop() {
    if (finished_) return;
    finished_ = true;
    if (!open_) return abandon();
    // Closing: one close frame with an empty payload; the connection is released within a second, answered or not.
    deadline_.cancel();
    socket_.set_option(websocket::stream_base::timeout{timeouts_.close, websocket::stream_base::none(), false});
    close_deadline_.expires_after(timeouts_.close);
    close_deadline_.async_wait([self = this->shared_from_this()](const error_code& error) {
      if (!error) self->abandon();
    });
    socket_.async_close(websocket::close_reason{}, [self = this->shared_from_this()](const error_code&) {
      self->abandon();
    });
  }

  static asio::awaitable<void> run(std::shared_ptr<Connection> self) {
    try {
      co_await self->connect();
      if (self->finished_) co_return;
      self->open_ = true;
      self->deadline_.cancel();
      self->events_.send(Opened{self->generation_});
      co_await self->read_messages();
    } catch (const std::exception&) {
      // A layer that throws instead of failing by value ends the connection like any other failure.
      self->finish(kCloseAbnormal);
    }
  }

  asio::awaitable<void> connect() {
    deadline_.expires_after(timeouts_.connect);
    deadline_.async_wait([self = this->shared_from_this()](const error_code& error) {
      if (!error && !self->open_) self->finish(kCloseAbnormal);
    });

    auto lookup = [host = endpoint_.host, port = std::to_string(endpoint_.port), &io = runtime_.context()] {
      tcp::resolver resolver(io);
      error_code error;
      auto results = resolver.resolve(host, port, error);
      std::vector<tcp::endpoint> addresses;
      if (!error) {
        for (const auto& entry : results) addresses.push_back(entry.endpoint());
      }
      return addresses;
    };
    auto addresses = co_await runtime_.run_blocking(std::move(lookup));
    if (finished_) co_return;
    if (!addresses || addresses->empty()) co_return finish(kCloseAbnormal);

    error_code error = asio::error::host_not_found;
    for (const tcp::endpoint& address : *addresses) {
      error = open_close_on_exec(tcp_socket(), address);
      if (error) continue;
      co_await tcp_socket().async_connect(address, asio::redirect_error(asio::use_awaitable, error));
      if (finished_) co_return;
      if (!error) break;
    }
    if (error) co_return finish(kCloseAbnormal);
    tune_socket(tcp_socket(), timeouts_);

    if constexpr (kSecure) {
      auto& tls = socket_.next_layer().next_layer();
      if (endpoint_.host_is_domain && !SSL_set_tlsext_host_name(tls.native_handle(), endpoint_.host.c_str())) {
        co_return finish(kCloseAbnormal);
      }
      tls.set_verify_mode(ssl::verify_peer);
      tls.set_verify_callback(ssl::host_name_verification(endpoint_.host));
      co_await tls.async_handshake(ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, error));
      if (finished_) co_return;
      if (error) co_return finish(kCloseAbnormal);
    }

    socket_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::connection, "Upgrade");
    }));
    socket_.read_message_max(kLiveMaxMessageBytes);
    websocket::response_type response;
    co_await socket_.async_handshake(response, endpoint_.host_header, endpoint_.target,
                                     asio::redirect_error(asio::use_awaitable, error));
    if (finished_) co_return;
    // No subprotocol and no extension was asked for, so an answer naming one is no answer to this request.
    if (error || response.count(beast::http::field::sec_websocket_protocol) != 0 ||
        response.count(beast::http::field::sec_websocket_extensions) != 0) {
      co_return finish(kCloseAbnormal);
    }
    // The service's own close is answered within the close time too. Silence is no reason to ping or to give up:
    // the socket's keep-alive tells a quiet service from a dead network.
    socket_.set_option(websocket::stream_base::timeout{timeouts_.close, websocket::stream_base::none(), false});
    // The service's close is reported as it arrives. The WebSocket layer then answers it and releases the
    // connection (GuardedStream's teardown); the task is done with it already.
    socket_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::close || finished_) return;
      const uint16_t code = socket_.reason().code;
      finished_ = true;
      socket_.next_layer().allow_close_answer();
      events_.send(Closed{generation_, reported_close_code(code == websocket::close_code::none
                                                               ? std::nullopt
                                                               : std::optional<uint16_t>(code))});
    });
  }

  asio::awaitable<void> read_messages() {
    beast::flat_buffer buffer;
    for (;;) {
      error_code error;
      co_await socket_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (finished_) co_return;
      if (error) {
        if (error == websocket::error::message_too_big) {
          kLiveSocketLog.warn("live connection ended: a message over {} bytes", kLiveMaxMessageBytes);
        }
        // A close frame whose code may not appear on the wire is the one protocol error with a code of its own.
        co_return finish(error == websocket::error::bad_close_code ? kCloseProtocolError : kCloseAbnormal);
      }
      if (socket_.got_text()) {
        const std::string text = beast::buffers_to_string(buffer.data());
        auto message = read_live_message(text);
        if (message) {
          events_.send(Text{generation_, std::move(*message)});
        } else if (message.error() != LiveMessageRefusal::OtherType) {
          kLiveSocketLog.warn("live message dropped: {}", refusal_text(message.error()));
        }
      }
      buffer.consume(buffer.size());
    }
  }

  sync::Runtime& runtime_;
  LiveSocketTimeouts timeouts_;
  Strand strand_;
  uint64_t generation_;
  Endpoint endpoint_;
  EventSender events_;
  std::shared_ptr<const LiveTlsConfig> tls_;
  Socket socket_;
  asio::steady_timer deadline_;
  asio::steady_timer close_deadline_;
  bool open_ = false;
  bool finished_ = false;
};

// Starts a connection over TLS; the plain one is started where the socket task starts (live_socket.cpp).
void start_secure_connection(sync::Runtime& runtime, Strand strand, uint64_t generation, Endpoint endpoint,
                             EventSender events, std::shared_ptr<const LiveTlsConfig> tls, LiveSocketTimeouts timeouts,
                             SocketStop stop);

}  // namespace quv::host::live
