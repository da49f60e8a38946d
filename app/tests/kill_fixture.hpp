// Processes killed at random points: a child forked from the test that says when it is ready, and the loop that
// starts and kills such children one after the other.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quv::app::testing {

// Forks a child that runs `child` with the write end of a pipe, on which it writes one byte once it is ready; the
// child's pid once it did, or -1 (a child that is not ready within 30 seconds is killed). Fork only while the test
// runs no thread that may hold a lock; `child` never returns into the test.
inline pid_t fork_until_ready(const std::function<void(int ready)>& child) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    child(ready[1]);
    ::_exit(3);
  }
  ::close(ready[1]);
  char byte = 0;
  pollfd poller{ready[0], POLLIN, 0};
  const bool is_ready = pid > 0 && ::poll(&poller, 1, 30'000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!is_ready && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return is_ready ? pid : -1;
}

// `kills` times: a child from `start` (a pid, or -1 when it did not start), killed with SIGKILL after a wait drawn
// from `random` up to `longest`. A child that did not start or ended by itself fails the test.
inline void kill_at_random_points(int kills, std::mt19937& random, std::chrono::microseconds longest,
                                  const std::function<pid_t()>& start) {
  for (int kill = 0; kill < kills; ++kill) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0) << "the process did not start";
    const auto wait = std::uniform_int_distribution<std::chrono::microseconds::rep>(0, longest.count())(random);
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended by itself";
  }
}

// The phases of a kill test under a failing service: a third of the kills with the service well, a sixth with every
// request that fits `match` (a script's match object) answered 413, as a proxy whose limit went wrong does, a
// sixth answered 503 with a Retry-After, and the rest with the service well again. Each phase's script, or none.
struct ServicePhase {
  std::optional<std::string> script;
  int kills = 0;
};

inline std::vector<ServicePhase> failing_service_phases(int kills, const std::string& match) {
  const std::string failing = R"({"match":)" + match + R"(,"times":-1,"status":)";
  return {{std::nullopt, kills / 3},
          {failing + "413}", kills / 6},
          {failing + R"(503,"headers":{"retry-after":"60"}})", kills / 6},
          {std::nullopt, kills - kills / 3 - 2 * (kills / 6)}};
}

}  // namespace quv::app::testing
