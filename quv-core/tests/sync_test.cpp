#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/sync/watch.hpp"

namespace quv::sync::sync_test {
namespace {

using namespace std::chrono_literals;

// Long enough never to pass in a passing test; a hang shows up as a failure instead.
constexpr auto kPatience = 10s;
// Short waits that are expected to time out.
constexpr auto kBlink = 10ms;

// A message that carries a reply sender, as commands to a worker thread do.
struct Command {
  int value = 0;
  ReplySender<int> reply;
};

TEST(Channel, DeliversEverySendersValuesInOrderThenDisconnects) {
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  constexpr int kSenders = 4, kEach = 2'000;
  std::vector<std::thread> threads;
  for (int s = 0; s < kSenders; ++s) {
    threads.emplace_back([s, copy = sender] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(copy.send({s, i}));
    });
  }
  sender = Sender<std::pair<int, int>>();  // only the threads' copies remain
  std::vector<int> next(kSenders, 0);
  for (int n = 0; n < kSenders * kEach; ++n) {
    auto got = receiver.recv_timeout(kPatience);
    ASSERT_TRUE(got);
    auto [s, i] = *got;
    EXPECT_EQ(i, next[s]++);
  }
  for (auto& thread : threads) thread.join();
  auto last = receiver.recv();
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error(), RecvError::Disconnected);
}

TEST(Channel, TellsTimeoutFromDisconnected) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_EQ(receiver.try_recv().error(), RecvError::Empty);
  EXPECT_EQ(receiver.recv_timeout(kBlink).error(), RecvError::Timeout);
  EXPECT_EQ(receiver.recv_timeout(-1s).error(), RecvError::Timeout);

  // Values sent before the last sender went are still delivered, then the channel reports Disconnected.
  Sender<int> copy = sender;
  sender = Sender<int>();
  EXPECT_EQ(receiver.recv_timeout(kBlink).error(), RecvError::Timeout);  // the copy still counts
  ASSERT_TRUE(copy.send(1));
  ASSERT_TRUE(copy.send(2));
  { Sender<int> moved = std::move(copy); }
  EXPECT_EQ(*receiver.try_recv(), 1);
  EXPECT_EQ(*receiver.recv_timeout(kBlink), 2);
  EXPECT_EQ(receiver.try_recv().error(), RecvError::Disconnected);
  EXPECT_EQ(receiver.recv_timeout(kBlink).error(), RecvError::Disconnected);
}

TEST(Channel, WaitingReceiverWakesWhenTheLastSenderGoes) {
  auto [sender, receiver] = make_channel<int>();
  std::thread dropper([sender = std::move(sender)]() mutable {
    std::this_thread::sleep_for(kBlink);
    sender = Sender<int>();
  });
  // No limit at all, and a limit so large that now + limit overflows: both must end by disconnection.
  EXPECT_EQ(receiver.recv_timeout(Clock::duration::max()).error(), RecvError::Disconnected);
  EXPECT_EQ(receiver.recv().error(), RecvError::Disconnected);
  dropper.join();
}

TEST(Channel, DroppedReceiverRefusesSendsAndReleasesQueuedReplies) {
  auto [sender, receiver] = make_channel<Command>();
  auto [reply, answer] = make_reply<int>();
  ASSERT_TRUE(sender.send(Command{1, std::move(reply)}));
  EXPECT_FALSE(sender.is_closed());
  receiver = Receiver<Command>();
  EXPECT_TRUE(sender.is_closed());
  EXPECT_FALSE(sender.send(Command{2, {}}));
  // The queued command's reply sender went with it: whoever waits for that answer is told at once.
  EXPECT_EQ(answer.recv_timeout(kPatience).error(), RecvError::Disconnected);
}

TEST(Reply, AnswersOnceOrTellsThatNoAnswerWillCome) {
  {
    auto [reply, answer] = make_reply<std::string>();
    EXPECT_TRUE(reply.is_open());
    EXPECT_EQ(answer.recv_timeout(kBlink).error(), RecvError::Timeout);
    EXPECT_TRUE(reply.send("paused"));
    EXPECT_FALSE(reply.send("again"));
    EXPECT_FALSE(reply.is_open());
    EXPECT_EQ(*answer.recv_timeout(kPatience), "paused");
    EXPECT_EQ(answer.try_recv().error(), RecvError::Disconnected);
  }
  {
    auto [reply, answer] = make_reply<std::string>();
    std::thread worker([reply = std::move(reply)]() mutable {
      std::this_thread::sleep_for(kBlink);
      // Ends without answering.
    });
    EXPECT_EQ(answer.recv_timeout(kPatience).error(), RecvError::Disconnected);
    worker.join();
  }
  {
    auto [reply, answer] = make_reply<int>();
    { auto gone = std::move(answer); }
    EXPECT_FALSE(reply.is_open());
    EXPECT_FALSE(reply.send(1));
  }
}

