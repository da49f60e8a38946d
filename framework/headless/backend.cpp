#include "framework/headless/backend.hpp"

#include <algorithm>
#include <future>

namespace quv::fw::headless {

namespace {

Monitor default_monitor() {
  // One 1920 × 1080 display with a 40-pixel panel at the bottom.
  return Monitor{"headless-1", Rect{{0, 0}, {1920, 1080}}, Rect{{0, 0}, {1920, 1040}}, 1.0};
}

}  // namespace

HeadlessBackend::HeadlessBackend() : monitors_{default_monitor()} {}

void HeadlessBackend::prepare(const WebEnvironment& environment) {
  std::lock_guard lock(mutex_);
  if (!environment_) environment_ = environment;
}

void HeadlessBackend::set_default_icon(const Icon& icon) {
  std::lock_guard lock(mutex_);
  default_icon_ = icon;
}

std::optional<Icon> HeadlessBackend::default_icon() const {
  std::lock_guard lock(mutex_);
  return default_icon_;
}

std::optional<WebEnvironment> HeadlessBackend::environment() const {
  std::lock_guard lock(mutex_);
  return environment_;
}

void HeadlessBackend::run(std::function<void()> ready) {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    quit_ = false;
  }
  ready();
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
      if (quit_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  std::lock_guard lock(mutex_);
  running_ = false;
}

void HeadlessBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void HeadlessBackend::quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
}

bool HeadlessBackend::running() const {
  std::lock_guard lock(mutex_);
  return running_ && !quit_;
}

Result<std::unique_ptr<NativeWindow>> HeadlessBackend::create_window(const WindowConfig& config, WindowHost& host) {
  Monitor primary = primary_monitor().value_or(default_monitor());
  double scale = primary.scale_factor;
  PhysicalPosition position;
  if (config.x && config.y) {
    position = {static_cast<int32_t>(*config.x * scale), static_cast<int32_t>(*config.y * scale)};
  } else {
    // Without a position the "system" centres the window in the primary work area.
    position = {primary.work_area.position.x + (primary.work_area.size.width - static_cast<int32_t>(config.width * scale)) / 2,
                primary.work_area.position.y + (primary.work_area.size.height - static_cast<int32_t>(config.height * scale)) / 2};
  }
  auto window = std::make_shared<HeadlessWindow>(weak_from_this(), config, host, position, scale);
  {
    std::lock_guard lock(mutex_);
    windows_[config.label] = window;
  }
  host.on_page_loading(config.label);
  if (auto loaded = window->navigate(config.url); !loaded) return quv::unexpected(loaded.error());
  if (config.visible) {
    (void)window->show();
  }
  // NativeWindow is owned by the core; the backend keeps a weak view for the tests.
  std::shared_ptr<HeadlessWindow> keep = window;
  class Handle : public NativeWindow {
   public:
    explicit Handle(std::shared_ptr<HeadlessWindow> window) : window_(std::move(window)) {}
    ~Handle() override { window_->destroyed(); }
    Result<> show() override { return window_->show(); }
    Result<> hide() override { return window_->hide(); }
    Result<> unminimize() override { return window_->unminimize(); }
    Result<> set_focus() override { return window_->set_focus(); }
    Result<bool> is_visible() override { return window_->is_visible(); }
    Result<bool> is_focused() override { return window_->is_focused(); }
    Result<bool> is_minimized() override { return window_->is_minimized(); }
    Result<> set_size(LogicalSize size) override { return window_->set_size(size); }
    Result<PhysicalSize> inner_size() override { return window_->inner_size(); }
    Result<PhysicalSize> outer_size() override { return window_->outer_size(); }
    Result<> set_position(PhysicalPosition position) override { return window_->set_position(position); }
    Result<PhysicalPosition> outer_position() override { return window_->outer_position(); }
    Result<double> scale_factor() override { return window_->scale_factor(); }
    Result<> set_theme(std::optional<Theme> theme) override { return window_->set_theme(theme); }
    Result<Theme> theme() override { return window_->theme(); }
    Result<std::string> title() override { return window_->title(); }
    Result<> print() override { return window_->print(); }
    Result<> navigate(std::string_view url) override { return window_->navigate(url); }
    void deliver(const Json& message) override { window_->deliver(message); }

   private:
    std::shared_ptr<HeadlessWindow> window_;
  };
  return std::unique_ptr<NativeWindow>(std::make_unique<Handle>(std::move(keep)));
}

std::vector<Monitor> HeadlessBackend::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::optional<Monitor> HeadlessBackend::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (monitors_.empty()) return std::nullopt;
  return monitors_.front();
}

