#include "framework/core.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

#include "quv-core/encoding/base64.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/log/log.hpp"

#include "framework/bridge_js.hpp"
#include "framework/downloads.hpp"

namespace quv::fw::detail {

StateRegistry& states_of(Core& core) { return core.states_; }

namespace {

constexpr std::string_view kLogTarget = "quv_fw";

}  // namespace

Core::Core(std::shared_ptr<Backend> backend, Context context)
    : backend_(std::move(backend)), context_(std::move(context)), main_thread_(std::this_thread::get_id()) {}

Core::~Core() = default;

// ---- windows --------------------------------------------------------------------------------------------------

Result<Window> Core::create_window(const WindowConfig& config) {
  if (config.label.empty()) return fail("a window needs a label");
  if (has_window(config.label)) return fail("a window with label `" + config.label + "` already exists");
  auto record = std::make_unique<WindowRecord>();
  record->label = config.label;
  record->invoke_key = make_invoke_key();
  WindowRecord* raw = record.get();
  {
    // The record exists before the native window so that the first page's messages find it.
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(config.label, std::move(record));
  }
  auto native = backend_->create_window(config, *this);
  if (!native) {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(config.label);
    return quv::unexpected(native.error());
  }
  raw->native = std::move(*native);
  return Window(weak_from_this(), config.label);
}

std::vector<std::string> Core::window_labels() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

bool Core::has_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  return windows_.find(label) != windows_.end();
}

std::optional<uint64_t> Core::page_of(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second->page;
}

namespace {

// Whether a page's listener hears events sent to `target`: its own window's, or those of the label it follows.
bool hears(const PageListener& listener, const std::string& target) {
  return listener.target.has_value() ? *listener.target == target : listener.label == target;
}

}  // namespace

std::unique_ptr<WindowRecord> Core::take_window(const std::string& label) {
  std::unique_ptr<WindowRecord> record;
  {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return nullptr;
    record = std::move(found->second);
    windows_.erase(found);
  }
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(page_listeners_, [&](const auto& item) { return item.second.label == label; });
  std::erase_if(held_events_, [&](const HeldEvent& held) { return held.label == label; });
  return record;
}

WindowEvent Core::announce_window_event(const std::string& label, WindowEventKind kind) {
  Window window(weak_from_this(), label);
  WindowEvent event{kind};
  for (auto& plugin : plugins_) plugin->on_window_event(window, event);
  for (auto& handler : window_event_handlers_) handler(window, event);
  return event;
}

void Core::close_window(const std::string& label) {
  std::unique_ptr<WindowRecord> record = take_window(label);
  if (!record) return;
  record.reset();  // destroys the native window and its webview
  announce_window_event(label, WindowEventKind::Destroyed);
}

void Core::destroy_window(const std::string& label) {
  std::shared_ptr<WindowRecord> record = take_window(label);
  if (!record) return;
  // The caller may be inside one of the window's own signals (a command from its page): the native window and its
  // webview go on the next turn.
  post([record] { (void)record; });
  announce_window_event(label, WindowEventKind::Destroyed);
}

void Core::on_close_requested(const std::string& label) {
  if (announce_window_event(label, WindowEventKind::CloseRequested).prevented) return;
  // Destroying a window inside its own close signal is not safe for every toolkit: do it on the next turn.
  auto self = weak_from_this();
  post([self, label] {
    if (auto core = self.lock()) core->close_window(label);
  });
}

void Core::on_window_destroyed(const std::string& label) {
  quv::log::warn(kLogTarget, "window {} was destroyed from outside the program", label);
  destroy_window(label);
}

void Core::on_focus_changed(const std::string& label, bool focused) {
  Window window(weak_from_this(), label);
  WindowEvent event{WindowEventKind::Focused, focused};
  for (auto& plugin : plugins_) plugin->on_window_event(window, event);
  for (auto& handler : window_event_handlers_) handler(window, event);
  emit(label, focused ? "window://focus" : "window://blur", nullptr);
}

void Core::on_page_loading(const std::string& label) {
  {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    ++found->second->page;
  }
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(page_listeners_, [&](const auto& item) { return item.second.label == label; });
}