TEST(Reply, WorkerThreadAnswersThroughACommandChannel) {
  auto [commands, inbox] = make_channel<Command>();
  std::thread worker([inbox = std::move(inbox)]() mutable {
    while (auto command = inbox.recv()) command->reply.send(command->value * 2);
  });
  for (int value : {1, 2, 3}) {
    auto [reply, answer] = make_reply<int>();
    ASSERT_TRUE(commands.send(Command{value, std::move(reply)}));
    EXPECT_EQ(*answer.recv_timeout(kPatience), value * 2);
  }
  commands = Sender<Command>();
  worker.join();
}

TEST(Notify, KeepsOnePermitAndWakesAWaiter) {
  Notify notify;
  EXPECT_FALSE(notify.wait_for(kBlink));
  notify.notify_one();
  notify.notify_one();
  EXPECT_TRUE(notify.wait_for(0ms));
  EXPECT_FALSE(notify.try_take());  // two notifications before a wait make one permit
  EXPECT_FALSE(notify.wait_for(kBlink));

  std::thread notifier([&] {
    std::this_thread::sleep_for(kBlink);
    notify.notify_one();
  });
  notify.wait();
  notifier.join();
  EXPECT_FALSE(notify.try_take());
}

TEST(Notify, NoWakeUpIsLostBetweenThreads) {
  Notify ping, pong;
  constexpr int kRounds = 2'000;
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!ping.wait_for(kPatience)) return;
      pong.notify_one();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.notify_one();
    ASSERT_TRUE(pong.wait_for(kPatience)) << "round " << i;
  }
  other.join();
}

TEST(Watch, ReadersSeeTheLatestValueAndWaitForNewerOnes) {
  Watch<std::string> status("disabled");
  EXPECT_EQ(status.read().version, 0u);
  EXPECT_EQ(status.get(), "disabled");
  EXPECT_FALSE(status.wait_changed(0, kBlink));

  EXPECT_FALSE(status.set_if_changed("disabled"));
  EXPECT_EQ(status.version(), 0u);
  EXPECT_TRUE(status.set_if_changed("tracking"));
  EXPECT_EQ(status.set("paused"), 2u);

  // A reader that saw an older version gets the latest at once, not each step.
  auto seen = status.wait_changed(0, kBlink);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->value, "paused");
  EXPECT_EQ(seen->version, 2u);

  std::thread writer([&] {
    std::this_thread::sleep_for(kBlink);
    status.set("tracking");
  });
  auto next = status.wait_changed(2, kPatience);
  writer.join();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->value, "tracking");
  EXPECT_EQ(next->version, 3u);
}

TEST(Mutex, ExceptionEscapingTheHolderPoisonsIt) {
  Mutex<std::vector<int>> guarded(std::vector<int>{1});
  try {
    auto guard = guarded.lock();
    guard->push_back(2);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(guarded.is_poisoned());
  {
    auto guard = guarded.lock();
    EXPECT_TRUE(guard.poisoned());
    EXPECT_EQ(guard->size(), 2u);  // the half-changed value is still reachable for repair
  }
  bool ran = false;
  auto result = guarded.with([&](std::vector<int>&) { ran = true; });
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);

  guarded.clear_poison();
  EXPECT_EQ(*guarded.with([](std::vector<int>& v) { return v.size(); }), 2u);
  EXPECT_FALSE(guarded.lock().poisoned());
}

