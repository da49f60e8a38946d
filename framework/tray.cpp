#include "framework/tray.hpp"

#include <map>
#include <mutex>

#include "framework/core.hpp"

namespace quv::fw {

namespace detail {

// The program's tray icons, kept in the application's managed state. Native trays are touched on the main thread
// only; the mutex guards the map's shape for lookups from other threads.
class TrayRegistry : public TrayHost {
 public:
  struct Entry {
    std::unique_ptr<NativeTray> native;
    TrayMenuHandler on_menu;
    TrayIconHandler on_icon;
  };

  explicit TrayRegistry(std::weak_ptr<Core> core) : core_(std::move(core)) {}

  void on_menu_item(const std::string& tray_id, const std::string& item_id) override {
    TrayMenuHandler handler;
    {
      std::lock_guard lock(mutex_);
      auto found = entries_.find(tray_id);
      if (found == entries_.end()) return;
      handler = found->second.on_menu;
    }
    auto core = core_.lock();
    if (core && handler) handler(AppHandle(std::move(core)), item_id);
  }

  void on_icon_event(const TrayIconEvent& event) override {
    TrayIconHandler handler;
    {
      std::lock_guard lock(mutex_);
      auto found = entries_.find(event.id);
      if (found == entries_.end()) return;
      handler = found->second.on_icon;
    }
    auto core = core_.lock();
    if (core && handler) handler(AppHandle(std::move(core)), event);
  }

  bool has(std::string_view id) const {
    std::lock_guard lock(mutex_);
    return entries_.find(id) != entries_.end();
  }

  // Main thread.
  Result<> add(const TrayIconSpec& spec, Backend& backend, TrayMenuHandler on_menu, TrayIconHandler on_icon) {
    if (has(spec.id)) return fail("a tray icon with the id " + spec.id + " exists already");
    if (auto ids = check_menu_ids(spec.menu); !ids) return ids;
    auto native = backend.create_tray(spec, *this);
    if (!native) return quv::unexpected(native.error());
    std::lock_guard lock(mutex_);
    entries_.emplace(spec.id, Entry{std::move(*native), std::move(on_menu), std::move(on_icon)});
    return {};
  }

  // Main thread: the icons leave the desktop, and what they keep on disk goes with them.
  void close_all() {
    std::map<std::string, Entry, std::less<>> closing;
    {
      std::lock_guard lock(mutex_);
      closing.swap(entries_);
    }
  }

  // Main thread.
  NativeTray* native(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.native.get();
  }

 private:
  std::weak_ptr<Core> core_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

namespace {

std::shared_ptr<TrayRegistry> registry_of(const AppHandle& app) {
  if (auto registry = app.try_state<TrayRegistry>()) return registry;
  app.manage_shared(std::make_shared<TrayRegistry>(app.core()));
  return app.try_state<TrayRegistry>();
}

// Runs a change on the main thread: at once when already there, else queued without waiting.
Result<> change(const std::weak_ptr<Core>& weak, const std::string& id, std::function<Result<>(NativeTray&)> work) {
  auto core = weak.lock();
  if (!core) return fail("the application has ended");
  auto registry = core->states_.get<TrayRegistry>();
  if (!registry || !registry->has(id)) return fail("tray icon not found: " + id);
  auto run = [registry, id, work = std::move(work)]() -> Result<> {
    NativeTray* native = registry->native(id);
    if (!native) return fail("tray icon not found: " + id);
    return work(*native);
  };
  if (core->on_main_thread()) return run();
  core->post([run = std::move(run)] { (void)run(); });
  return {};
}

}  // namespace

void close_trays(Core& core) {
  if (auto registry = core.states_.get<TrayRegistry>()) registry->close_all();
}

}  // namespace detail

Result<> TrayIcon::set_tooltip(std::string tooltip) const {
  return detail::change(core_, id_, [tooltip = std::move(tooltip)](NativeTray& tray) { return tray.set_tooltip(tooltip); });
}

Result<> TrayIcon::set_item_enabled(std::string item_id, bool enabled) const {
  return detail::change(core_, id_, [item_id = std::move(item_id), enabled](NativeTray& tray) {
    return tray.set_item_enabled(item_id, enabled);
  });
}

Result<> TrayIcon::insert_item(size_t position, MenuItem item) const {
  return detail::change(core_, id_,
                        [position, item = std::move(item)](NativeTray& tray) { return tray.insert_item(position, item); });
}

Result<TrayIcon> create_tray_icon(const AppHandle& app, TrayIconSpec spec, TrayMenuHandler on_menu,
                                  TrayIconHandler on_icon) {
  auto core = app.core();
  if (spec.system_name.empty()) spec.system_name = core->context_.config.identifier + "-" + spec.id;
  auto registry = detail::registry_of(app);
  auto added = core->on_main<Result<>>([&] { return registry->add(spec, *core->backend_, on_menu, on_icon); });
  if (!added) return quv::unexpected(added.error());
  return TrayIcon(core, spec.id);
}

std::optional<TrayIcon> tray_by_id(const AppHandle& app, std::string_view id) {
  auto registry = app.try_state<detail::TrayRegistry>();
  if (!registry || !registry->has(id)) return std::nullopt;
  return TrayIcon(app.core(), std::string(id));
}

}  // namespace quv::fw
