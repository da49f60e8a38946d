// A plain HTTP/1.1 server on 127.0.0.1 for tests: each request is answered by the next scripted answer (or by a
// handler), and everything received is recorded, header order and spelling included.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quv-host/tests/support/loopback_listener.hpp"

namespace quv::test {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as on the request line
  std::vector<std::pair<std::string, std::string>> headers;  // as sent: names in their spelling, in order

  std::string body;

  // The value of the first header of that name (compared without case), if any.
  std::optional<std::string> header(std::string_view name) const;
  // Names of the headers in order, lower-cased.
  std::vector<std::string> header_names() const;
};

// The request line and headers of a request head (without its final empty line); the body stays empty.
ReceivedRequest read_request_head(std::string_view head);

enum class BodyFraming {
  Declared,  // content-length with the body's size (or declared_length when set)
  Chunked,   // transfer-encoding chunked
  Close,     // no length; the connection closes after the body
};

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  BodyFraming framing = BodyFraming::Declared;
  std::optional<uint64_t> declared_length;  // a content-length that differs from the body
  std::chrono::milliseconds delay{0};       // before the head is written
  std::chrono::milliseconds body_delay{0};  // between head and body
  bool drop = false;                        // close the connection without answering
  bool drop_after_head = false;             // write the head, then close
  std::function<void()> before_answer;      // runs on the connection's thread before anything is written

  static ScriptedAnswer json(int status, std::string body);
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return listener_.port(); }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;

  // Answers in order of arrival; when the script is empty, the handler answers, else 404.
  void push(ScriptedAnswer answer);
  void set_handler(std::function<ScriptedAnswer(const ReceivedRequest&)> handler);

  std::vector<ReceivedRequest> requests() const;
  size_t request_count() const;
  // Waits until at least `count` requests have arrived; false after the timeout.
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Connections accepted so far: fewer than requests when connections are reused.
  size_t connection_count() const;

 private:
  void serve(int socket);
  ScriptedAnswer next_answer(const ReceivedRequest& request);
  void close_connection(int socket);
  // Sleeps unless the server stops meanwhile; false when it stops.
  bool pause(std::chrono::milliseconds duration);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::deque<ScriptedAnswer> script_;
  std::function<ScriptedAnswer(const ReceivedRequest&)> handler_;
  std::vector<ReceivedRequest> received_;
  // Last: its threads use everything above.
  LoopbackListener listener_{[this](int socket) { serve(socket); }};
};

}  // namespace quv::test
