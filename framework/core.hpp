// The framework's internals shared by the handle, the IPC layer and the built-in plugins. Not for the program.
#pragma once

#include <atomic>
#include <future>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "framework/app.hpp"
#include "framework/backend.hpp"

namespace quv::fw::detail {

struct ResolverState;

struct PageListener {
  std::string event;
  std::string label;  // the window of the page that listens
  uint64_t page = 0;
  std::optional<std::string> target;  // none: "any"
};

struct NativeListener {
  std::string event;
  std::function<void(const Event&)> handler;
};

struct WindowRecord {
  std::string label;
  std::unique_ptr<NativeWindow> native;
  uint64_t page = 0;
  // Known only to this window's bridge: a message carrying another window's key is not this window's page.
  std::string invoke_key;
};

// 32 hexadecimal digits from the system's random source.
std::string make_invoke_key();

class Core;
// Main thread, at the end of the run: removes the program's tray icons (framework/tray.cpp).
void close_trays(Core& core);

class Core : public WindowHost, public std::enable_shared_from_this<Core> {
 public:
  Core(std::shared_ptr<Backend> backend, Context context);
  ~Core() override;

  // WindowHost
  void on_close_requested(const std::string& label) override;
  void on_window_destroyed(const std::string& label) override;
  void on_focus_changed(const std::string& label, bool focused) override;
  void on_page_loading(const std::string& label) override;
  void on_page_message(const std::string& label, const MessageSource& source, std::string_view text) override;
  NavigationPolicy navigation_policy(const std::string& label, std::string_view url) override;
  Result<std::filesystem::path> download_destination(const std::string& label,
                                                     std::string_view suggested_name) override;
  void download_finished(const std::string& label, const std::filesystem::path& path, const Result<>& outcome) override;
  std::optional<AssetResponse> serve_asset(const std::string& label, std::string_view path) override;
  std::string bridge_script(const std::string& label) override;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  void post(std::function<void()> task) { backend_->post(std::move(task)); }

  // Runs `work` with the window's record on the main thread and answers its result. From another thread a query
  // (`wait`) waits for the main thread; a change is queued and answers success at once.
  template <class T>
  Result<T> with_window(const std::string& label, bool wait, std::function<Result<T>(WindowRecord&)> work);

  // Runs `work` on the main thread and waits for its value (at once when already there).
  template <class T>
  T on_main(std::function<T()> work) {
    if (on_main_thread()) return work();
    auto done = std::make_shared<std::promise<T>>();
    auto future = done->get_future();
    post([done, work = std::move(work)] { done->set_value(work()); });
    return future.get();
  }

  Result<Window> create_window(const WindowConfig& config);  // main thread
  std::vector<std::string> window_labels() const;
  bool has_window(std::string_view label) const;
  std::optional<uint64_t> page_of(std::string_view label) const;
  void close_window(const std::string& label);  // main thread
  // Main thread: takes the window out at once and lets its native window go on the next turn.
  void destroy_window(const std::string& label);

  void emit(std::optional<std::string> target, std::string event, Json payload, bool from_page = false);
  ListenerId listen_native(std::string event, std::function<void(const Event&)> handler);
  void unlisten_native(ListenerId id);
  // As emit to `label`, when a page of that window listens for the event; while none does (its page still loading)
  // the event is held, the latest of each name, for the first that will, until the window goes.
  void emit_when_heard(std::string label, std::string event, Json payload);
  ListenerId listen_page(PageListener listener);
  bool unlisten_page(const std::string& label, ListenerId id);

  // Hands a message to a page if that page is still the window's current document. Any thread.
  void deliver(const std::string& label, uint64_t page, Json message);

  void request_exit(int code);
  int run(RunCallback callback);
  // The run callback's Exit with exit_code_, at most once.
  void deliver_exit();

  Plugin* find_plugin(std::string_view name) const;
  // Drops the plugins (last, in reverse order of registration) so that their handles release the core.
  void release_plugins();
  Monitor monitor_for(const Rect& window_rect) const;

