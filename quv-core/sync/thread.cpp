#include "quv-core/sync/thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "quv-core/log/log.hpp"

namespace quv::sync {
namespace {

struct Registry {
  std::mutex mutex;
  uint64_t next = 1;
  std::map<uint64_t, std::string> running;  // keyed by start order
};

Registry& registry() {
  static auto* instance = new Registry;  // never destroyed: detached threads may end during static destruction
  return *instance;
}

thread_local const std::string* t_full_name = nullptr;

struct Start {
  std::unique_ptr<detail::ThreadBody> body;
  std::string name;
  uint64_t key;
};

void* thread_main(void* argument) {
  std::unique_ptr<Start> start(static_cast<Start*>(argument));
  pthread_setname_np(pthread_self(), os_thread_name(start->name).c_str());
  t_full_name = &start->name;
  try {
    start->body->run();
  } catch (const std::exception& e) {
    log::error("quv_core::sync", "thread {} ended by an error: {}", start->name, e.what());
  } catch (...) {
    log::error("quv_core::sync", "thread {} ended by an unknown error", start->name);
  }
  start->body.reset();  // the body's captures go before the thread leaves the registry
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.running.erase(start->key);
  }
  t_full_name = nullptr;
  return nullptr;
}

}  // namespace

struct NamedThread::State {
  pthread_t handle;
  std::string name;
};

NamedThread::NamedThread() noexcept = default;
NamedThread::NamedThread(NamedThread&&) noexcept = default;

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
  if (this != &other) {
    detach();
    state_ = std::move(other.state_);
  }
  return *this;
}

NamedThread::~NamedThread() { detach(); }

void NamedThread::join() {
  if (!state_) return;
  pthread_join(state_->handle, nullptr);
  state_.reset();
}

void NamedThread::detach() {
  if (!state_) return;
  pthread_detach(state_->handle);
  state_.reset();
}

const std::string& NamedThread::name() const {
  static const std::string none;
  return state_ ? state_->name : none;
}

std::string os_thread_name(std::string_view name) {
  constexpr size_t kLimit = 15;
  if (name.size() <= kLimit) return std::string(name);
  size_t end = kLimit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

Expected<NamedThread, std::string> spawn_thread(std::string name, std::unique_ptr<detail::ThreadBody> body,
                                                ThreadOptions options) {
  Registry& r = registry();
  auto start = std::make_unique<Start>(Start{std::move(body), name, 0});
  {
    std::lock_guard lock(r.mutex);
    start->key = r.next++;
    r.running.emplace(start->key, name);
  }
  const uint64_t key = start->key;
  auto forget = [&] {
    std::lock_guard lock(r.mutex);
    r.running.erase(key);
  };

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (options.stack_size != 0) {
    if (const int code = pthread_attr_setstacksize(&attributes, options.stack_size); code != 0) {
      pthread_attr_destroy(&attributes);
      forget();
      return unexpected(std::string(std::strerror(code)));
    }
  }
  pthread_t handle;
  const int code = pthread_create(&handle, &attributes, thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (code != 0) {
    forget();
    return unexpected(std::string(std::strerror(code)));
  }
  start.release();  // the thread owns it now

  NamedThread thread;
  thread.state_ = std::make_unique<NamedThread::State>(NamedThread::State{handle, std::move(name)});
  return thread;
}

std::string current_thread_name() {
  if (t_full_name != nullptr) return *t_full_name;
  char buffer[16] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

std::vector<std::string> running_thread_names() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  names.reserve(r.running.size());
  for (const auto& [key, name] : r.running) names.push_back(name);
  return names;
}

}  // namespace quv::sync