TEST(Mutex, OnlyAnEscapingExceptionPoisons) {
  Mutex<int> guarded(0);
  {
    auto guard = guarded.lock();
    try {
      throw std::runtime_error("handled inside");
    } catch (const std::runtime_error&) {
      *guard = 1;
    }
    auto moved = std::move(guard);
    moved.unlock();
  }
  EXPECT_FALSE(guarded.is_poisoned());

  // A lock taken and released normally by a destructor that runs during another exception's unwinding.
  struct LocksOnUnwind {
    Mutex<int>& m;
    ~LocksOnUnwind() { *m.lock() += 1; }
  };
  try {
    LocksOnUnwind locker{guarded};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(guarded.is_poisoned());
  EXPECT_EQ(*guarded.lock(), 2);

  // An exception from `with` poisons and reaches the caller.
  EXPECT_THROW((void)guarded.with([](int&) -> int { throw std::logic_error("bad"); }), std::logic_error);
  EXPECT_TRUE(guarded.is_poisoned());
}

TEST(Mutex, TryLockFailsWhileHeld) {
  Mutex<int> guarded(0);
  auto held = guarded.lock();
  std::thread other([&] { EXPECT_FALSE(guarded.try_lock().has_value()); });
  other.join();
  held.unlock();
  EXPECT_TRUE(guarded.try_lock().has_value());
}

TEST(NamedThread, OsKeepsFifteenBytesTheRegistryTheWholeName) {
  const struct {
    std::string name;
    std::string os_name;
  } cases[] = {
      {"quv-tracker", "quv-tracker"},
      {"quv-session-watch", "quv-session-wat"},
      {"quv-toast-activator", "quv-toast-activ"},
      {"quv-0123456789ab", "quv-0123456789a"},
      {"quv-12345678901\xc3\xa9", "quv-12345678901"},   // "é" would straddle byte 15
      {"quv-123456789\xc3\xa9xy", "quv-123456789\xc3\xa9"},  // ends exactly at byte 15
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_thread_name(c.name), c.os_name);
    auto [reply, answer] = make_reply<std::pair<std::string, std::string>>();
    auto thread = spawn_named(c.name, [reply = std::move(reply)]() mutable {
      char os[16] = {};
      pthread_getname_np(pthread_self(), os, sizeof os);
      reply.send({os, current_thread_name()});
    });
    ASSERT_TRUE(thread) << thread.error();
    EXPECT_EQ(thread->name(), c.name);
    auto seen = answer.recv_timeout(kPatience);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->first, c.os_name);
    EXPECT_EQ(seen->second, c.name);
    thread->join();
  }
}

TEST(NamedThread, RegistryListsRunningThreads) {
  Notify release;
  auto [reply, started] = make_reply<int>();
  auto thread = spawn_named("quv-voice-capture", [&release, reply = std::move(reply)]() mutable {
    reply.send(1);
    release.wait();
  });
  ASSERT_TRUE(thread);
  ASSERT_TRUE(started.recv_timeout(kPatience));
  auto names = running_thread_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "quv-voice-capture"), names.end());
  release.notify_one();
  thread->join();
  names = running_thread_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "quv-voice-capture"), names.end());
}

TEST(NamedThread, HonoursStackSizeAndReportsFailure) {
  constexpr size_t kEightMiB = 8 * 1024 * 1024;
  auto [reply, answer] = make_reply<size_t>();
  ThreadOptions options;
  options.stack_size = kEightMiB;
  auto thread = spawn_named("quv-context", [reply = std::move(reply)]() mutable {
    pthread_attr_t attributes;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    reply.send(size);
  });
  ASSERT_TRUE(thread);
  EXPECT_GE(*answer.recv_timeout(kPatience), kEightMiB);
  thread->join();

  options.stack_size = 1;  // below the system's minimum
  auto refused = spawn_named("quv-too-small", [] {}, options);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  auto names = running_thread_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "quv-too-small"), names.end());
}

// A thread kept by an owner that starts it after construction and joins it when it goes.
struct Owner {
  Notify release;
  NamedThread worker;
  ~Owner() {
    release.notify_one();
    worker.join();
  }
};

TEST(NamedThread, AMemberTakesAThreadByMoveAndJoinsIt) {
  {
    Owner owner;
    EXPECT_FALSE(owner.worker.joinable());
    auto started = spawn_named("quv-owned", [&owner] { owner.release.wait(); });
    ASSERT_TRUE(started);
    owner.worker = std::move(*started);
    EXPECT_FALSE(started->joinable());
    EXPECT_TRUE(owner.worker.joinable());
    EXPECT_EQ(owner.worker.name(), "quv-owned");
    auto names = running_thread_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "quv-owned"), names.end());
  }
  auto names = running_thread_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "quv-owned"), names.end());
}

TEST(NamedThread, EscapingExceptionIsLoggedAndEndsOnlyThatThread) {
  log::Capture capture;
  auto thread = spawn_named("quv-failing", [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_TRUE(capture.contains(log::Level::Error, "quv_core::sync", "thread quv-failing ended by an error: boom"));
}

}  // namespace
}  // namespace quv::sync::sync_test