Result<PhysicalPosition> HeadlessBackend::cursor_position() {
  std::lock_guard lock(mutex_);
  if (!cursor_) return fail("the cursor position is unknown");
  return *cursor_;
}

Result<> HeadlessBackend::register_hotkey(const Hotkey& hotkey, std::function<void()> pressed) {
  std::lock_guard lock(mutex_);
  const std::string id = hotkey.x_accelerator();
  if (std::find(taken_.begin(), taken_.end(), id) != taken_.end() || hotkeys_.count(id)) {
    return fail("the shortcut is taken by another program");
  }
  hotkeys_[id] = std::move(pressed);
  return {};
}

Result<> HeadlessBackend::unregister_hotkey(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  if (hotkeys_.erase(hotkey.x_accelerator()) == 0) return fail("the shortcut is not registered");
  return {};
}

Result<std::unique_ptr<NativeTray>> HeadlessBackend::create_tray(const TrayIconSpec& spec, TrayHost& host) {
  auto tray = std::make_shared<HeadlessTray>(weak_from_this(), spec, host);
  {
    std::lock_guard lock(mutex_);
    trays_[spec.id] = tray;
  }
  // The core owns the NativeTray; the backend keeps a weak view for the tests.
  class Handle : public NativeTray {
   public:
    explicit Handle(std::shared_ptr<HeadlessTray> tray) : tray_(std::move(tray)) {}
    Result<> set_tooltip(const std::string& tooltip) override { return tray_->set_tooltip(tooltip); }
    Result<> set_item_enabled(const std::string& id, bool enabled) override { return tray_->set_item_enabled(id, enabled); }
    Result<> insert_item(size_t position, const MenuItem& item) override { return tray_->insert_item(position, item); }

   private:
    std::shared_ptr<HeadlessTray> tray_;
  };
  return std::unique_ptr<NativeTray>(std::make_unique<Handle>(std::move(tray)));
}

std::shared_ptr<HeadlessTray> HeadlessBackend::tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto found = trays_.find(id);
  return found == trays_.end() ? nullptr : found->second.lock();
}

bool HeadlessBackend::press_hotkey(std::string_view accelerator) {
  auto hotkey = parse_hotkey(accelerator);
  if (!hotkey) return false;
  std::function<void()> pressed;
  {
    std::lock_guard lock(mutex_);
    auto found = hotkeys_.find(hotkey->x_accelerator());
    if (found == hotkeys_.end()) return false;
    pressed = found->second;
  }
  sync(pressed);
  return true;
}

void HeadlessBackend::take_hotkey(std::string_view accelerator) {
  auto hotkey = parse_hotkey(accelerator);
  std::lock_guard lock(mutex_);
  if (hotkey) taken_.push_back(hotkey->x_accelerator());
}

std::vector<std::string> HeadlessBackend::registered_hotkeys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [id, pressed] : hotkeys_) out.push_back(id);
  return out;
}

void HeadlessBackend::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void HeadlessBackend::set_cursor(std::optional<PhysicalPosition> position) {
  std::lock_guard lock(mutex_);
  cursor_ = position;
}

std::shared_ptr<HeadlessWindow> HeadlessBackend::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.lock();
}

void HeadlessBackend::sync(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  post([done, work = std::move(work)] {
    work();
    done->set_value();
  });
  future.get();
}

void HeadlessBackend::focus(HeadlessWindow* window) {
  HeadlessWindow* previous = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (focused_ == window) return;
    previous = focused_;
    focused_ = window;
  }
  if (previous) {
    previous->set_focused_flag(false);
    previous->host().on_focus_changed(previous->label(), false);
  }
  window->set_focused_flag(true);
  window->host().on_focus_changed(window->label(), true);
}

void HeadlessBackend::unfocus(HeadlessWindow* window) {
  {
    std::lock_guard lock(mutex_);
    if (focused_ != window) return;
    focused_ = nullptr;
  }
  window->set_focused_flag(false);
  window->host().on_focus_changed(window->label(), false);
}

void HeadlessBackend::forget(HeadlessWindow* window) {
  std::lock_guard lock(mutex_);
  if (focused_ == window) focused_ = nullptr;
  auto found = windows_.find(window->label());
  if (found != windows_.end() && found->second.lock().get() == window) windows_.erase(found);
}

Monitor HeadlessBackend::monitor_at(PhysicalPosition point) {
  std::lock_guard lock(mutex_);
  for (const Monitor& monitor : monitors_) {
    if (monitor.area.contains(point)) return monitor;
  }
  return monitors_.empty() ? default_monitor() : monitors_.front();
}

}  // namespace quv::fw::headless
