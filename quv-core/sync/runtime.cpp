#include "quv-core/sync/runtime.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <mutex>
#include <string>
#include <unordered_set>

#include "quv-core/log/log.hpp"

namespace quv::sync {

constexpr std::string_view kTarget = "quv_core::runtime";

namespace detail {

// A parked coroutine. It completes once: woken (true), timed out (false), or abandoned at shutdown (dropped).
// Its timer lives on a strand of its own, so arming, cancelling and expiry never run at the same time.
class AsyncWaiter : public std::enable_shared_from_this<AsyncWaiter> {
 public:
  AsyncWaiter();
  ~AsyncWaiter();

  std::mutex mutex;
  bool fired = false;
  std::function<void(bool)> complete;  // set while the coroutine is parked
  std::optional<asio::steady_timer> timer;
  asio::execution_context* context = nullptr;
};

namespace {

struct WaiterRegistry {
  std::mutex mutex;
  std::unordered_set<AsyncWaiter*> waiters;
};

WaiterRegistry& waiter_registry() {
  static auto* instance = new WaiterRegistry;
  return *instance;
}

void time_out(const std::shared_ptr<AsyncWaiter>& waiter) {
  std::function<void(bool)> complete;
  {
    std::lock_guard lock(waiter->mutex);
    if (waiter->fired) return;
    waiter->fired = true;
    complete = std::move(waiter->complete);
  }
  if (complete) complete(false);
}

// Releases the coroutines parked by tasks of `context` (its workers are joined): their frames are destroyed
// while the io_context still exists, and a later wake finds them fired.
void abandon_waiters(asio::execution_context& context) {
  std::vector<std::shared_ptr<AsyncWaiter>> mine;
  {
    WaiterRegistry& registry = waiter_registry();
    std::lock_guard lock(registry.mutex);
    for (AsyncWaiter* waiter : registry.waiters) {
      if (waiter->context != &context) continue;
      if (auto alive = waiter->weak_from_this().lock()) mine.push_back(std::move(alive));
    }
  }
  for (auto& waiter : mine) {
    std::function<void(bool)> complete;
    {
      std::lock_guard lock(waiter->mutex);
      waiter->fired = true;
      complete = std::move(waiter->complete);
      waiter->timer.reset();
    }
  }
}

}  // namespace

AsyncWaiter::AsyncWaiter() {
  WaiterRegistry& registry = waiter_registry();
  std::lock_guard lock(registry.mutex);
  registry.waiters.insert(this);
}

AsyncWaiter::~AsyncWaiter() {
  WaiterRegistry& registry = waiter_registry();
  std::lock_guard lock(registry.mutex);
  registry.waiters.erase(this);
}

std::shared_ptr<AsyncWaiter> make_async_waiter() { return std::make_shared<AsyncWaiter>(); }

void wake(AsyncWaiter& waiter) {
  std::function<void(bool)> complete;
  {
    std::lock_guard lock(waiter.mutex);
    if (waiter.fired) return;
    waiter.fired = true;
    complete = std::move(waiter.complete);
    if (waiter.timer) {
      asio::post(waiter.timer->get_executor(), [self = waiter.shared_from_this()] {
        if (self->timer) self->timer->cancel();
      });
    }
  }
  if (complete) complete(true);
}

namespace {

// Parks the coroutine that awaits it. A named type, not a lambda, and built outside any coroutine: GCC 12 destroys
// the captures of a lambda written inside a co_await expression twice.
struct ParkInitiation {
  std::shared_ptr<AsyncWaiter> waiter;
  std::optional<Clock::time_point> deadline;

  // Runs after the coroutine has suspended, and this object lives in a frame that ends as soon as the coroutine
  // resumes, which a wake on another thread may do before this returns: so the work below uses copies on this
  // thread's stack, never members.
  template <class Handler>
  void operator()(Handler handler) {
    const std::shared_ptr<AsyncWaiter> parked = waiter;
    const std::optional<Clock::time_point> until = deadline;
    auto executor = asio::get_associated_executor(handler);
    auto shared = std::make_shared<Handler>(std::move(handler));
    std::lock_guard lock(parked->mutex);
    parked->context = &asio::query(executor, asio::execution::context);
    if (parked->fired) {
      asio::post(executor, [shared] { std::move(*shared)(true); });
      return;
    }
    parked->complete = [shared, executor](bool woken) {
      asio::post(executor, [shared, woken] { std::move(*shared)(woken); });
    };
    if (until) {
      parked->timer.emplace(asio::make_strand(executor));
      // Armed under the waiter's lock, so the arming is on the strand before any cancel a wake posts.
      asio::post(parked->timer->get_executor(), [parked, at = *until] {
        if (!parked->timer) return;
        parked->timer->expires_at(at);
        parked->timer->async_wait([parked](const boost::system::error_code& error) {
          if (!error) time_out(parked);
        });
      });
    }
  }
};

}  // namespace

asio::awaitable<bool> async_park(std::shared_ptr<AsyncWaiter> waiter, std::optional<Clock::time_point> deadline) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(ParkInitiation{std::move(waiter), deadline},
                                                                          asio::use_awaitable);
}

void report_failure(const char* what, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    log::error(kTarget, "{} ended by an error: {}", what, e.what());
  } catch (...) {
    log::error(kTarget, "{} ended by an unknown error", what);
  }
}

}  // namespace detail

Runtime::Runtime(RuntimeOptions options) : work_(asio::make_work_guard(io_)) {
  const size_t workers = std::max<size_t>(options.worker_threads, 1);
  const size_t blocking = std::max<size_t>(options.blocking_threads, 1);
  for (size_t i = 1; i <= workers; ++i) {
    auto thread = spawn_named("quv-async-" + std::to_string(i), [this] { io_.run(); });
    if (thread) workers_.push_back(std::move(*thread));
    else log::error(kTarget, "async worker not started: {}", thread.error());
  }
  for (size_t i = 1; i <= blocking; ++i) {
    auto thread = spawn_named("quv-blocking-" + std::to_string(i), [this] { pool_.attach(); });
    if (thread) blocking_.push_back(std::move(*thread));
    else log::error(kTarget, "blocking worker not started: {}", thread.error());
  }
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  // The pool first: no queued blocking job starts once shutdown has begun.
  pool_.stop();
  work_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
  for (auto& worker : blocking_) worker.join();
  detail::abandon_waiters(io_);
}

asio::awaitable<void> sleep_for(Clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<void> sleep_until(Clock::time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<bool> async_wait(Notify& notify, std::optional<Clock::duration> timeout) {
  const auto deadline = timeout ? deadline_after(*timeout) : std::nullopt;
  for (;;) {
    auto waiter = detail::make_async_waiter();
    if (notify.take_or_park(waiter)) co_return true;
    if (!co_await detail::async_park(waiter, deadline)) {
      notify.unpark(waiter);
      co_return notify.try_take();
    }
  }
}

}  // namespace quv::sync
