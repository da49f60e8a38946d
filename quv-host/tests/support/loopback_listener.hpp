// A listening socket on 127.0.0.1 for the test servers: each accepted connection is served on a thread of its own;
// at the end, the connections still open are shut down (so their threads see the end) and every thread is joined.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quv::test {

class LoopbackListener {
 public:
  // `serve` runs once for each connection, on a thread of its own, and ends by calling close(socket).
  explicit LoopbackListener(std::function<void(int socket)> serve);
  ~LoopbackListener() { stop(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  // Connections accepted so far.
  size_t accepted() const;
  // Shuts the connection down, closes it and forgets it.
  void close(int socket);
  // Takes no more connections, ends the open ones and joins every thread. Call it before anything the serving
  // threads use goes away; later calls do nothing.
  void stop();

 private:
  void accept_loop();

  std::function<void(int)> serve_;
  int listener_ = -1;
  int wake_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::thread> connections_;
  std::vector<int> sockets_;
  size_t accepted_ = 0;
};

}  // namespace quv::test
