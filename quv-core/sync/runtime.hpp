// The async runtime: one Asio io_context run by a few worker threads ("quv-async-N"), a thread_pool as the
// blocking pool ("quv-blocking-N"), C++20 coroutine tasks, timers, and coroutine forms of the sync primitives'
// waits. Asio is heavy to compile: include this header only where tasks are written.
//
// Two rules for writing tasks (both are memory faults otherwise, not style):
// - A coroutine lambda's captures live in the closure object, not in the coroutine: a task made from a temporary
//   lambda with captures reads freed memory. Give tasks their state as parameters (copied into the frame).
// - GCC 12 destroys the captures of a lambda written inside a co_await expression twice. Name it first:
//     auto job = [path] { return read_file(path); };
//     auto text = co_await runtime.run_blocking(std::move(job));   // not run_blocking([path] { ... })
//
//   quv::sync::Runtime runtime;
//   runtime.spawn(upload_loop(runtime, wake));                       // asio::awaitable<void>
//   auto ssid = co_await runtime.run_blocking(read_ssid);            // Expected<T, TaskFailed>
//   if (co_await quv::sync::async_wait(*wake, std::chrono::minutes(5))) ...
//
// GCC 12 destroys an aggregate or a capturing lambda twice when it is built as a temporary inside a statement
// that holds a co_await (`co_await runtime.run_blocking([text] {...})` frees `text` twice). Name such values first:
//   auto job = [text] { return text.size(); };
//   auto size = co_await runtime.run_blocking(std::move(job));
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "quv-core/expected/expected.hpp"
#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/sync/wait.hpp"
#include "quv-core/sync/watch.hpp"

namespace quv::sync {

namespace asio = boost::asio;

// The value of a task or job that returns nothing.
struct Unit {
  bool operator==(const Unit&) const = default;
};
template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, Unit, T>;

// A blocking job that ended by an exception (it is logged) instead of returning.
struct TaskFailed {};

namespace detail {
void report_failure(const char* what, std::exception_ptr error);
asio::awaitable<bool> async_park(std::shared_ptr<AsyncWaiter> waiter, std::optional<Clock::time_point> deadline);

template <class F>
Expected<TaskValue<std::invoke_result_t<F&>>, TaskFailed> invoke_catching(F& fn) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      fn();
      return Unit{};
    } else {
      return fn();
    }
  } catch (...) {
    report_failure("blocking job", std::current_exception());
    return unexpected(TaskFailed{});
  }
}
}  // namespace detail

struct RuntimeOptions {
  size_t worker_threads = 2;
  size_t blocking_threads = 4;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Shuts down if that has not happened yet.
  ~Runtime();

  asio::io_context& context() { return io_; }
  asio::io_context::executor_type executor() { return io_.get_executor(); }

  // Starts a coroutine task on the workers. Its result arrives on the receiver, which may be dropped; a task that
  // ends by an exception (logged) or is dropped at shutdown gives Disconnected.
  template <class T>
  ReplyReceiver<TaskValue<T>> spawn(asio::awaitable<T> task) {
    auto [sender, receiver] = make_reply<TaskValue<T>>();
    if constexpr (std::is_void_v<T>) {
      asio::co_spawn(io_, std::move(task), [sender = std::move(sender)](std::exception_ptr error) mutable {
        if (error) return detail::report_failure("task", error);
        sender.send(Unit{});
      });
    } else {
      asio::co_spawn(io_, std::move(task), [sender = std::move(sender)](std::exception_ptr error, T value) mutable {
        if (error) return detail::report_failure("task", error);
        sender.send(std::move(value));
      });
    }
    return std::move(receiver);
  }

  // Runs a plain function on a worker.
  template <class F>
  void post(F fn) {
    asio::post(io_, std::move(fn));
  }

  // Runs `fn` on the blocking pool, for callers outside coroutines. Same result rules as spawn.
  template <class F>
  ReplyReceiver<TaskValue<std::invoke_result_t<F&>>> spawn_blocking(F fn) {
    auto [sender, receiver] = make_reply<TaskValue<std::invoke_result_t<F&>>>();
    asio::post(pool_, [fn = std::move(fn), sender = std::move(sender)]() mutable {
      auto result = detail::invoke_catching(fn);
      if (result) sender.send(std::move(*result));
    });
    return std::move(receiver);
  }

