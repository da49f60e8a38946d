#include "quv-core/sync/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "quv-core/log/log.hpp"

namespace quv::sync {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
constexpr auto kBlink = 10ms;

TEST(Runtime, TasksRunOnWorkersAndBlockingJobsOnThePool) {
  Runtime runtime;
  auto task = [&]() -> asio::awaitable<std::string> {
    const std::string before = current_thread_name();
    auto job = co_await runtime.run_blocking([] { return current_thread_name(); });
    const std::string after = current_thread_name();
    co_return before + " " + job.value() + " " + after;
  };
  auto done = runtime.spawn(task());
  auto names = done.recv_timeout(kPatience);
  ASSERT_TRUE(names);
  EXPECT_TRUE(std::regex_match(*names, std::regex("quv-async-\\d+ quv-blocking-\\d+ quv-async-\\d+"))) << *names;

  // Captured state reaches the job and is released, once, before the task resumes.
  auto counter = std::make_shared<int>(0);
  auto count = [&runtime](std::shared_ptr<int> shared) -> asio::awaitable<long> {
    for (int i = 0; i < 3; ++i) {
      auto job = [shared] { return ++*shared; };
      (void)co_await runtime.run_blocking(std::move(job));
    }
    co_return shared.use_count();
  };
  EXPECT_EQ(*runtime.spawn(count(counter)).recv_timeout(kPatience), 2);  // this test's and the task's
  EXPECT_EQ(*counter, 3);

  auto blocking = runtime.spawn_blocking([] { return 6 * 7; });
  EXPECT_EQ(*blocking.recv_timeout(kPatience), 42);
  auto nothing = runtime.spawn_blocking([] {});
  EXPECT_TRUE(nothing.recv_timeout(kPatience));
}

TEST(Runtime, FailuresAreValuesAndAreLogged) {
  log::Capture capture;
  Runtime runtime;
  auto task = [&]() -> asio::awaitable<bool> {
    auto job = co_await runtime.run_blocking([]() -> int { throw std::runtime_error("no wifi"); });
    co_return !job.has_value();
  };
  EXPECT_TRUE(*runtime.spawn(task()).recv_timeout(kPatience));
  EXPECT_TRUE(capture.contains(log::Level::Error, "quv_core::runtime", "blocking job ended by an error: no wifi"));

  // A throwing job or task started from outside a coroutine: its receiver learns that no value will come.
  auto job = runtime.spawn_blocking([]() -> int { throw std::runtime_error("job"); });
  EXPECT_EQ(job.recv_timeout(kPatience).error(), RecvError::Disconnected);
  auto failing = []() -> asio::awaitable<void> {
    throw std::runtime_error("task");
    co_return;
  };
  EXPECT_EQ(runtime.spawn(failing()).recv_timeout(kPatience).error(), RecvError::Disconnected);
  EXPECT_TRUE(capture.contains(log::Level::Error, "quv_core::runtime", "task ended by an error: task"));
}

TEST(Runtime, CoroutinesReceiveFromChannelsAndReplies) {
  Runtime runtime;
  auto [sender, receiver] = make_channel<int>();
  auto [report, reports] = make_channel<int>();
  // Reports each value, -1 for each timeout and -2 for the disconnection that ends it.
  auto consume = [](Receiver<int>& inbox, Sender<int> out) -> asio::awaitable<void> {
    for (;;) {
      auto got = co_await async_recv(inbox, 20ms);
      if (got) {
        out.send(*got);
      } else if (got.error() == RecvError::Timeout) {
        out.send(-1);
      } else {
        out.send(-2);
        co_return;
      }
    }
  };
  auto next_other_than_timeout = [&reports = reports] {
    for (;;) {
      auto got = reports.recv_timeout(kPatience);
      if (!got || *got != -1) return got;
    }
  };
  runtime.spawn(consume(receiver, std::move(report)));
  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(sender.send(2));
  EXPECT_EQ(*next_other_than_timeout(), 1);
  EXPECT_EQ(*next_other_than_timeout(), 2);
  EXPECT_EQ(*reports.recv_timeout(kPatience), -1);  // nothing was sent for a while
  ASSERT_TRUE(sender.send(3));
  EXPECT_EQ(*next_other_than_timeout(), 3);
  sender = Sender<int>();
  EXPECT_EQ(*next_other_than_timeout(), -2);

  // A reply whose sender is dropped on another thread.
  auto [reply, answer] = make_reply<int>();
  auto wait_answer = [](ReplyReceiver<int>& r) -> asio::awaitable<RecvError> {
    auto got = co_await async_recv(r, kPatience);
    co_return got ? RecvError::Empty : got.error();
  };
  auto outcome = runtime.spawn(wait_answer(answer));
  std::thread([reply = std::move(reply)] {}).join();
  EXPECT_EQ(*outcome.recv_timeout(kPatience), RecvError::Disconnected);
}

TEST(Runtime, ACoroutineReceivesFromWhicheverOfTwoChannelsIsReady) {
  Runtime runtime;
  auto [numbers, number_inbox] = make_channel<int>();
  auto [words, word_inbox] = make_channel<std::string>();
  auto [report, reports] = make_channel<std::string>();
  // Reports "n<value>", "w<value>", or "closed" for a disconnection of the numbers, which ends it.
  auto consume = [](Receiver<int>& first, Receiver<std::string>& second, Sender<std::string> out,
                    bool second_first) -> asio::awaitable<void> {
    for (;;) {
      auto got = co_await async_recv_either(first, second, second_first);
      if (auto* number = std::get_if<0>(&got)) {
        if (!*number) {
          out.send("closed");
          co_return;
        }
        out.send("n" + std::to_string(**number));
      } else if (auto& word = std::get<1>(got)) {
        out.send("w" + *word);
      }
    }
  };
  const auto next = [&reports = reports] { return reports.recv_timeout(kPatience).value(); };

  // Both ready before the wait: the one named first is taken first.
  numbers.send(1);
  words.send("a");
  auto done = runtime.spawn(consume(number_inbox, word_inbox, report, true));
  EXPECT_EQ(next(), "wa");
  EXPECT_EQ(next(), "n1");
  // Parked on both, woken by either; order within a channel is kept.
  std::thread([&numbers = numbers, &words = words] {
    words.send("b");
    numbers.send(2);
    numbers.send(3);
  }).join();
  std::vector<std::string> seen = {next(), next(), next()};
  EXPECT_EQ(seen, (std::vector<std::string>{"wb", "n2", "n3"}));
  // A channel whose senders are all gone is ready too.
  numbers = Sender<int>();
  EXPECT_EQ(next(), "closed");
  EXPECT_TRUE(done.recv_timeout(kPatience).has_value());
}

TEST(Runtime, NotifyFromThreadsWakesACoroutineWithoutLosingPermits) {
  Runtime runtime;
  Notify wake;
  Notify done;
  constexpr int kRounds = 500;
  auto loop = [&]() -> asio::awaitable<int> {
    int woken = 0;
    for (int i = 0; i < kRounds; ++i) {
      // Alternate a short limit that often runs out with no limit at all.
      while (!co_await async_wait(wake, i % 2 == 0 ? std::optional(Clock::duration(1ms)) : std::nullopt)) {
      }
      ++woken;
      done.notify_one();
    }
    co_return woken;
  };
  auto result = runtime.spawn(loop());
  for (int i = 0; i < kRounds; ++i) {
    wake.notify_one();
    ASSERT_TRUE(done.wait_for(kPatience)) << "round " << i;
  }
  EXPECT_EQ(*result.recv_timeout(kPatience), kRounds);

  // A permit stored before the wait is taken at once; without one the wait times out.
  wake.notify_one();
  auto check = [&]() -> asio::awaitable<std::pair<bool, bool>> {
    const bool first = co_await async_wait(wake, 0ms);
    const bool second = co_await async_wait(wake, kBlink);
    co_return std::pair{first, second};
  };
  EXPECT_EQ(*runtime.spawn(check()).recv_timeout(kPatience), std::pair(true, false));
}

TEST(Runtime, CoroutinesWaitForWatchChanges) {
  Runtime runtime;
  Watch<std::string> status("disabled");
  auto follow = [&]() -> asio::awaitable<std::string> {
    std::string trail;
    uint64_t seen = 0;
    while (auto next = co_await async_changed(status, seen, 200ms)) {
      trail += next->value + ";";
      seen = next->version;
      if (next->value == "paused") break;
    }
    co_return trail;
  };
  auto done = runtime.spawn(follow());
  status.set("tracking");
  std::this_thread::sleep_for(kBlink);
  status.set("paused");
  auto trail = done.recv_timeout(kPatience);
  ASSERT_TRUE(trail);
  // The follower may miss an intermediate value but always ends with the latest.
  EXPECT_TRUE(*trail == "tracking;paused;" || *trail == "paused;") << *trail;

  auto quiet = [&]() -> asio::awaitable<bool> {
    co_return (co_await async_changed(status, status.version(), kBlink)).has_value();
  };
  EXPECT_FALSE(*runtime.spawn(quiet()).recv_timeout(kPatience));
}

TEST(Runtime, TimersSleep) {
  Runtime runtime;
  auto nap = []() -> asio::awaitable<bool> {
    const auto start = Clock::now();
    co_await sleep_for(5ms);
    co_await sleep_until(Clock::now() + 5ms);
    co_return Clock::now() - start >= 10ms;
  };
  EXPECT_TRUE(*runtime.spawn(nap()).recv_timeout(kPatience));
}

TEST(Runtime, ShutdownReleasesParkedAndSleepingTasks) {
  // The primitives outlive the runtime, as shared handles do in the program.
  Notify wake;
  auto [sender, receiver] = make_channel<int>();
  ReplyReceiver<Unit> parked, sleeping, receiving;
  std::atomic<int> finished{0};
  // Parameters, not captures: a coroutine lambda's captures live in the closure, which must outlive the task.
  auto park = [](Notify& notify, std::atomic<int>& count) -> asio::awaitable<void> {
    co_await async_wait(notify);
    ++count;
  };
  auto sleep = [](std::atomic<int>& count) -> asio::awaitable<void> {
    co_await sleep_for(std::chrono::hours(1));
    ++count;
  };
  auto receive = [](Receiver<int>& inbox, std::atomic<int>& count) -> asio::awaitable<void> {
    co_await async_recv(inbox, std::chrono::hours(1));
    ++count;
  };
  {
    Runtime runtime(RuntimeOptions{1, 1});
    parked = runtime.spawn(park(wake, finished));
    sleeping = runtime.spawn(sleep(finished));
    receiving = runtime.spawn(receive(receiver, finished));
    std::this_thread::sleep_for(kBlink);  // let the tasks reach their waits
    runtime.shutdown();
    runtime.shutdown();
  }
  for (auto* task : {&parked, &sleeping, &receiving}) {
    EXPECT_EQ(task->recv_timeout(kPatience).error(), RecvError::Disconnected);
  }
  // Waking what the dropped tasks waited on is harmless.
  wake.notify_one();
  EXPECT_TRUE(sender.send(1));
  EXPECT_EQ(finished.load(), 0);
}

TEST(Runtime, BlockingJobsQueuedAtShutdownAreDropped) {
  Notify release;
  ReplyReceiver<int> running, queued;
  {
    Runtime runtime(RuntimeOptions{1, 1});
    Notify started;
    running = runtime.spawn_blocking([&] {
      started.notify_one();
      release.wait();
      return 1;
    });
    queued = runtime.spawn_blocking([] { return 2; });
    ASSERT_TRUE(started.wait_for(kPatience));
    // Long enough for shutdown to have stopped the pool before the running job ends, even on a loaded machine.
    std::thread releaser([&] {
      std::this_thread::sleep_for(200ms);
      release.notify_one();
    });
    runtime.shutdown();  // waits for the running job, drops the queued one
    releaser.join();
  }
  EXPECT_EQ(*running.recv_timeout(kPatience), 1);
  EXPECT_EQ(queued.recv_timeout(kPatience).error(), RecvError::Disconnected);
}

}  // namespace
}  // namespace quv::sync
