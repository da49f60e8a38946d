#include "framework/gtk/status_notifier.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <optional>

#include "quv-core/log/log.hpp"

namespace quv::fw::gtk {

namespace {

constexpr std::string_view kLogTarget = "quv_fw";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The icon as the protocol carries pixels: ARGB, 32 bits a pixel in network byte order, rows top to bottom.
GVariant* pixmap_of(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != size_t{icon.width} * icon.height * 4) {
    return no_pixmaps();
  }
  std::vector<uint8_t> argb(icon.rgba.size());
  for (size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    argb[i] = icon.rgba[i + 3];
    argb[i + 1] = icon.rgba[i];
    argb[i + 2] = icon.rgba[i + 1];
    argb[i + 3] = icon.rgba[i + 2];
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* entry = g_variant_new("(ii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height), bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &entry, 1);
}

// Menu labels take "_" as the mark of a mnemonic; ours have none.
std::string menu_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

}  // namespace

struct StatusNotifierItem::State {
  Callbacks callbacks;
  GDBusConnection* bus = nullptr;
  GCancellable* cancellable = nullptr;
  std::string bus_name;
  std::string id;
  std::string title;
  std::string tooltip;
  std::string icon_dir;
  std::string icon_name;
  GVariant* pixmap = nullptr;
  guint object = 0;
  guint owner = 0;
  guint watch = 0;
  bool name_owned = false;
  bool watcher = false;
  std::optional<bool> held;  // as last told
  DbusmenuServer* menu_server = nullptr;
  DbusmenuMenuitem* menu_root = nullptr;
  std::map<std::string, DbusmenuMenuitem*, std::less<>> entries;
};

namespace {

using State = StatusNotifierItem::State;
using WeakState = std::weak_ptr<State>;

gpointer weak_data(const std::shared_ptr<State>& state) { return new WeakState(state); }
void free_weak(gpointer data) { delete static_cast<WeakState*>(data); }
std::shared_ptr<State> lock(gpointer data) { return static_cast<WeakState*>(data)->lock(); }

void tell_held(const std::shared_ptr<State>& state, bool held) {
  if (state->held == held) return;
  state->held = held;
  if (held) {
    log::info(kLogTarget, "tray icon: a status notifier item, held by the desktop's watcher");
  } else {
    log::info(kLogTarget, "tray icon: no status notifier watcher holds the item");
  }
  if (auto callback = state->callbacks.held) callback(held);
}

void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<WeakState> weak(static_cast<WeakState*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) g_variant_unref(reply);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  std::string reason = error ? error->message : "";
  if (error) g_error_free(error);
  auto state = weak->lock();
  if (cancelled || !state) return;
  if (!reply) log::warn(kLogTarget, "tray icon: the status notifier watcher refused the item: {}", reason);
  tell_held(state, reply != nullptr);
}

void register_with_watcher(const std::shared_ptr<State>& state) {
  if (!state->name_owned || !state->watcher) return;
  g_dbus_connection_call(state->bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", state->bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         state->cancellable, on_registered, weak_data(state));
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  auto state = lock(data);
  if (!state) return;
  state->name_owned = true;
  register_with_watcher(state);
}

void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
  auto state = lock(data);
  if (!state) return;
  state->name_owned = false;
  tell_held(state, false);
}

void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto state = lock(data);
  if (!state) return;
  state->watcher = true;
  register_with_watcher(state);
}

void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto state = lock(data);
  if (!state) return;
  state->watcher = false;
  tell_held(state, false);
}

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  // Hosts do not wait on what a click does: the answer goes first.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  auto state = lock(data);
  if (!state) return;
  const std::string_view name = method;
  MouseButton button = MouseButton::Left;
  if (name == "SecondaryActivate") {
    button = MouseButton::Middle;
  } else if (name == "ContextMenu") {
    button = MouseButton::Right;
  } else if (name != "Activate") {
    return;  // Scroll
  }
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  if (auto callback = state->callbacks.clicked) callback(button, PhysicalPosition{x, y});
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                          GError** error, gpointer data) {
  auto state = lock(data);
  if (!state) {
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "the tray icon is gone");
    return nullptr;
  }
  const std::string_view name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(state->id.c_str());
  if (name == "Title") return g_variant_new_string(state->title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconThemePath") return g_variant_new_string(state->icon_dir.c_str());
  if (name == "IconName") return g_variant_new_string(state->icon_name.c_str());
  if (name == "IconPixmap") return g_variant_ref(state->pixmap);
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), state->tooltip.c_str(), "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  if (name.ends_with("Pixmap")) return no_pixmaps();
  return g_variant_new_string("");
}

struct Chosen {
  WeakState state;
  std::string item_id;
};

