#include "framework/handle.hpp"

#include "framework/core.hpp"

namespace quv::fw {

using detail::Core;
using detail::WindowRecord;

namespace {

std::shared_ptr<Core> lock(const std::weak_ptr<Core>& core) { return core.lock(); }

}  // namespace

#define QUV_WINDOW_CALL(T, wait, body)                                                              \
  auto core = lock(core_);                                                                           \
  if (!core) return fail("the application has ended");                                              \
  return core->with_window<T>(label_, wait, [=, label = label_](WindowRecord& record) -> Result<T> { \
    (void)label;                                                                                     \
    body                                                                                             \
  })

AppHandle Window::app() const { return AppHandle(core_.lock()); }

Result<> Window::show() const { QUV_WINDOW_CALL(void, false, return record.native->show();); }
Result<> Window::hide() const { QUV_WINDOW_CALL(void, false, return record.native->hide();); }
Result<> Window::unminimize() const { QUV_WINDOW_CALL(void, false, return record.native->unminimize();); }
Result<> Window::set_focus() const { QUV_WINDOW_CALL(void, false, return record.native->set_focus();); }
Result<bool> Window::is_visible() const { QUV_WINDOW_CALL(bool, true, return record.native->is_visible();); }
Result<bool> Window::is_focused() const { QUV_WINDOW_CALL(bool, true, return record.native->is_focused();); }
Result<bool> Window::is_minimized() const { QUV_WINDOW_CALL(bool, true, return record.native->is_minimized();); }
Result<PhysicalSize> Window::inner_size() const {
  QUV_WINDOW_CALL(PhysicalSize, true, return record.native->inner_size(););
}
Result<PhysicalSize> Window::outer_size() const {
  QUV_WINDOW_CALL(PhysicalSize, true, return record.native->outer_size(););
}
Result<PhysicalPosition> Window::outer_position() const {
  QUV_WINDOW_CALL(PhysicalPosition, true, return record.native->outer_position(););
}
Result<double> Window::scale_factor() const { QUV_WINDOW_CALL(double, true, return record.native->scale_factor();); }
Result<Theme> Window::theme() const { QUV_WINDOW_CALL(Theme, true, return record.native->theme();); }
Result<std::string> Window::title() const { QUV_WINDOW_CALL(std::string, true, return record.native->title();); }
Result<> Window::print() const { QUV_WINDOW_CALL(void, false, return record.native->print();); }

Result<> Window::set_size(LogicalSize size) const {
  if (!(size.width > 0) || !(size.height > 0)) return fail("a window size must be positive");
  QUV_WINDOW_CALL(void, false, return record.native->set_size(size););
}

Result<> Window::set_position(PhysicalPosition position) const {
  QUV_WINDOW_CALL(void, false, return record.native->set_position(position););
}

Result<> Window::set_theme(std::optional<Theme> theme) const {
  QUV_WINDOW_CALL(void, false, return record.native->set_theme(theme););
}

Result<> Window::navigate(std::string_view url) const {
  std::string target(url);
  QUV_WINDOW_CALL(void, false, return record.native->navigate(target););
}

Result<Monitor> Window::current_monitor() const {
  auto core = lock(core_);
  if (!core) return fail("the application has ended");
  auto position = outer_position();
  if (!position) return quv::unexpected(position.error());
  auto size = outer_size();
  if (!size) return quv::unexpected(size.error());
  Rect rect{*position, *size};
  return core->on_main<Monitor>([core, rect] { return core->monitor_for(rect); });
}

Result<> Window::close() const {
  auto core = lock(core_);
  if (!core) return fail("the application has ended");
  if (!core->has_window(label_)) return fail("window not found: " + label_);
  std::weak_ptr<Core> weak = core;
  auto request = [weak, label = label_] {
    if (auto owner = weak.lock()) owner->on_close_requested(label);
  };
  core->post(std::move(request));
  return {};
}

Result<> Window::destroy() const {
  auto core = lock(core_);
  if (!core) return fail("the application has ended");
  if (!core->has_window(label_)) return fail("window not found: " + label_);
  if (core->on_main_thread()) {
    core->destroy_window(label_);
    return {};
  }
  std::weak_ptr<Core> weak = core;
  auto destroy = [weak, label = label_] {
    if (auto owner = weak.lock()) owner->close_window(label);
  };
  core->post(std::move(destroy));
  return {};
}

void Window::emit(std::string_view event, Json payload) const {
  if (auto core = lock(core_)) core->emit(label_, std::string(event), std::move(payload));
}

#undef QUV_WINDOW_CALL

// ---- AppHandle ------------------------------------------------------------------------------------------------

void AppHandle::post(std::function<void()> task) const { core_->post(std::move(task)); }
bool AppHandle::on_main_thread() const { return core_->on_main_thread(); }

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  if (!core_->has_window(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

std::vector<Window> AppHandle::windows() const {
  std::vector<Window> out;
  for (std::string& label : core_->window_labels()) out.emplace_back(core_, std::move(label));
  return out;
}

Result<Window> AppHandle::create_window(WindowConfig config) const {
  if (core_->on_main_thread()) return core_->create_window(config);
  auto done = std::make_shared<std::promise<Result<Window>>>();
  auto future = done->get_future();
  std::weak_ptr<Core> weak = core_;
  core_->post([weak, done, config = std::move(config)] {
    if (auto core = weak.lock()) {
      done->set_value(core->create_window(config));
    } else {
      done->set_value(fail("the application has ended"));
    }
  });
  return future.get();
}

void AppHandle::emit(std::string_view event, Json payload) const {
  core_->emit(std::nullopt, std::string(event), std::move(payload));
}

void AppHandle::emit_to(std::string_view label, std::string_view event, Json payload) const {
  core_->emit(std::string(label), std::string(event), std::move(payload));
}

void AppHandle::emit_to_when_heard(std::string_view label, std::string_view event, Json payload) const {
  core_->emit_when_heard(std::string(label), std::string(event), std::move(payload));
}

ListenerId AppHandle::listen(std::string event, std::function<void(const Event&)> handler) const {
  return core_->listen_native(std::move(event), std::move(handler));
}

void AppHandle::unlisten(ListenerId id) const { core_->unlisten_native(id); }

void AppHandle::exit(int code) const { core_->request_exit(code); }

Plugin* AppHandle::find_plugin(std::string_view name) const { return core_->find_plugin(name); }

const Context& AppHandle::context() const { return core_->context_; }
const Config& AppHandle::config() const { return core_->context_.config; }
std::vector<Monitor> AppHandle::monitors() const {
  auto backend = core_->backend_;
  return core_->on_main<std::vector<Monitor>>([backend] { return backend->monitors(); });
}
std::optional<Monitor> AppHandle::primary_monitor() const {
  auto backend = core_->backend_;
  return core_->on_main<std::optional<Monitor>>([backend] { return backend->primary_monitor(); });
}
Result<PhysicalPosition> AppHandle::cursor_position() const {
  auto backend = core_->backend_;
  return core_->on_main<Result<PhysicalPosition>>([backend] { return backend->cursor_position(); });
}
std::filesystem::path AppHandle::app_data_dir() const { return core_->data_dir_; }
std::filesystem::path AppHandle::config_dir() const { return core_->config_dir_; }
std::string AppHandle::executable_path() const { return core_->executable_path_; }
const std::vector<std::string>& AppHandle::args() const { return core_->args_; }

}  // namespace quv::fw
