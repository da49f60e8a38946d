// Round trips through the concurrency kit: a command with a one-slot reply to a worker thread (the tracker's
// pattern), and a Notify that wakes a coroutine task (the upload loop's pattern).
#include <benchmark/benchmark.h>

#include <thread>

#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/sync/runtime.hpp"

namespace {

using namespace quv::sync;

struct Command {
  int value;
  ReplySender<int> reply;
};

void CommandWithReply(benchmark::State& state) {
  auto [commands, inbox] = make_channel<Command>();
  std::thread worker([inbox = std::move(inbox)]() mutable {
    while (auto command = inbox.recv()) command->reply.send(command->value + 1);
  });
  int value = 0;
  for (auto _ : state) {
    auto [reply, answer] = make_reply<int>();
    commands.send(Command{value, std::move(reply)});
    value = *answer.recv();
  }
  benchmark::DoNotOptimize(value);
  commands = Sender<Command>();
  worker.join();
}
BENCHMARK(CommandWithReply)->UseRealTime();

asio::awaitable<void> echo(Notify& wake, Notify& done) {
  for (;;) {
    co_await async_wait(wake);
    done.notify_one();
  }
}

void NotifyWakesATask(benchmark::State& state) {
  Runtime runtime;
  Notify wake, done;
  runtime.spawn(echo(wake, done));
  for (auto _ : state) {
    wake.notify_one();
    done.wait();
  }
  runtime.shutdown();
}
BENCHMARK(NotifyWakesATask)->UseRealTime();

}  // namespace