NavigationPolicy Core::navigation_policy(const std::string& label, std::string_view url) {
  const std::string own = std::string(kAssetOrigin) + "/";
  if (url.starts_with(own)) {
    Window window(weak_from_this(), label);
    for (auto& plugin : plugins_) {
      if (!plugin->on_navigation(window, url)) return NavigationPolicy::Refuse;
    }
    return NavigationPolicy::Load;
  }
  // The page's own object URLs and data URLs are the files it saves (exports, "Save file").
  if (url.starts_with("blob:" + own) || url.starts_with("data:")) return NavigationPolicy::Download;
  // Everything else goes through the open_external command.
  quv::log::info(kLogTarget, "navigation away from the embedded page refused in window {}", label);
  return NavigationPolicy::Refuse;
}

Result<std::filesystem::path> Core::download_destination(const std::string& label, std::string_view suggested_name) {
  const std::filesystem::path dir = user_download_dir();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  Result<std::filesystem::path> path =
      error ? fail("cannot create " + dir.string() + ": " + error.message())
            : reserve_download(dir, safe_download_name(suggested_name));
  if (!path) quv::log::warn(kLogTarget, "a download of window {} was not saved: {}", label, path.error().message);
  return path;
}

void Core::download_finished(const std::string& label, const std::filesystem::path& path, const Result<>& outcome) {
  if (outcome) {
    quv::log::info(kLogTarget, "download saved to {}", path.string());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  quv::log::warn(kLogTarget, "a download of window {} was not saved: {}", label, outcome.error().message);
}

std::optional<AssetResponse> Core::serve_asset(const std::string& label, std::string_view path) {
  if (!context_.assets) return std::nullopt;
  const AssetTable& table = *context_.assets;
  auto response = fw::serve_asset(table, path, [&](const std::string& key) {
    std::vector<std::string> hashes(table.script_hashes.begin(), table.script_hashes.end());
    for (std::string& hash : table.inline_script_hashes(key)) hashes.push_back(std::move(hash));
    return render_csp(context_.config.csp, hashes);
  });
  if (response) count_asset_answer(label, response->key);
  return response;
}

}  // namespace quv::fw::detail

namespace quv::fw {

std::string bridge_script_for(std::string_view label, std::string_view key) {
  std::string script(detail::kBridgeScript);
  auto replace = [&](std::string_view name, const std::string& value) {
    for (size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size())) {
      script.replace(at, name.size(), value);
    }
  };
  replace("__QUV_LABEL__", Json(std::string(label)).dump());
  replace("__QUV_KEY__", Json(std::string(key)).dump());
  replace("__QUV_MAX_MESSAGE__", std::to_string(kMaxPageMessageBytes));
  return script;
}

}  // namespace quv::fw

