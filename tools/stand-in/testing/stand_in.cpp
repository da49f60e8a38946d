#include "tools/stand-in/testing/stand_in.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "quv-core/testing/source_dir.hpp"

extern char** environ;

namespace quv::testing {
namespace {

constexpr std::string_view kListening = "QUV_STANDIN_LISTENING ";

// Reads one line from `fd` within the deadline; false at the end of the stream or when time runs out.
bool read_line(int fd, std::string& pending, std::string& line, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (auto end = pending.find('\n'); end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<size_t>(got));
  }
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

json::Value ControlAnswer::json() const {
  auto parsed = json::parse(body);
  return parsed ? *parsed : json::Value();
}

StandIn::StandIn() {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("stand-in: no pipes");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string node = QUV_NODE_PROGRAM;
  std::string server = (quv::testing::source_dir() / "tools/stand-in/server.js").string();
  std::string lifeline = "--stdin-lifeline";
  char* argv[] = {node.data(), server.data(), lifeline.data(), nullptr};
  int spawned = ::posix_spawnp(&pid_, node.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  stdin_fd_ = in[1];
  if (spawned != 0) {
    ::close(out[0]);
    ::close(stdin_fd_);
    throw std::runtime_error("stand-in: node could not be started");
  }

  std::string pending;
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  if (!read_line(out[0], pending, line, deadline) || !line.starts_with(kListening)) {
    ::close(out[0]);
    stop();
    throw std::runtime_error("stand-in: no URL on its first line: " + line);
  }
  base_url_ = line.substr(kListening.size());
  port_ = static_cast<uint16_t>(std::stoi(base_url_.substr(base_url_.rfind(':') + 1)));
  reader_ = std::thread([this, fd = out[0], pending = std::move(pending)]() mutable {
    std::string next;
    while (read_line(fd, pending, next, std::chrono::steady_clock::time_point::max())) {
      std::lock_guard lock(mutex_);
      printed_.push_back(next);
    }
    ::close(fd);
  });
}

StandIn::~StandIn() { stop(); }

void StandIn::stop() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  if (pid_ > 0) {
    // Closing its input ends it; a service that hangs is killed after five seconds.
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  if (reader_.joinable()) reader_.join();
}

ControlAnswer StandIn::control(std::string_view method, std::string_view path, std::string_view body) const {
  ControlAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("stand-in: no curl handle");
  std::string url = base_url_ + "/__control" + std::string(path);
  std::string verb(method);
  std::string payload(body);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
  if (!payload.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30'000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) throw std::runtime_error(std::string("stand-in: control request failed: ") + curl_easy_strerror(result));
  return answer;
}

namespace {

std::string email_body(std::string_view email) {
  if (email.empty()) return "{}";
  std::string body;
  json::Writer(body).begin_object().key("email").string(email).end_object();
  return body;
}

std::string email_query(std::string_view email) {
  return email.empty() ? std::string() : "?email=" + std::string(email);
}

json::Value require(const ControlAnswer& answer, std::string_view what) {
  if (answer.status < 200 || answer.status > 299) {
    throw std::runtime_error("stand-in: " + std::string(what) + " answered " + std::to_string(answer.status) + ": " + answer.body);
  }
  return answer.json();
}

}  // namespace

StandInSession StandIn::sign_in(std::string_view email) const {
  auto answer = require(control("POST", "/sign-in", email_body(email)), "sign-in");
  return StandInSession{answer["access_token"].get<std::string>(), answer["refresh_token"].get<std::string>(),
                        answer["user"]["id"].get<std::string>(), answer["device_id"].get<std::string>(), answer};
}

void StandIn::script(std::string_view json_spec) const { require(control("POST", "/script", json_spec), "script"); }

void StandIn::reset(bool data) const {
  require(control("POST", "/reset", data ? R"({"data":true})" : "{}"), "reset");
}

void StandIn::configure(std::string_view json_settings) const {
  require(control("PATCH", "/config", json_settings), "config");
}

json::Value StandIn::requests(std::string_view query) const {
  return require(control("GET", "/requests" + std::string(query)), "requests")["requests"];
}

json::Value StandIn::events(std::string_view email) const {
  return require(control("GET", "/events" + email_query(email)), "events");
}

std::vector<std::string> StandIn::printed() const {
  std::lock_guard lock(mutex_);
  return printed_;
}

}  // namespace quv::testing
