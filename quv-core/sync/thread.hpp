// Named threads. Linux keeps 15 bytes of a thread's name, so the full name is also kept in a process-wide
// registry, where logs and tests read it.
#pragma once

#include <cstddef>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/expected/expected.hpp"

namespace quv::sync {

struct ThreadOptions {
  size_t stack_size = 0;  // bytes; 0 for the platform's default
};

namespace detail {
struct ThreadBody {
  virtual ~ThreadBody() = default;
  virtual void run() = 0;
};
template <class F>
struct ThreadBodyOf final : ThreadBody {
  explicit ThreadBodyOf(F f) : body(std::move(f)) {}
  void run() override { body(); }
  F body;
};
}  // namespace detail

class NamedThread;
Expected<NamedThread, std::string> spawn_thread(std::string name, std::unique_ptr<detail::ThreadBody> body,
                                                ThreadOptions options);

// A started thread. Dropping it without join() detaches it: the thread runs on by itself.
// Every special member is defined beside State, where it is complete: a constructor defined here would need
// State's destructor (a constructor may have to destroy the members it made).
class NamedThread {
 public:
  NamedThread() noexcept;
  NamedThread(NamedThread&&) noexcept;
  NamedThread& operator=(NamedThread&&) noexcept;
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;
  ~NamedThread();

  bool joinable() const { return state_ != nullptr; }
  // Waits for the thread's function to return.
  void join();
  void detach();
  const std::string& name() const;

  struct State;

 private:
  friend Expected<NamedThread, std::string> spawn_thread(std::string name, std::unique_ptr<detail::ThreadBody> body,
                                                         ThreadOptions options);
  std::unique_ptr<State> state_;
};

// Starts `body` on a new thread named `name` (the operating system gets its first 15 bytes, cut at a character
// boundary). `body` may be move-only. An exception escaping it is logged and ends only that thread. The error is
// the system's reason when no thread could be made.
template <class F>
Expected<NamedThread, std::string> spawn_named(std::string name, F&& body, ThreadOptions options = {}) {
  return spawn_thread(std::move(name), std::make_unique<detail::ThreadBodyOf<std::decay_t<F>>>(std::forward<F>(body)),
                      options);
}

// The calling thread's full name: from the registry for threads started by spawn_named, else the name the
// operating system keeps.
std::string current_thread_name();

// Full names of the threads started by spawn_named that are still running, in start order.
std::vector<std::string> running_thread_names();

// The name as the operating system keeps it: at most 15 bytes, never half a UTF-8 character.
std::string os_thread_name(std::string_view name);

}  // namespace quv::sync