namespace quv::fw::detail {

std::string Core::bridge_script(const std::string& label) {
  std::string key;
  {
    std::lock_guard lock(windows_mutex_);
    if (auto found = windows_.find(label); found != windows_.end()) key = found->second->invoke_key;
  }
  return bridge_script_for(label, key);
}

// ---- commands -------------------------------------------------------------------------------------------------

void Core::on_page_message(const std::string& label, const MessageSource& source, std::string_view text) {
  // Commands come only from a top-level frame of our own origin; anything else is dropped without an answer.
  if (!source.main_frame || source.origin != kAssetOrigin) {
    quv::log::warn(kLogTarget, "a command from outside the embedded page was dropped");
    return;
  }
  uint64_t page = 0;
  std::string invoke_key;
  {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    page = found->second->page;
    invoke_key = found->second->invoke_key;
  }
  // Over the bound the text is not parsed at all: a page could otherwise hold every window for seconds and the
  // process at gigabytes with one call.
  const quv::json::Error oversized{quv::json::ErrorKind::Syntax,
                                    "over " + std::to_string(kMaxPageMessageBytes) + " bytes"};
  auto parsed = text.size() > kMaxPageMessageBytes ? quv::json::Result<Json>(quv::unexpected(oversized))
                                                   : quv::json::parse(text);
  if (!parsed || !parsed->is_object()) {
    const std::string reason = parsed ? std::string("not an object") : parsed.error().message;
    // A call whose key and id can still be made out is answered with a refusal, so its promise settles.
    if (!refuse_unreadable(label, page, invoke_key, text, reason)) {
      quv::log::warn(kLogTarget, "an unreadable command message was dropped: {}", reason);
    }
    return;
  }
  const Json& message = *parsed;
  auto key = message.find("key");
  if (key == message.end() || !key->is_string() || key->get<std::string>() != invoke_key) {
    quv::log::warn(kLogTarget, "a command without its window's invoke key was dropped in window {}", label);
    return;
  }
  dispatch(label, page, message);
}

bool Core::refuse_unreadable(const std::string& label, uint64_t page, const std::string& invoke_key,
                             std::string_view text, const std::string& reason) {
  std::optional<std::string> key;
  std::optional<std::string> command;
  std::optional<uint64_t> id;
  // Read leniently and only at the top, where the bridge puts these three first; nothing else is looked at.
  quv::json::visit_top_level_members(text, [&](std::string_view name, std::string_view raw) {
    if (name == "key") key = quv::json::read_raw_string(raw);
    if (name == "cmd") command = quv::json::read_raw_string(raw);
    if (name == "id" && !raw.empty() && raw.size() <= 19 &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      id = std::stoull(std::string(raw));
    }
    return !(key && command && id);
  });
  if (!key || *key != invoke_key || !id) return false;
  auto state = std::make_shared<ResolverState>();
  state->core = weak_from_this();
  state->label = label;
  state->page = page;
  state->id = *id;
  state->command = command.value_or("");
  quv::log::warn(kLogTarget, "command {} in window {} was refused: its message cannot be read ({})", state->command,
                 label, reason);
  Resolver(state).reject(unreadable_message_text(state->command, reason));
  return true;
}

void Core::dispatch(const std::string& label, uint64_t page, const Json& message) {
  auto id = message.find("id");
  auto cmd = message.find("cmd");
  if (id == message.end() || !id->is_number_unsigned() || cmd == message.end() || !cmd->is_string()) return;
  auto state = std::make_shared<ResolverState>();
  state->core = weak_from_this();
  state->label = label;
  state->page = page;
  state->id = id->get<uint64_t>();
  state->command = cmd->get<std::string>();
  // Nothing a page sends may end the program: a handler that throws fails only its own call.
  try {
    run_command(state, message);
  } catch (const std::exception& error) {
    fail_command(state, error.what());
  } catch (...) {
    fail_command(state, "an unknown error was thrown");
  }
}

void Core::fail_command(const std::shared_ptr<ResolverState>& state, std::string_view reason) {
  quv::log::error(kLogTarget, "command {} failed in window {}: {}", state->command, state->label, reason);
  Resolver(state).reject(command_failed_text(state->command, reason));
}

void Core::run_command(const std::shared_ptr<ResolverState>& state, const Json& message) {
  const std::string label = state->label;
  const uint64_t page = state->page;
  Payload payload = Json::object();
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    auto decoded = bytes->is_string() ? base64_decode(bytes->get<std::string>()) : std::nullopt;
    if (!decoded) {
      Resolver(state).reject("invalid bytes payload");
      return;
    }
    payload = std::move(*decoded);
  } else if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    payload = *args;
  }

  Invoke call{state->command, std::move(payload), Window(weak_from_this(), label), AppHandle(shared_from_this()),
              Resolver(state), page};
  const std::string& command = call.command;

  if (command.rfind("plugin:", 0) == 0) {
    if (!context_.permissions.allowed(command, label, true)) {
      call.reject(not_allowed_text(command));
      return;
    }
    auto bar = command.find('|');
    std::string plugin_name = command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    std::string plugin_command = bar == std::string::npos ? std::string() : command.substr(bar + 1);
    Plugin* plugin = find_plugin(plugin_name);
    if (!plugin || !plugin->on_invoke(plugin_command, call)) {
      if (!call.resolver.answered()) call.reject(command_not_found_text(command));
    }
    return;
  }
  bool handled = invoke_handler_ && invoke_handler_(call);
  if (!handled && !call.resolver.answered()) call.reject(command_not_found_text(command));
}

void Core::release_plugins() {
  while (!plugins_.empty()) plugins_.pop_back();
}

