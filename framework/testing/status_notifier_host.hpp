// A desktop's tray host for tests: owns org.kde.StatusNotifierWatcher on the session bus (served from a thread of
// its own), hears items register, and reads and drives them as a tray does: their properties, the menu they export
// over com.canonical.dbusmenu, clicks on the icon (Activate, SecondaryActivate, ContextMenu) and on menu entries.
// Its calls answer while the calling thread's default main context runs, so a test whose own thread serves the item
// (the GTK backend in the same process) is answered too.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quv::fw::testing {

// Runs the calling thread's default main context until `condition` holds or `limit` passes: work posted there (the
// replies of this host's calls, an item served on this thread) goes on meanwhile.
template <class F>
bool pump_until(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(120'000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class StatusNotifierHost {
 public:
  struct Item {
    std::string bus_name;
    std::string path;
  };
  struct MenuEntry {
    int32_t id = 0;
    std::string label;
    std::string type;  // "separator" for one
    bool enabled = true;
    bool visible = true;
    std::vector<MenuEntry> children;
  };
  struct Pixmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> argb;
  };

  // On the bus of $DBUS_SESSION_BUS_ADDRESS.
  StatusNotifierHost() : StatusNotifierHost(std::getenv("DBUS_SESSION_BUS_ADDRESS")) {}
  // On the bus at `address` (none: no bus, and nothing works).
  explicit StatusNotifierHost(const char* address) {
    if (address == nullptr) return;
    caller_ = connect(address);
    thread_ = std::thread([this, address = std::string(address)] { serve(address); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return started_; });
  }
  ~StatusNotifierHost() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        if (loop_ != nullptr) g_main_loop_quit(loop_);
      }
      thread_.join();
    }
    if (caller_ != nullptr) {
      for (guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(caller_, subscription);
      g_object_unref(caller_);
    }
  }
  StatusNotifierHost(const StatusNotifierHost&) = delete;
  StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

  // The watcher's name is ours.
  bool ok() const { return caller_ != nullptr && owned_; }

  std::vector<Item> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }

  // The item registered by the process with this pid (its bus name's owner), once it has registered and its menu
  // answers: an item can register before the menu it names is served on the bus, and a tray reads that menu at once.
  std::optional<Item> wait_for_item(int pid, std::chrono::milliseconds limit = std::chrono::milliseconds(120'000)) {
    std::optional<Item> found;
    pump_until(
        [&] {
          for (const Item& item : items()) {
            if (pid_of(item.bus_name) == static_cast<uint32_t>(pid) && menu_served(item)) found = item;
          }
          return found.has_value();
        },
        limit);
    return found;
  }

  // A property of the item's org.kde.StatusNotifierItem interface as text: strings and object paths, and the
  // title of the tooltip for "ToolTip" ("" when unreadable).
  std::string property(const Item& item, const char* name) {
    GVariant* value = read_property(item, name);
    if (value == nullptr) return "";
    std::string text;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
      text = g_variant_get_string(value, nullptr);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
      const gchar* title = nullptr;
      g_variant_get_child(value, 2, "&s", &title);
      text = title;
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
      text = g_variant_get_boolean(value) ? "true" : "false";
    }
    g_variant_unref(value);
    return text;
  }

  // The first image of the item's IconPixmap.
  std::optional<Pixmap> icon(const Item& item) {
    GVariant* value = read_property(item, "IconPixmap");
    if (value == nullptr) return std::nullopt;
    std::optional<Pixmap> out;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)")) && g_variant_n_children(value) > 0) {
      GVariant* first = g_variant_get_child_value(value, 0);
      GVariant* bytes = nullptr;
      Pixmap pixmap;
      g_variant_get(first, "(ii@ay)", &pixmap.width, &pixmap.height, &bytes);
      gsize size = 0;
      const auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
      pixmap.argb.assign(data, data + size);
      out = std::move(pixmap);
      g_variant_unref(bytes);
      g_variant_unref(first);
    }
    g_variant_unref(value);
    return out;
  }

  // Clicks on the icon as a tray reports them: "Activate", "SecondaryActivate" or "ContextMenu" at a screen point.
  bool click_icon(const Item& item, const char* method, int32_t x, int32_t y) {
    GVariant* reply = call(item.bus_name, item.path, "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y),
                           nullptr);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  // The top level of the item's menu, with submenus.
  std::vector<MenuEntry> menu(const Item& item) {
    GVariant* reply = layout(item);
    if (reply == nullptr) return {};
    GVariant* layout = g_variant_get_child_value(reply, 1);
    MenuEntry root = read_entry(layout);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return root.children;
  }

  // Chooses the entry with this label, as a click in the desktop's tray menu does; false when there is none.
  bool click(const Item& item, const std::string& label) {
    const std::vector<MenuEntry> entries = menu(item);
    const MenuEntry* found = entry(entries, label);
    if (found == nullptr) return false;
    GVariant* reply = call(item.bus_name, property(item, "Menu"), "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", found->id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  static const MenuEntry* entry(const std::vector<MenuEntry>& entries, const std::string& label) {
    for (const MenuEntry& candidate : entries) {
      if (candidate.label == label) return &candidate;
      if (const MenuEntry* inner = entry(candidate.children, label)) return inner;
    }
    return nullptr;
  }

  // Follows the item's NewToolTip signal; `count` tells how many arrived since.
  void follow_tooltip(const Item& item) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        caller_, item.bus_name.c_str(), "org.kde.StatusNotifierItem", "NewToolTip", item.path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
          ++static_cast<StatusNotifierHost*>(data)->tooltip_signals_;
        },
        this, nullptr));
    // Once the bus has answered, it holds the subscription's match rule: no signal sent later slips past.
    if (GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                               nullptr, nullptr)) {
      g_variant_unref(reply);
    }
  }
  int tooltip_signals() const { return tooltip_signals_; }

 private:
  static constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

  static GDBusConnection* connect(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }

  // The watcher's own thread: its connection, object and name, until the destructor ends the loop.
  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GDBusConnection* connection = connect(address);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    bool owned = false;
    if (connection != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {&StatusNotifierHost::on_call, &StatusNotifierHost::on_get_property,
                                                  nullptr, {}};
      g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      g_dbus_node_info_unref(node);
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned = result == 1;
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(mutex_);
      owned_ = owned;
      loop_ = loop;
      started_ = true;
      ready_.notify_all();
    }
    g_main_loop_run(loop);
    // Gone from the bus at once, as a tray host that ends is.
    if (connection != nullptr) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierHost*>(data);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      const gchar* service = nullptr;
      g_variant_get(parameters, "(&s)", &service);
      // An item names either its object path (on the caller's connection) or its bus name.
      Item item = service[0] == '/' ? Item{sender, service} : Item{service, "/StatusNotifierItem"};
      {
        std::lock_guard lock(self->mutex_);
        self->items_.push_back(item);
      }
      g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                    "StatusNotifierItemRegistered",
                                    g_variant_new("(s)", (item.bus_name + item.path).c_str()), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer data) {
    auto* self = static_cast<StatusNotifierHost*>(data);
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    std::lock_guard lock(self->mutex_);
    for (const Item& item : self->items_) g_variant_builder_add(&builder, "s", (item.bus_name + item.path).c_str());
    return g_variant_builder_end(&builder);
  }

  // As long as a desktop's tray waits on a program, whose main thread a loaded machine can hold up for seconds while
  // it starts.
  static constexpr int kCallTimeoutMs = 30'000;

  // One call whose reply is waited for while this thread's default main context runs; none on an error.
  GVariant* call(const std::string& bus_name, const std::string& path, const char* interface, const char* method,
                 GVariant* arguments, const GVariantType* reply_type) {
    struct Pending {
      bool done = false;
      GVariant* reply = nullptr;
    } pending;
    g_dbus_connection_call(
        caller_, bus_name.c_str(), path.c_str(), interface, method, arguments, reply_type, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* waiting = static_cast<Pending*>(data);
          waiting->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          waiting->done = true;
        },
        &pending);
    // The call ends by itself, with a reply or its time-out.
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    return pending.reply;
  }

  // The reply to GetLayout of the item's whole menu; none while the menu is not served.
  GVariant* layout(const Item& item) {
    const std::string path = property(item, "Menu");
    if (path.empty()) return nullptr;
    return call(item.bus_name, path, "com.canonical.dbusmenu", "GetLayout",
                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"));
  }

  bool menu_served(const Item& item) {
    GVariant* reply = layout(item);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  GVariant* read_property(const Item& item, const char* name) {
    GVariant* reply = call(item.bus_name, item.path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"));
    if (reply == nullptr) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  uint32_t pid_of(const std::string& bus_name) {
    GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", g_variant_new("(s)", bus_name.c_str()), G_VARIANT_TYPE("(u)"));
    if (reply == nullptr) return 0;
    uint32_t pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return pid;
  }

  static MenuEntry read_entry(GVariant* layout) {
    MenuEntry entry;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(layout, "(i@a{sv}@av)", &entry.id, &properties, &children);
    const gchar* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text)) entry.label = text;
    if (g_variant_lookup(properties, "type", "&s", &text)) entry.type = text;
    gboolean flag = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &flag)) entry.enabled = flag;
    if (g_variant_lookup(properties, "visible", "b", &flag)) entry.visible = flag;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      entry.children.push_back(read_entry(child));
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    return entry;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  bool owned_ = false;
  GMainLoop* loop_ = nullptr;
  std::vector<Item> items_;
  int tooltip_signals_ = 0;
  GDBusConnection* caller_ = nullptr;
  std::vector<guint> subscriptions_;
  std::thread thread_;
};

}  // namespace quv::fw::testing