DbusmenuMenuitem* make_entry(const std::shared_ptr<State>& state, const MenuItem& item) {
  DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
  if (item.kind == MenuItem::Kind::Separator) {
    dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    return entry;
  }
  dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, menu_label(item.text).c_str());
  dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
  state->entries[item.id] = entry;
  if (item.kind == MenuItem::Kind::Submenu) {
    dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY, DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
    for (const MenuItem& inner : item.items) {
      DbusmenuMenuitem* child = make_entry(state, inner);
      dbusmenu_menuitem_child_append(entry, child);
      g_object_unref(child);
    }
    return entry;
  }
  g_signal_connect_data(
      entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
      G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
        auto* chosen = static_cast<Chosen*>(data);
        auto state = chosen->state.lock();
        if (!state) return;
        if (auto callback = state->callbacks.chosen) callback(chosen->item_id);
      }),
      new Chosen{state, item.id}, [](gpointer data, GClosure*) { delete static_cast<Chosen*>(data); }, GConnectFlags{});
  return entry;
}

}  // namespace

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(const TrayIconSpec& spec, const std::string& icon_dir,
                                                               const std::string& icon_name, Callbacks callbacks) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    log::info(kLogTarget, "tray icon: no session bus ({})", error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return nullptr;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static std::atomic<unsigned> counter{0};

  auto state = std::make_shared<State>();
  state->callbacks = std::move(callbacks);
  state->bus = bus;
  state->cancellable = g_cancellable_new();
  // The name the protocol's hosts expect of an item: the interface's, the process and a number.
  state->bus_name = std::string(kItemInterface) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  state->id = spec.system_name.empty() ? spec.id : spec.system_name;
  state->title = spec.tooltip;
  state->tooltip = spec.tooltip;
  state->icon_dir = icon_dir;
  state->icon_name = icon_name;
  state->pixmap = g_variant_ref_sink(pixmap_of(spec.icon));

  static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
  state->object = g_dbus_connection_register_object(bus, kItemPath, node->interfaces[0], &vtable, weak_data(state),
                                                    free_weak, &error);
  g_dbus_node_info_unref(node);
  if (state->object == 0) {
    log::warn(kLogTarget, "tray icon: the status notifier item cannot be served ({})",
              error ? error->message : "unknown error");
    if (error) g_error_free(error);
    std::unique_ptr<StatusNotifierItem> discarded(new StatusNotifierItem(std::move(state)));
    return nullptr;
  }

  state->menu_server = dbusmenu_server_new(kMenuPath);
  state->menu_root = dbusmenu_menuitem_new();
  for (const MenuItem& item : spec.menu) {
    DbusmenuMenuitem* entry = make_entry(state, item);
    dbusmenu_menuitem_child_append(state->menu_root, entry);
    g_object_unref(entry);
  }
  dbusmenu_server_set_root(state->menu_server, state->menu_root);

  state->owner = g_bus_own_name_on_connection(bus, state->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                              on_name_acquired, on_name_lost, weak_data(state), free_weak);
  state->watch = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                on_watcher_appeared, on_watcher_vanished, weak_data(state),
                                                free_weak);
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(state)));
}

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<State> state) : state_(std::move(state)) {}

StatusNotifierItem::~StatusNotifierItem() {
  State& state = *state_;
  g_cancellable_cancel(state.cancellable);
  if (state.watch) g_bus_unwatch_name(state.watch);
  if (state.owner) g_bus_unown_name(state.owner);
  if (state.object) g_dbus_connection_unregister_object(state.bus, state.object);
  if (state.menu_server) g_object_unref(state.menu_server);
  if (state.menu_root) g_object_unref(state.menu_root);
  if (state.pixmap) g_variant_unref(state.pixmap);
  g_object_unref(state.cancellable);
  g_object_unref(state.bus);
}

void StatusNotifierItem::set_tooltip(const std::string& tooltip) {
  if (state_->tooltip == tooltip) return;
  state_->tooltip = tooltip;
  g_dbus_connection_emit_signal(state_->bus, nullptr, kItemPath, kItemInterface, "NewToolTip", nullptr, nullptr);
}

bool StatusNotifierItem::set_item_enabled(const std::string& item_id, bool enabled) {
  auto found = state_->entries.find(item_id);
  if (found == state_->entries.end()) return false;
  dbusmenu_menuitem_property_set_bool(found->second, DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
  return true;
}

void StatusNotifierItem::insert_item(size_t position, const MenuItem& item) {
  DbusmenuMenuitem* entry = make_entry(state_, item);
  const guint count = g_list_length(dbusmenu_menuitem_get_children(state_->menu_root));
  dbusmenu_menuitem_child_add_position(state_->menu_root, entry, static_cast<guint>(std::min<size_t>(position, count)));
  g_object_unref(entry);
}

}  // namespace quv::fw::gtk