Plugin* Core::find_plugin(std::string_view name) const {
  for (const auto& plugin : builtins_) {
    if (plugin->name() == name) return plugin.get();
  }
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

void Core::deliver(const std::string& label, uint64_t page, Json message) {
  // Held weakly: work still queued when the application is gone must find nothing to touch.
  auto send = [weak = weak_from_this(), label, page, message = std::move(message)] {
    auto core = weak.lock();
    if (!core) return;
    WindowRecord* record = nullptr;
    {
      std::lock_guard lock(core->windows_mutex_);
      auto found = core->windows_.find(label);
      if (found != core->windows_.end()) record = found->second.get();
    }
    // An answer for a document that is gone is dropped: the new page never made that call.
    if (record && record->native && record->page == page) record->native->deliver(message);
  };
  if (on_main_thread()) {
    send();
  } else {
    post(std::move(send));
  }
}

// ---- events ---------------------------------------------------------------------------------------------------

void Core::emit(std::optional<std::string> target, std::string event, Json payload, bool from_page) {
  Event item{std::move(event), std::move(payload), std::move(target), from_page};
  if (on_main_thread()) {
    deliver_event(item);
  } else {
    auto self = weak_from_this();
    post([self, item = std::move(item)] {
      if (auto core = self.lock()) core->deliver_event(item);
    });
  }
}

void Core::deliver_event(const Event& event) {
  std::vector<std::function<void(const Event&)>> natives;
  std::map<std::pair<std::string, uint64_t>, std::vector<ListenerId>> pages;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, listener] : native_listeners_) {
      if (listener.event == event.name && !event.from_page) natives.push_back(listener.handler);
    }
    for (const auto& [id, listener] : page_listeners_) {
      if (listener.event != event.name) continue;
      if (!event.target.has_value() || hears(listener, *event.target)) pages[{listener.label, listener.page}].push_back(id);
    }
  }
  for (auto& handler : natives) handler(event);
  for (auto& [page, ids] : pages) {
    deliver(page.first, page.second, Json{{"t", "ev"}, {"event", event.name}, {"payload", event.payload}, {"ids", ids}});
  }
}

ListenerId Core::listen_native(std::string event, std::function<void(const Event&)> handler) {
  ListenerId id = next_listener_++;
  std::lock_guard lock(listeners_mutex_);
  native_listeners_.emplace(id, NativeListener{std::move(event), std::move(handler)});
  return id;
}

void Core::unlisten_native(ListenerId id) {
  std::lock_guard lock(listeners_mutex_);
  native_listeners_.erase(id);
}

void Core::emit_when_heard(std::string label, std::string event, Json payload) {
  auto send_or_hold = [weak = weak_from_this(), label = std::move(label), event = std::move(event),
                       payload = std::move(payload)]() mutable {
    auto core = weak.lock();
    if (!core || !core->has_window(label)) return;
    {
      std::lock_guard lock(core->listeners_mutex_);
      const bool heard = std::any_of(core->page_listeners_.begin(), core->page_listeners_.end(), [&](const auto& item) {
        return item.second.event == event && hears(item.second, label);
      });
      if (!heard) {
        std::erase_if(core->held_events_,
                      [&](const HeldEvent& held) { return held.label == label && held.event == event; });
        core->held_events_.push_back(HeldEvent{label, event, std::move(payload)});
        return;
      }
    }
    core->deliver_event(Event{event, std::move(payload), label});
  };
  // On the main thread, where pages listen: nothing can start listening between the look and the hold.
  if (on_main_thread()) {
    send_or_hold();
  } else {
    post(std::move(send_or_hold));
  }
}

ListenerId Core::listen_page(PageListener listener) {
  ListenerId id = next_listener_++;
  std::vector<HeldEvent> now_heard;
  {
    std::lock_guard lock(listeners_mutex_);
    for (auto held = held_events_.begin(); held != held_events_.end();) {
      if (held->event == listener.event && hears(listener, held->label)) {
        now_heard.push_back(std::move(*held));
        held = held_events_.erase(held);
      } else {
        ++held;
      }
    }
    page_listeners_.emplace(id, std::move(listener));
  }
  // On a later turn: the page knows its listener by the id that the answer to this listen carries.
  for (HeldEvent& held : now_heard) {
    post([weak = weak_from_this(), item = Event{std::move(held.event), std::move(held.payload), std::move(held.label)}] {
      if (auto core = weak.lock()) core->deliver_event(item);
    });
  }
  return id;
}

bool Core::unlisten_page(const std::string& label, ListenerId id) {
  std::lock_guard lock(listeners_mutex_);
  auto found = page_listeners_.find(id);
  if (found == page_listeners_.end() || found->second.label != label) return false;
  page_listeners_.erase(found);
  return true;
}

