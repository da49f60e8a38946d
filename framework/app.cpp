#include "framework/app.hpp"

#include <cstdlib>

#include "framework/core.hpp"

namespace quv::fw {

const std::string* ContentSecurityPolicy::find(std::string_view name) const {
  for (const auto& [directive, sources] : directives) {
    if (directive == name) return &sources;
  }
  return nullptr;
}

std::string render_csp(const ContentSecurityPolicy& policy, const std::vector<std::string>& script_hashes) {
  std::string hashes;
  for (const std::string& hash : script_hashes) hashes += " " + hash;
  std::string out;
  bool has_script_src = policy.find("script-src") != nullptr;
  for (const auto& [directive, sources] : policy.directives) {
    if (!out.empty()) out += "; ";
    out += directive + " " + sources;
    if (directive == "script-src") out += hashes;
  }
  if (!has_script_src) {
    // Scripts fall back to default-src; naming script-src replaces that fallback, so carry its sources over.
    const std::string* fallback = policy.find("default-src");
    std::string sources = fallback ? *fallback : "'self'";
    if (!out.empty()) out += "; ";
    out += "script-src " + sources + hashes;
  }
  return out;
}

const WindowConfig* Config::window(std::string_view label) const {
  for (const WindowConfig& entry : windows) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

std::string setup_failed_text(std::string_view error) { return "Failed to setup app: " + std::string(error); }

namespace {

std::filesystem::path xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/tmp") / fallback;
}

std::string own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace

struct Builder::Parts {
  std::shared_ptr<Backend> backend;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::vector<std::function<void(const AppHandle&)>> states;
  InvokeHandler invoke_handler;
  SetupHook setup;
  std::vector<WindowEventHandler> window_event_handlers;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> config_dir;
  std::optional<std::filesystem::path> cache_dir;
  std::optional<std::string> executable_path;
  std::vector<std::string> args;
};

Builder::Builder(std::shared_ptr<Backend> backend) : parts_(std::make_unique<Parts>()) {
  parts_->backend = std::move(backend);
}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  parts_->plugins.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  parts_->invoke_handler = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  parts_->window_event_handlers.push_back(std::move(handler));
  return *this;
}
Builder& Builder::data_dir(std::filesystem::path dir) {
  parts_->data_dir = std::move(dir);
  return *this;
}
Builder& Builder::config_dir(std::filesystem::path dir) {
  parts_->config_dir = std::move(dir);
  return *this;
}
Builder& Builder::cache_dir(std::filesystem::path dir) {
  parts_->cache_dir = std::move(dir);
  return *this;
}
Builder& Builder::executable_path(std::string path) {
  parts_->executable_path = std::move(path);
  return *this;
}
Builder& Builder::args(std::vector<std::string> args) {
  parts_->args = std::move(args);
  return *this;
}
void Builder::manage_erased(std::function<void(const AppHandle&)> add) { parts_->states.push_back(std::move(add)); }

Result<App> Builder::build(Context context) {
  std::string identifier = context.config.identifier;
  auto core = std::make_shared<detail::Core>(parts_->backend, std::move(context));
  core->invoke_handler_ = std::move(parts_->invoke_handler);
  core->setup_ = std::move(parts_->setup);
  core->window_event_handlers_ = std::move(parts_->window_event_handlers);
  core->data_dir_ = parts_->data_dir ? *parts_->data_dir : xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
  core->config_dir_ = parts_->config_dir ? *parts_->config_dir : xdg_dir("XDG_CONFIG_HOME", ".config");
  std::filesystem::path cache_dir =
      parts_->cache_dir ? *parts_->cache_dir : xdg_dir("XDG_CACHE_HOME", ".cache") / identifier;
  core->backend_->prepare(WebEnvironment{core->data_dir_ / "webview", cache_dir / "webview"});
  if (core->context_.default_icon) core->backend_->set_default_icon(*core->context_.default_icon);
  core->executable_path_ = parts_->executable_path ? *parts_->executable_path : own_executable();
  core->args_ = std::move(parts_->args);
  core->builtins_.push_back(detail::make_event_plugin());
  core->builtins_.push_back(detail::make_window_plugin());
  core->builtins_.push_back(detail::make_webview_plugin());
  core->builtins_.push_back(detail::make_app_plugin());

  AppHandle handle(core);
  for (auto& add : parts_->states) add(handle);
  // Plugins are initialised in registration order; a later plugin may rely on an earlier one's state.
  for (auto& plugin : parts_->plugins) {
    const Json& plugins = core->context_.config.plugins;
    auto entry = plugins.is_object() ? plugins.find(plugin->name()) : plugins.end();
    Json config = entry != plugins.end() ? *entry : Json();
    auto done = plugin->initialize(handle, config);
    if (!done) {
      core->release_plugins();
      return fail("plugin " + plugin->name() + " failed to initialize: " + done.error().message);
    }
    core->plugins_.push_back(std::move(plugin));
  }
  parts_->plugins.clear();
  return App(std::move(core));
}

int App::run(RunCallback callback) { return core_->run(std::move(callback)); }

App::~App() {
  if (core_) core_->release_plugins();
}

}  // namespace quv::fw