  std::shared_ptr<Backend> backend_;
  Context context_;
  StateRegistry states_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::unique_ptr<Plugin>> builtins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::vector<WindowEventHandler> window_event_handlers_;
  std::thread::id main_thread_;
  std::filesystem::path data_dir_;
  std::filesystem::path config_dir_;
  std::string executable_path_;
  std::vector<std::string> args_;

 private:
  void dispatch(const std::string& label, uint64_t page, const Json& message);
  // Answers a message that cannot be read with a refusal, when it carries the window's key and an id; false when
  // it does not (such a message is dropped).
  bool refuse_unreadable(const std::string& label, uint64_t page, const std::string& invoke_key, std::string_view text,
                         const std::string& reason);
  void run_command(const std::shared_ptr<ResolverState>& state, const Json& message);
  void fail_command(const std::shared_ptr<ResolverState>& state, std::string_view reason);
  void deliver_event(const Event& event);
  // Takes the window and its page listeners out; null when there is no such window.
  std::unique_ptr<WindowRecord> take_window(const std::string& label);
  // Tells plugins and handlers; the event comes back with what they did to it (a prevented close).
  WindowEvent announce_window_event(const std::string& label, WindowEventKind kind);

  mutable std::mutex windows_mutex_;  // guards the map's shape; records are touched on the main thread only
  std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> windows_;

  std::mutex listeners_mutex_;
  std::atomic<ListenerId> next_listener_{1};
  std::map<ListenerId, NativeListener> native_listeners_;
  std::map<ListenerId, PageListener> page_listeners_;
  // Events for a window whose page does not listen yet (emit_when_heard).
  struct HeldEvent {
    std::string label;
    std::string event;
    Json payload;
  };
  std::vector<HeldEvent> held_events_;

  std::atomic<bool> exit_requested_{false};
  std::atomic<bool> exit_delivered_{false};  // the run callback's Exit, once whichever way the run ends
  int exit_code_ = 0;
  RunCallback run_callback_;
};

template <class T>
Result<T> Core::with_window(const std::string& label, bool wait, std::function<Result<T>(WindowRecord&)> work) {
  auto run = [weak = weak_from_this(), label, work = std::move(work)]() -> Result<T> {
    auto core = weak.lock();
    if (!core) return fail("the application has ended");
    WindowRecord* record = nullptr;
    {
      std::lock_guard lock(core->windows_mutex_);
      auto found = core->windows_.find(label);
      if (found != core->windows_.end()) record = found->second.get();
    }
    if (!record) return fail("window not found: " + label);
    return work(*record);
  };
  if (on_main_thread()) return run();
  if constexpr (std::is_void_v<T>) {
    if (!wait) {
      if (!has_window(label)) return fail("window not found: " + label);
      post([run = std::move(run)] { (void)run(); });
      return {};
    }
  }
  auto done = std::make_shared<std::promise<Result<T>>>();
  auto future = done->get_future();
  post([run = std::move(run), done] { done->set_value(run()); });
  return future.get();
}

// The message the bridge expects for each kind of answer.
Json answer_ok(uint64_t id, Json value);
Json answer_bytes(uint64_t id, const Bytes& body);
Json answer_error(uint64_t id, Json value);

std::string base64_encode(const Bytes& bytes);
std::optional<Bytes> base64_decode(std::string_view text);

struct ResolverState {
  std::weak_ptr<Core> core;
  std::string label;
  uint64_t page = 0;
  uint64_t id = 0;
  std::string command;
  std::atomic<bool> answered{false};
  ~ResolverState();
};

struct ChannelTarget {
  std::weak_ptr<Core> core;
  std::string label;
  uint64_t page = 0;
  uint64_t id = 0;
};

std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_webview_plugin();
std::unique_ptr<Plugin> make_app_plugin();

}  // namespace quv::fw::detail