// ---- run and exit ---------------------------------------------------------------------------------------------

void Core::request_exit(int code) {
  auto self = weak_from_this();
  post([self, code] {
    auto core = self.lock();
    if (!core || core->exit_requested_.exchange(true)) return;
    core->exit_code_ = code;
    if (core->run_callback_) core->run_callback_(AppHandle(core), RunEvent{RunEventKind::ExitRequested, code});
    core->backend_->quit();
  });
}

int Core::run(RunCallback callback) {
  main_thread_ = std::this_thread::get_id();
  run_callback_ = std::move(callback);
  // Ended from outside (a logout, a shutdown, Ctrl+C, kill), the program takes the same orderly way as its own exit.
  backend_->on_end_requested([self = weak_from_this()](std::string_view request) {
    auto core = self.lock();
    if (!core) return;
    quv::log::info(kLogTarget, "asked to end ({}); ending as on an exit", request);
    core->request_exit(0);
  });
  // The display gone, the loop cannot turn again: the program's exit work is done here, where it still can be (the
  // run callback's Exit; its windows, which live on the display, are left as they are), and the process then ends.
  backend_->on_display_lost([self = weak_from_this()](std::string_view reason) {
    quv::log::error(kLogTarget,
                    "lost the connection to the display ({}); storing what can be stored and ending with status {}",
                    reason, kDisplayLostExit);
    auto core = self.lock();
    if (!core) return;
    core->exit_requested_ = true;
    core->exit_code_ = kDisplayLostExit;
    core->deliver_exit();
  });
  backend_->run([this] {
    for (const WindowConfig& config : context_.config.windows) {
      if (!config.create) continue;
      if (auto created = create_window(config); !created) {
        std::cerr << setup_failed_text(created.error().message) << std::endl;
        exit_requested_ = true;
        exit_code_ = 101;
        backend_->quit();
        return;
      }
    }
    if (setup_) {
      if (auto done = setup_(AppHandle(shared_from_this())); !done) {
        std::cerr << setup_failed_text(done.error().message) << std::endl;
        exit_requested_ = true;
        exit_code_ = 101;
        backend_->quit();
        return;
      }
    }
    if (run_callback_) run_callback_(AppHandle(shared_from_this()), RunEvent{RunEventKind::Ready, 0});
  });
  exit_requested_ = true;
  if (exit_code_ != 101) deliver_exit();
  std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> closing;
  {
    std::lock_guard lock(windows_mutex_);
    closing.swap(windows_);
  }
  closing.clear();
  close_trays(*this);
  return exit_code_;
}

void Core::deliver_exit() {
  if (exit_delivered_.exchange(true) || !run_callback_) return;
  run_callback_(AppHandle(shared_from_this()), RunEvent{RunEventKind::Exit, exit_code_});
}

Monitor Core::monitor_for(const Rect& rect) const {
  PhysicalPosition centre{rect.position.x + rect.size.width / 2, rect.position.y + rect.size.height / 2};
  for (const Monitor& monitor : backend_->monitors()) {
    if (monitor.area.contains(centre)) return monitor;
  }
  if (auto primary = backend_->primary_monitor()) return *primary;
  return Monitor{};
}

std::string make_invoke_key() {
  std::random_device random;
  std::string key;
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) key += digits[random() % 16];
  return key;
}

// ---- answers --------------------------------------------------------------------------------------------------

Json answer_ok(uint64_t id, Json value) { return Json{{"t", "ok"}, {"id", id}, {"v", std::move(value)}}; }
Json answer_bytes(uint64_t id, const Bytes& body) { return Json{{"t", "bin"}, {"id", id}, {"b", base64_encode(body)}}; }
Json answer_error(uint64_t id, Json value) { return Json{{"t", "err"}, {"id", id}, {"v", std::move(value)}}; }

std::string base64_encode(const Bytes& bytes) {
  return quv::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Bytes> base64_decode(std::string_view text) {
  auto decoded = quv::base64_decode(text);
  if (!decoded) return std::nullopt;
  return Bytes(decoded->begin(), decoded->end());
}

ResolverState::~ResolverState() {
  if (answered.exchange(true)) return;
  if (auto owner = core.lock()) {
    owner->deliver(label, page, answer_error(id, "Command " + command + " ended without an answer"));
  }
}

}  // namespace quv::fw::detail