  // From a coroutine: runs `fn` on the blocking pool and resumes on the workers with its value, or TaskFailed.
  // (Not a coroutine itself, so the lambda below is never part of a co_await expression; see the note above.)
  template <class F>
  asio::awaitable<Expected<TaskValue<std::invoke_result_t<F&>>, TaskFailed>> run_blocking(F fn) {
    using Result = Expected<TaskValue<std::invoke_result_t<F&>>, TaskFailed>;
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(
        [this](auto handler, F job) {
          auto resume_on = asio::get_associated_executor(handler, io_.get_executor());
          asio::post(pool_, [handler = std::move(handler), job = std::move(job), resume_on]() mutable {
            Result result = detail::invoke_catching(job);
            { [[maybe_unused]] F finished = std::move(job); }  // the job's captures go before the caller resumes
            asio::post(resume_on, [handler = std::move(handler), result = std::move(result)]() mutable {
              std::move(handler)(std::move(result));
            });
          });
        },
        asio::use_awaitable, std::move(fn));
  }

  // Orderly stop: the workers stop (tasks are dropped at their next suspension), running blocking jobs finish,
  // queued ones are dropped, and coroutines parked on sync primitives are released. Idempotent.
  void shutdown();

 private:
  asio::io_context io_;
  asio::thread_pool pool_{0};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<NamedThread> workers_;
  std::vector<NamedThread> blocking_;
  bool stopped_ = false;
};

// Timers for tasks.
asio::awaitable<void> sleep_for(Clock::duration duration);
asio::awaitable<void> sleep_until(Clock::time_point deadline);

// Takes the Notify's permit: true when taken, false when `timeout` (if any) passed first.
asio::awaitable<bool> async_wait(Notify& notify, std::optional<Clock::duration> timeout = std::nullopt);

// Receives from a channel or reply from a coroutine: the value, Timeout, or Disconnected.
template <class T>
asio::awaitable<Expected<T, RecvError>> async_recv(Receiver<T>& receiver,
                                                   std::optional<Clock::duration> timeout = std::nullopt) {
  const auto deadline = timeout ? deadline_after(*timeout) : std::nullopt;
  for (;;) {
    auto waiter = detail::make_async_waiter();
    auto got = receiver.try_recv_or_park(waiter);
    if (got || got.error() != RecvError::Empty) co_return got;
    if (!co_await detail::async_park(waiter, deadline)) {
      receiver.unpark(waiter);
      auto last = receiver.try_recv();
      if (!last && last.error() == RecvError::Empty) co_return unexpected(RecvError::Timeout);
      co_return last;
    }
  }
}

// Receives from whichever of two receivers has something first: a value, or Disconnected once that one's senders
// are all gone. When both are ready, the one named by `second_first` is taken (callers that want no channel to have
// priority choose it at random for every call).
template <class A, class B>
asio::awaitable<std::variant<Expected<A, RecvError>, Expected<B, RecvError>>> async_recv_either(
    Receiver<A>& first, Receiver<B>& second, bool second_first = false) {
  using Either = std::variant<Expected<A, RecvError>, Expected<B, RecvError>>;
  const auto ready = [](const auto& got) { return got || got.error() != RecvError::Empty; };
  for (;;) {
    auto waiter = detail::make_async_waiter();
    if (second_first) {
      auto got = second.try_recv_or_park(waiter);
      if (ready(got)) co_return Either(std::in_place_index<1>, std::move(got));
    }
    auto got_first = first.try_recv_or_park(waiter);
    if (ready(got_first)) {
      second.unpark(waiter);
      co_return Either(std::in_place_index<0>, std::move(got_first));
    }
    if (!second_first) {
      auto got = second.try_recv_or_park(waiter);
      if (ready(got)) {
        first.unpark(waiter);
        co_return Either(std::in_place_index<1>, std::move(got));
      }
    }
    (void)co_await detail::async_park(waiter, std::nullopt);
    first.unpark(waiter);
    second.unpark(waiter);
  }
}

// Waits for a version of the watch above `seen`; nothing when `timeout` passed first.
template <class T>
asio::awaitable<std::optional<Versioned<T>>> async_changed(Watch<T>& watch, uint64_t seen,
                                                           std::optional<Clock::duration> timeout = std::nullopt) {
  const auto deadline = timeout ? deadline_after(*timeout) : std::nullopt;
  for (;;) {
    auto waiter = detail::make_async_waiter();
    if (auto newer = watch.read_newer_or_park(seen, waiter)) co_return newer;
    if (!co_await detail::async_park(waiter, deadline)) {
      watch.unpark(waiter);
      auto current = watch.read();
      if (current.version > seen) co_return current;
      co_return std::nullopt;
    }
  }
}

}  // namespace quv::sync
