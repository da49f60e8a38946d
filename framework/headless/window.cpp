#include "framework/headless/window.hpp"

#include <fstream>
#include <future>

#include "framework/core.hpp"
#include "quv-core/json/json.hpp"
#include "framework/headless/backend.hpp"

namespace quv::fw::headless {

namespace {

std::string full_url(std::string_view url) {
  if (url.find("://") != std::string_view::npos) return std::string(url);
  std::string path(url);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return std::string(kAssetOrigin) + path;
}

// The invoke key as the page learns it: from the script injected into it.
std::string key_from_bridge(const std::string& script) {
  auto at = script.find("var key = ");
  if (at == std::string::npos) return {};
  auto end = script.find(';', at);
  auto value = quv::json::parse(script.substr(at + 10, end - at - 10));
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

HeadlessWindow::HeadlessWindow(std::weak_ptr<HeadlessBackend> backend, WindowConfig config, WindowHost& host,
                               PhysicalPosition position, double scale)
    : backend_(std::move(backend)), config_(std::move(config)), host_(host), position_(position), scale_(scale) {
  size_ = {static_cast<int32_t>(config_.width * scale_), static_cast<int32_t>(config_.height * scale_)};
  invoke_key_ = key_from_bridge(host_.bridge_script(config_.label));
}

HeadlessWindow::~HeadlessWindow() = default;

Result<> HeadlessWindow::take_failure(const std::string& operation) {
  std::lock_guard lock(mutex_);
  auto found = failures_.find(operation);
  if (found == failures_.end()) return {};
  std::string error = std::move(found->second);
  failures_.erase(found);
  return fail(std::move(error));
}

void HeadlessWindow::fail_next(std::string operation, std::string error) {
  std::lock_guard lock(mutex_);
  failures_[std::move(operation)] = std::move(error);
}

Result<> HeadlessWindow::show() {
  if (auto failed = take_failure("show"); !failed) return failed;
  bool take_focus;
  {
    std::lock_guard lock(mutex_);
    visible_ = true;
    take_focus = config_.focus;
  }
  if (take_focus) {
    if (auto backend = backend_.lock()) backend->focus(this);
  }
  return {};
}

Result<> HeadlessWindow::hide() {
  if (auto failed = take_failure("hide"); !failed) return failed;
  {
    std::lock_guard lock(mutex_);
    visible_ = false;
  }
  if (auto backend = backend_.lock()) backend->unfocus(this);
  return {};
}

Result<> HeadlessWindow::unminimize() {
  if (auto failed = take_failure("unminimize"); !failed) return failed;
  std::lock_guard lock(mutex_);
  minimized_ = false;
  return {};
}

Result<> HeadlessWindow::set_focus() {
  if (auto failed = take_failure("set_focus"); !failed) return failed;
  {
    std::lock_guard lock(mutex_);
    if (!visible_) return {};  // a hidden window cannot take the focus; the system ignores the request
  }
  if (auto backend = backend_.lock()) backend->focus(this);
  return {};
}

Result<bool> HeadlessWindow::is_visible() {
  std::lock_guard lock(mutex_);
  return visible_;
}

Result<bool> HeadlessWindow::is_focused() {
  std::lock_guard lock(mutex_);
  return focused_;
}

Result<bool> HeadlessWindow::is_minimized() {
  std::lock_guard lock(mutex_);
  return minimized_;
}

Result<> HeadlessWindow::set_size(LogicalSize size) {
  if (auto failed = take_failure("set_size"); !failed) return failed;
  std::lock_guard lock(mutex_);
  double width = size.width, height = size.height;
  if (config_.min_width && width < *config_.min_width) width = *config_.min_width;
  if (config_.min_height && height < *config_.min_height) height = *config_.min_height;
  size_ = {static_cast<int32_t>(width * scale_), static_cast<int32_t>(height * scale_)};
  return {};
}

Result<PhysicalSize> HeadlessWindow::inner_size() {
  std::lock_guard lock(mutex_);
  return size_;
}

Result<PhysicalSize> HeadlessWindow::outer_size() {
  std::lock_guard lock(mutex_);
  return size_;  // the model has no frame
}

Result<> HeadlessWindow::set_position(PhysicalPosition position) {
  if (auto failed = take_failure("set_position"); !failed) return failed;
  std::lock_guard lock(mutex_);
  position_ = position;
  return {};
}

Result<PhysicalPosition> HeadlessWindow::outer_position() {
  std::lock_guard lock(mutex_);
  return position_;
}

Result<double> HeadlessWindow::scale_factor() {
  std::lock_guard lock(mutex_);
  return scale_;
}

Result<> HeadlessWindow::set_theme(std::optional<Theme> theme) {
  if (auto failed = take_failure("set_theme"); !failed) return failed;
  std::lock_guard lock(mutex_);
  theme_ = theme;
  return {};
}

Result<Theme> HeadlessWindow::theme() {
  std::lock_guard lock(mutex_);
  return theme_.value_or(Theme::Light);
}

Result<std::string> HeadlessWindow::title() {
  std::lock_guard lock(mutex_);
  return config_.title;
}

Result<> HeadlessWindow::print() {
  if (auto failed = take_failure("print"); !failed) return failed;
  std::lock_guard lock(mutex_);
  ++prints_;
  return {};
}

Result<> HeadlessWindow::navigate(std::string_view url) {
  std::string target = full_url(url);
  if (host_.navigation_policy(config_.label, target) != NavigationPolicy::Load) {
    return fail("navigation refused: " + target);
  }
  host_.on_page_loading(config_.label);
  std::lock_guard lock(mutex_);
  url_ = target;
  return {};
}

void HeadlessWindow::deliver(const Json& message) {
  {
    std::lock_guard lock(mutex_);
    inbox_.push_back(message);
  }
  delivered_.notify_all();
}

bool HeadlessWindow::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool HeadlessWindow::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}
bool HeadlessWindow::focused() const {
  std::lock_guard lock(mutex_);
  return focused_;
}
std::optional<Theme> HeadlessWindow::theme_override() const {
  std::lock_guard lock(mutex_);
  return theme_;
}
int HeadlessWindow::print_count() const {
  std::lock_guard lock(mutex_);
  return prints_;
}
std::string HeadlessWindow::url() const {
  std::lock_guard lock(mutex_);
  return url_;
}
void HeadlessWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}
void HeadlessWindow::set_focused_flag(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}

void HeadlessWindow::destroyed() {
  {
    std::lock_guard lock(mutex_);
    alive_ = false;
    visible_ = false;
    focused_ = false;
  }
  if (auto backend = backend_.lock()) backend->forget(this);
  delivered_.notify_all();
}

bool HeadlessWindow::alive() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

void HeadlessWindow::page_post(Json message, MessageSource source) {
  auto backend = backend_.lock();
  if (!backend) return;
  auto self = shared_from_this();
  backend->post([self, message = std::move(message), source = std::move(source)] {
    if (self->alive()) self->host_.on_page_message(self->config_.label, source, message.dump());
  });
}

uint64_t HeadlessWindow::invoke_async(std::string command, Json args, MessageSource source) {
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_call_++;
  }
  Json message{{"key", invoke_key_}, {"id", id}, {"cmd", std::move(command)}};
  if (args.is_binary()) {
    // A raw-bytes payload travels as base64, as the bridge sends it.
    const auto& bytes = args.get_binary();
    message["bytes"] = detail::base64_encode(Bytes(bytes.begin(), bytes.end()));
  } else {
    message["args"] = std::move(args);
  }
  page_post(std::move(message), std::move(source));
  return id;
}

