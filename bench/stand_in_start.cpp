// How long the stand-in service takes to start, as the tests meet it hundreds of times: from starting the process
// to its first line (its URL), and to its first answer (a sign-in through its control API), beside a bare Node
// process that prints the same line, started the same way in the same run. Wall-clock times.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tools/stand-in/testing/stand_in.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A bare Node process that prints one line and waits for its input to close, as the stand-in does.
double bare_node_first_line() {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string node = QUV_NODE_PROGRAM;
  std::string flag = "-e";
  std::string code = "process.stdout.write('QUV_STANDIN_LISTENING http://127.0.0.1:1\\n'); process.stdin.resume();";
  char* argv[] = {node.data(), flag.data(), code.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, node.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) throw std::runtime_error("node could not be started");
  char byte = 0;
  while (::read(out[0], &byte, 1) == 1 && byte != '\n') {
  }
  const double elapsed = seconds_since(start);
  ::close(out[0]);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return elapsed;
}

// Each round starts a bare Node process, then the stand-in (timed to its first line and to its first answer), so both
// meet the same load of a shared machine; the benchmark's own time is the stand-in's first line.
void StandInStart(benchmark::State& state) {
  double bare = 0;
  double first_line = 0;
  double first_answer = 0;
  for (auto _ : state) {
    bare += bare_node_first_line();
    const auto start = Clock::now();
    quv::testing::StandIn service;
    const double line = seconds_since(start);
    (void)service.sign_in();
    first_answer += seconds_since(start);
    first_line += line;
    state.SetIterationTime(line);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["bare_node_ms"] = 1e3 * bare / rounds;
  state.counters["first_line_ms"] = 1e3 * first_line / rounds;
  state.counters["first_answer_ms"] = 1e3 * first_answer / rounds;
  state.counters["ratio"] = first_line / bare;
}

}  // namespace

BENCHMARK(StandInStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
