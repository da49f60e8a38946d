// The application builder and the running application.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/backend.hpp"
#include "framework/config.hpp"
#include "framework/handle.hpp"
#include "framework/ipc.hpp"
#include "framework/plugin.hpp"
#include "framework/types.hpp"

namespace quv::fw {

enum class RunEventKind { Ready, ExitRequested, Exit };

struct RunEvent {
  RunEventKind kind;
  int code = 0;
};

// Takes every command that no plugin owns; true when it took the call (it then answers it exactly once).
using InvokeHandler = std::function<bool(Invoke&)>;
// Runs once on the main thread after the configured windows exist; an error ends the program.
using SetupHook = std::function<Result<>(const AppHandle&)>;
using WindowEventHandler = std::function<void(const Window&, WindowEvent&)>;
using RunCallback = std::function<void(const AppHandle&, const RunEvent&)>;

class App;

class Builder {
 public:
  explicit Builder(std::shared_ptr<Backend> backend);
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  Builder& manage(T value) {
    manage_erased([value = std::make_shared<T>(std::move(value))](const AppHandle& app) mutable {
      app.manage_shared<T>(std::move(value));
    });
    return *this;
  }
  // For a state that cannot be moved (one holding a mutex).
  template <class T>
  Builder& manage_shared(std::shared_ptr<T> value) {
    manage_erased([value = std::move(value)](const AppHandle& app) mutable { app.manage_shared<T>(std::move(value)); });
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHandler handler);
  // Where stores and autostart entries go; by default $XDG_DATA_HOME/<identifier> and $XDG_CONFIG_HOME. The web
  // engine keeps its website data in <data dir>/webview and its caches in <cache dir>/webview, the cache dir being
  // $XDG_CACHE_HOME/<identifier> by default.
  Builder& data_dir(std::filesystem::path dir);
  Builder& config_dir(std::filesystem::path dir);
  Builder& cache_dir(std::filesystem::path dir);
  Builder& executable_path(std::string path);
  Builder& args(std::vector<std::string> args);

  // Initialises the plugins in their order; the first failure fails the build with its text.
  Result<App> build(Context context);

 private:
  void manage_erased(std::function<void(const AppHandle&)> add);
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

class App {
 public:
  explicit App(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  // Plugins hold the application's handle; ending the App releases them so that nothing keeps it alive in a cycle.
  ~App();
  App(App&&) noexcept = default;
  App& operator=(App&&) noexcept = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop on the calling thread until the orderly exit; answers the exit code (101 when the set-up
  // hook failed, after "Failed to setup app: <error>" on the standard error).
  int run(RunCallback callback = {});

 private:
  std::shared_ptr<detail::Core> core_;
};

// Text of the failure of the set-up hook.
std::string setup_failed_text(std::string_view error);

}  // namespace quv::fw