std::optional<Json> HeadlessWindow::call(std::string command, Json args, std::chrono::milliseconds timeout) {
  uint64_t id = invoke_async(std::move(command), std::move(args));
  return wait_for(
      [id](const Json& answer) {
        return answer.contains("id") && answer["id"] == id && answer.value("t", "") != "ch";
      },
      timeout);
}

std::vector<Json> HeadlessWindow::inbox() const {
  std::lock_guard lock(mutex_);
  return inbox_;
}

std::optional<Json> HeadlessWindow::wait_for(std::function<bool(const Json&)> match, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  size_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; seen < inbox_.size(); ++seen) {
      if (match(inbox_[seen])) return inbox_[seen];
    }
    if (delivered_.wait_until(lock, deadline) == std::cv_status::timeout) {
      for (; seen < inbox_.size(); ++seen) {
        if (match(inbox_[seen])) return inbox_[seen];
      }
      return std::nullopt;
    }
  }
}

void HeadlessWindow::user_close() {
  auto backend = backend_.lock();
  if (!backend) return;
  auto self = shared_from_this();
  backend->sync([self] {
    if (self->alive()) self->host_.on_close_requested(self->config_.label);
  });
}

void HeadlessWindow::destroy_from_outside() {
  auto backend = backend_.lock();
  if (!backend) return;
  auto self = shared_from_this();
  backend->sync([self] {
    if (!self->alive()) return;
    self->destroyed();
    self->host_.on_window_destroyed(self->config_.label);
  });
}

void HeadlessWindow::user_focus(bool focused) {
  auto backend = backend_.lock();
  if (!backend) return;
  auto self = shared_from_this();
  backend->sync([self, backend, focused] {
    if (!self->alive()) return;
    if (focused) {
      backend->focus(self.get());
    } else {
      backend->unfocus(self.get());
    }
  });
}

void HeadlessWindow::reload() {
  auto backend = backend_.lock();
  if (!backend) return;
  auto self = shared_from_this();
  backend->sync([self] {
    if (self->alive()) self->host_.on_page_loading(self->config_.label);
  });
}

std::optional<AssetResponse> HeadlessWindow::fetch(std::string path) { return host_.serve_asset(config_.label, path); }

Result<std::filesystem::path> HeadlessWindow::download(std::string url, std::string suggested_name, std::string body) {
  auto backend = backend_.lock();
  if (!backend) return fail("the backend has ended");
  auto self = shared_from_this();
  Result<std::filesystem::path> saved = fail("the window has closed");
  backend->sync([&] {
    if (!self->alive()) return;
    // A link to one of our own documents with a `download` attribute is saved too.
    bool own_document = url.starts_with(std::string(kAssetOrigin) + "/");
    if (!own_document && host_.navigation_policy(config_.label, url) != NavigationPolicy::Download) {
      saved = fail("not a download: " + url);
      return;
    }
    auto path = host_.download_destination(config_.label, suggested_name);
    if (!path) {
      saved = quv::unexpected(path.error());
      return;
    }
    Result<> written = take_failure("download");
    if (written) {
      std::ofstream out(*path, std::ios::binary | std::ios::trunc);
      out << body;
      out.flush();
      if (!out) written = fail("cannot write " + path->string());
    }
    host_.download_finished(config_.label, *path, written);
    saved = written ? Result<std::filesystem::path>(*path) : quv::unexpected(written.error());
  });
  return saved;
}

}  // namespace quv::fw::headless
