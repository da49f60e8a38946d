// The application handle and windows by label. Both are cheap to copy and safe to use from any thread: work on
// windows runs on the main thread (queries wait for it; changes from other threads are queued and answer at once).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config.hpp"
#include "framework/state.hpp"
#include "framework/types.hpp"

namespace quv::fw {

namespace detail {
class Core;
StateRegistry& states_of(Core& core);
}  // namespace detail

class AppHandle;
class Plugin;

class Window {
 public:
  Window(std::weak_ptr<detail::Core> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  AppHandle app() const;

  Result<> show() const;
  Result<> hide() const;
  Result<> unminimize() const;
  Result<> set_focus() const;
  Result<bool> is_visible() const;
  Result<bool> is_focused() const;
  Result<bool> is_minimized() const;
  Result<> set_size(LogicalSize size) const;
  Result<PhysicalSize> inner_size() const;
  Result<PhysicalSize> outer_size() const;
  Result<> set_position(PhysicalPosition position) const;
  Result<PhysicalPosition> outer_position() const;
  Result<double> scale_factor() const;
  Result<> set_theme(std::optional<Theme> theme) const;
  Result<Theme> theme() const;
  Result<std::string> title() const;
  Result<> print() const;
  // The monitor holding the window's centre (the primary one when none does).
  Result<Monitor> current_monitor() const;
  // Loads a path of the embedded interface in this window.
  Result<> navigate(std::string_view url) const;
  // Asks to close, as the user's close button does: the window-event hooks may prevent it.
  Result<> close() const;
  // Destroys the window without a close request (nothing can prevent it). On the main thread its label is free for
  // a new window as soon as this returns, and the native window goes on the next turn (the caller may be inside one
  // of its callbacks); from another thread the whole destruction is queued.
  Result<> destroy() const;
  // Sends an event to this window's label.
  void emit(std::string_view event, Json payload) const;

 private:
  std::weak_ptr<detail::Core> core_;
  std::string label_;
};

struct Event {
  std::string name;
  Json payload;
  std::optional<std::string> target;  // the label it was sent to; none when sent to every window
  // Sent by a page (plugin:event|emit, emit_to): it reaches other pages only, never a native listener, so that no
  // page can pass for the program itself (a forged deep link, a forged tracker status).
  bool from_page = false;
};

using ListenerId = uint64_t;

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}

  // Managed state. manage keeps the first value of a type and answers false for a second one.
  template <class T>
  bool manage(T value) const {
    return detail::states_of(*core_).manage<T>(std::make_shared<T>(std::move(value)));
  }
  template <class T>
  bool manage_shared(std::shared_ptr<T> value) const {
    return detail::states_of(*core_).manage<T>(std::move(value));
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    return detail::states_of(*core_).get<T>();
  }
  // The state or the framework's text for a state that is not managed, naming the key and the command.
  template <class T>
  Result<std::shared_ptr<T>> state(std::string_view key, std::string_view command) const {
    if (auto value = try_state<T>()) return value;
    return fail(state_not_managed_text(key, command));
  }

  // Runs `task` on the main thread, later (never inline, also when called there).
  void post(std::function<void()> task) const;
  bool on_main_thread() const;

  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;
  // Creates a window with its page; from another thread this waits for the main thread.
  Result<Window> create_window(WindowConfig config) const;

  // Events to every window or to one label; native listeners hear both. Callable from any thread.
  void emit(std::string_view event, Json payload) const;
  void emit_to(std::string_view label, std::string_view event, Json payload) const;
  // As emit_to, but a page that does not listen yet (a new window's, still loading) gets it once it does: the latest
  // of each event name is held for that window until then, or until the window goes.
  void emit_to_when_heard(std::string_view label, std::string_view event, Json payload) const;
  // Native listeners run on the main thread.
  ListenerId listen(std::string event, std::function<void(const Event&)> handler) const;
  void unlisten(ListenerId id) const;

  // The orderly exit: ends the event loop; the run callback sees the exit event. Any thread.
  void exit(int code) const;

  const Context& context() const;
  const Config& config() const;
  std::vector<Monitor> monitors() const;
  std::optional<Monitor> primary_monitor() const;
  Result<PhysicalPosition> cursor_position() const;
  std::filesystem::path app_data_dir() const;
  std::filesystem::path config_dir() const;
  std::string executable_path() const;
  const std::vector<std::string>& args() const;

  // A registered plugin by name and type (nullptr when absent or of another type).
  template <class P>
  P* plugin(std::string_view name) const {
    return dynamic_cast<P*>(find_plugin(name));
  }

  std::shared_ptr<detail::Core> core() const { return core_; }

 private:
  Plugin* find_plugin(std::string_view name) const;
  std::shared_ptr<detail::Core> core_;
};

}  // namespace quv::fw
