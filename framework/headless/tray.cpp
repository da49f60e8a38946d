#include "framework/headless/tray.hpp"

#include "framework/headless/backend.hpp"

namespace quv::fw::headless {

HeadlessTray::HeadlessTray(std::weak_ptr<HeadlessBackend> backend, TrayIconSpec spec, TrayHost& host)
    : backend_(std::move(backend)),
      id_(std::move(spec.id)),
      icon_(std::move(spec.icon)),
      host_(host),
      main_thread_(std::this_thread::get_id()),
      tooltip_(std::move(spec.tooltip)),
      menu_(std::move(spec.menu)) {}

HeadlessTray::~HeadlessTray() {
  std::lock_guard lock(mutex_);
  alive_ = false;
}

Result<> HeadlessTray::record(const std::string& operation) {
  ++changes_;
  if (std::this_thread::get_id() != main_thread_) off_main_.push_back(operation);
  auto failure = failures_.find(operation);
  if (failure == failures_.end()) return {};
  std::string error = std::move(failure->second);
  failures_.erase(failure);
  return fail(std::move(error));
}

Result<> HeadlessTray::set_tooltip(const std::string& tooltip) {
  std::lock_guard lock(mutex_);
  if (auto done = record("set_tooltip"); !done) return done;
  tooltip_ = tooltip;
  return {};
}

Result<> HeadlessTray::set_item_enabled(const std::string& item_id, bool enabled) {
  std::lock_guard lock(mutex_);
  if (auto done = record("set_item_enabled"); !done) return done;
  MenuItem* item = find_menu_item(menu_, item_id);
  if (!item) return fail("menu item not found: " + item_id);
  item->enabled = enabled;
  return {};
}

Result<> HeadlessTray::insert_item(size_t position, const MenuItem& item) {
  std::lock_guard lock(mutex_);
  if (auto done = record("insert_item"); !done) return done;
  std::vector<MenuItem> after = menu_;
  after.push_back(item);
  if (auto ids = check_menu_ids(after); !ids) return ids;
  menu_.insert(menu_.begin() + static_cast<std::ptrdiff_t>(std::min(position, menu_.size())), item);
  return {};
}

std::string HeadlessTray::tooltip() const {
  std::lock_guard lock(mutex_);
  return tooltip_;
}

std::vector<MenuItem> HeadlessTray::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

std::optional<MenuItem> HeadlessTray::item(const std::string& item_id) const {
  std::lock_guard lock(mutex_);
  auto copy = menu_;
  MenuItem* item = find_menu_item(copy, item_id);
  if (!item) return std::nullopt;
  return *item;
}

std::vector<std::string> HeadlessTray::changes_off_main_thread() const {
  std::lock_guard lock(mutex_);
  return off_main_;
}

int HeadlessTray::change_count() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

bool HeadlessTray::alive() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

void HeadlessTray::fail_next(std::string operation, std::string error) {
  std::lock_guard lock(mutex_);
  failures_[std::move(operation)] = std::move(error);
}

bool HeadlessTray::choose(const std::string& item_id) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_ || !menu_item_clickable(menu_, item_id)) return false;
  }
  auto backend = backend_.lock();
  if (!backend) return false;
  backend->post([&host = host_, id = id_, item_id] { host.on_menu_item(id, item_id); });
  return true;
}

void HeadlessTray::icon_event(TrayIconEvent event) {
  auto backend = backend_.lock();
  if (!backend) return;
  event.id = id_;
  backend->post([&host = host_, event = std::move(event)] { host.on_icon_event(event); });
}

}  // namespace quv::fw::headless
