// The stand-in service for C++ tests: starts tools/stand-in/server.js on a free loopback port, reads its URL from
// its first line, and talks to its control API (README.md beside the server lists the routes). The service ends
// with the object; should the test process die, it ends by itself when its standard input closes.
#pragma once

#include "quv-core/json/json.hpp"

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quv::testing {

struct ControlAnswer {
  long status = 0;
  std::string body;
  // The body as JSON (null when it is empty or not JSON).
  json::Value json() const;
};

// What a sign-in gives: the tokens and ids of a fresh session, and the whole answer.
struct StandInSession {
  std::string access_token;
  std::string refresh_token;
  std::string user_id;
  std::string device_id;
  json::Value answer;
};

class StandIn {
 public:
  // Throws std::runtime_error when the service does not start.
  StandIn();
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // "http://127.0.0.1:PORT"
  const std::string& base_url() const { return base_url_; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // One control request: method, a path below /__control (such as "/script"), an optional JSON body.
  ControlAnswer control(std::string_view method, std::string_view path, std::string_view body = {}) const;

  // Signs in an account (the demo account when `email` is empty) without the mailed code.
  StandInSession sign_in(std::string_view email = {}) const;
  // Adds one script or a JSON array of them (see the README); throws when the stand-in refuses it.
  void script(std::string_view json_spec) const;
  // Forgets scripts, the request log and settings; with `data`, also every account (a new demo account).
  void reset(bool data = false) const;
  void configure(std::string_view json_settings) const;
  // The requests received so far, in order ("?path=/v1/events" and the like narrow them).
  json::Value requests(std::string_view query = {}) const;
  // The events an account stored, in order, with the counts of created, duplicate and rejected answers.
  json::Value events(std::string_view email = {}) const;

  // The lines the service printed after its first (sign-in codes and the like).
  std::vector<std::string> printed() const;

 private:
  void stop();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string base_url_;
  uint16_t port_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> printed_;
};

}  // namespace quv::testing
