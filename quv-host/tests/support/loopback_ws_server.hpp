// A WebSocket server on 127.0.0.1 for tests, plain or with TLS, that writes and reads frames byte by byte: each
// connection runs the test's script on a thread of its own once the opening request has been read, so a test can
// answer the handshake or refuse it, send any frame (also ones a library would refuse to send), read what the
// client sends, stay silent, or reset the connection.
#pragma once

#include "quv-host/tests/support/loopback_http_server.hpp"
#include "quv-host/tests/support/loopback_listener.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/ssl.h>

namespace quv::test {

struct WsFrame {
  uint8_t opcode = 0;  // 0x1 text, 0x2 binary, 0x8 close, 0x9 ping, 0xA pong
  bool fin = true;
  bool masked = false;
  std::string payload;  // unmasked
};

class WsPeer {
 public:
  WsPeer(int socket, SSL* tls) : socket_(socket), tls_(tls) {}

  const ReceivedRequest& request() const { return request_; }

  // 101 with the matching accept key, and any extra header lines.
  void accept(const std::vector<std::pair<std::string, std::string>>& extra_headers = {});
  // An HTTP answer instead of the upgrade (or to a plain HTTP request); the connection is closed after it.
  void answer_http(int status, std::string_view body = "");

  void send_frame(uint8_t opcode, std::string_view payload, bool fin = true);
  void send_text(std::string_view text) { send_frame(0x1, text); }
  // A close frame: with the code (and no reason), or with an empty payload.
  void send_close(std::optional<uint16_t> code);
  void send_raw(std::string_view bytes);

  // The next frame from the client; nothing when the time passed or the connection ended first.
  std::optional<WsFrame> read_frame(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits for the client to end the connection (reading and discarding what comes); false after the timeout.
  bool wait_for_end(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Ends the connection with a TCP reset.
  void reset();
  // Waits until the client's system has acknowledged every byte sent to it; false after the timeout.
  bool wait_until_acknowledged(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Goes silent beneath TCP, as behind a network that died: every packet that reaches this end from now on is
  // dropped before the system sees it, so nothing is acknowledged or answered (keep-alive probes included) and no
  // FIN or reset ever goes back.
  void vanish();
  // The client's port: its end of this connection.
  uint16_t client_port() const;
  // Ends the connection in order (without a close frame).
  void end();
  // As a service does after it sent a close frame: reads until the client's close frame arrives (or the connection
  // ends, or the time passes), then ends the connection. The client's close frame, if one came.
  std::optional<WsFrame> end_after_close(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool ended() const { return ended_; }

  // For the server.
  bool read_request();

 private:
  bool fill(size_t needed, std::chrono::milliseconds timeout);
  void write(std::string_view bytes);

  int socket_;
  SSL* tls_;
  std::string buffer_;
  ReceivedRequest request_;
  bool ended_ = false;
};

class LoopbackWsServer {
 public:
  struct Tls {
    std::string cert_pem;
    std::string key_pem;
  };

  explicit LoopbackWsServer(std::optional<Tls> tls = std::nullopt);
  ~LoopbackWsServer();
  LoopbackWsServer(const LoopbackWsServer&) = delete;
  LoopbackWsServer& operator=(const LoopbackWsServer&) = delete;

  uint16_t port() const { return listener_.port(); }

  // Runs for each connection whose opening request arrived; without one, connections are answered 404.
  void set_script(std::function<void(WsPeer&)> script);

  std::vector<ReceivedRequest> requests() const;
  // Waits until at least `count` opening requests have arrived; false after the timeout.
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until every connection's script has returned; false after the timeout.
  bool wait_until_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void serve(int socket);

  SSL_CTX* tls_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::function<void(WsPeer&)> script_;
  std::vector<ReceivedRequest> received_;
  size_t running_ = 0;
  // Last: its threads use everything above.
  LoopbackListener listener_{[this](int socket) { serve(socket); }};
};

}  // namespace quv::test
