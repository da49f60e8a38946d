// Running the real program as a user starts it: its own home and XDG directories, the session bus and X display of
// the test (xvfb-run and dbus-run-session around the test program), and the stand-in service as its service. What
// the test sees is what a desktop sees: the program's windows on the X display, its tray item registered with a
// StatusNotifierWatcher of the test's own and the menu that item exports, its output, exit code and files.
#pragma once

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/dbus_fixture.hpp"

extern char** environ;

namespace quv::app::program {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr const char* kIdentifier = "com.tallowby.quv.desktop";

template <class F>
bool eventually(F condition, milliseconds limit = milliseconds(20'000)) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return condition();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A user's private directories for one test.
class Home {
 public:
  Home() {
    static std::atomic<int> counter{0};
    base_ = std::filesystem::temp_directory_path() /
            ("quv-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base_);
    for (const char* dir : {"home", "data", "config", "runtime", "cache"}) std::filesystem::create_directories(base_ / dir);
    ::chmod((base_ / "runtime").c_str(), 0700);
  }
  ~Home() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  const std::filesystem::path& base() const { return base_; }
  std::filesystem::path data_home() const { return base_ / "data"; }
  // The program's data directory.
  std::filesystem::path data_dir() const { return base_ / "data" / kIdentifier; }

  // The environment of a program started by this user: the test's own, with the home, the XDG directories and the
  // service URL replaced.
  std::vector<std::string> environment(const std::string& service_url) const {
    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"HOME", (base_ / "home").string()},         {"XDG_DATA_HOME", (base_ / "data").string()},
        {"XDG_CONFIG_HOME", (base_ / "config").string()}, {"XDG_RUNTIME_DIR", (base_ / "runtime").string()},
        {"XDG_CACHE_HOME", (base_ / "cache").string()},   {"QUV_SERVICE_URL", service_url},
        {"NO_AT_BRIDGE", "1"}};
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool overridden = false;
      for (const auto& [key, value] : replaced) overridden |= key == name;
      if (!overridden) out.push_back(text);
    }
    for (const auto& [key, value] : replaced) out.push_back(key + "=" + value);
    return out;
  }

 private:
  std::filesystem::path base_;
};

// One start of the program. Ends it (SIGKILL) if it still runs when the object goes.
class Program {
 public:
  Program(const Home& home, const std::string& service_url, std::vector<std::string> args = {}) {
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(counter++);
    out_ = home.base() / ("stdout-" + tag);
    err_ = home.base() / ("stderr-" + tag);
    std::vector<std::string> argv = {QUV_DESKTOP_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = home.environment(service_url);
    std::vector<char*> argv_c, env_c;
    for (std::string& arg : argv) argv_c.push_back(arg.data());
    argv_c.push_back(nullptr);
    for (std::string& entry : env) env_c.push_back(entry.data());
    env_c.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (::posix_spawn(&pid_, argv_c[0], &actions, nullptr, argv_c.data(), env_c.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit code once the program ended within `limit` (128 + the signal when a signal ended it).
  std::optional<int> wait_exit(milliseconds limit = milliseconds(30'000)) {
    if (exit_code_) return exit_code_;
    const auto deadline = Clock::now() + limit;
    do {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      std::this_thread::sleep_for(milliseconds(10));
    } while (Clock::now() < deadline);
    return std::nullopt;
  }
  bool running() { return !wait_exit(milliseconds(0)); }

  std::string output() const { return read_file(out_); }
  std::string errors() const { return read_file(err_); }
  bool wait_for_output(const std::string& text, milliseconds limit = milliseconds(30'000)) {
    return eventually([&] { return output().find(text) != std::string::npos || !running(); }, limit) &&
           output().find(text) != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::filesystem::path out_, err_;
};

// The top-level windows the X display shows (mapped), with their titles and sizes.
struct ShownWindow {
  std::string title;
  int width = 0;
  int height = 0;
};

inline std::vector<ShownWindow> shown_windows() {
  std::vector<ShownWindow> out;
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    xcb_disconnect(x);
    return out;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, screen->root), nullptr);
  if (tree != nullptr) {
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attributes = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
      const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      if (!viewable) continue;
      auto* name = xcb_get_property_reply(
          x, xcb_get_property(x, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, children[i]), nullptr);
      ShownWindow window;
      if (name != nullptr) {
        window.title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                            static_cast<size_t>(xcb_get_property_value_length(name)));
      }
      if (geometry != nullptr) {
        window.width = geometry->width;
        window.height = geometry->height;
      }
      free(name);
      free(geometry);
      out.push_back(std::move(window));
    }
    free(tree);
  }
  xcb_disconnect(x);
  return out;
}

// Whether a window of that title is shown.
inline bool window_shown(const std::string& title) {
  for (const ShownWindow& window : shown_windows()) {
    if (window.title == title) return true;
  }
  return false;
}

// A desktop's tray host: owns org.kde.StatusNotifierWatcher on the session bus, hears the program register its
// item, and reads and clicks the menu that item exports (com.canonical.dbusmenu).
class TrayWatcher {
 public:
  struct Item {
    std::string bus_name;
    std::string path;
  };
  struct MenuEntry {
    int32_t id = 0;
    std::string label;
    bool enabled = true;
    bool visible = true;
    std::vector<MenuEntry> children;
  };

  TrayWatcher()
      : service_(std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "",
                 "org.kde.StatusNotifierWatcher", kIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&TrayWatcher::on_call, &TrayWatcher::on_get_property,
                                                               nullptr, {}};
                   g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
                 }) {
    caller_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  ~TrayWatcher() {
    if (caller_ != nullptr) g_object_unref(caller_);
  }

  bool ok() const { return service_.ok() && caller_ != nullptr; }

  // The item registered by the process with this pid (its bus name's owner), once it has registered.
  std::optional<Item> wait_for_item(pid_t pid, milliseconds limit = milliseconds(30'000)) {
    std::optional<Item> found;
    eventually(
        [&] {
          std::lock_guard lock(mutex_);
          for (const Item& item : items_) {
            if (pid_of(item.bus_name) == static_cast<uint32_t>(pid)) found = item;
          }
          return found.has_value();
        },
        limit);
    return found;
  }

  // A property of the item's org.kde.StatusNotifierItem interface, as text ("" when unreadable).
  std::string property(const Item& item, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(caller_, item.bus_name.c_str(), item.path.c_str(),
                                                  "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", name),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return "";
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::string text;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(boxed, G_VARIANT_TYPE_OBJECT_PATH)) {
      text = g_variant_get_string(boxed, nullptr);
    }
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return text;
  }

  // The top level of the item's menu, with submenus.
  std::vector<MenuEntry> menu(const Item& item) {
    const std::string path = property(item, "Menu");
    if (path.empty()) return {};
    GVariant* reply = g_dbus_connection_call_sync(
        caller_, item.bus_name.c_str(), path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return {};
    GVariant* layout = g_variant_get_child_value(reply, 1);
    MenuEntry root = read_entry(layout);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return root.children;
  }

  // Chooses the entry with this label, as a click in the desktop's tray menu does; false when there is none.
  bool click(const Item& item, const std::string& label) {
    std::optional<int32_t> id = find(menu(item), label);
    if (!id) return false;
    const std::string path = property(item, "Menu");
    GVariant* reply = g_dbus_connection_call_sync(
        caller_, item.bus_name.c_str(), path.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", *id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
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

 private:
  static constexpr const char* kIntrospection = R"(<node>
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
</node>)";

  static void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TrayWatcher*>(data);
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
    auto* self = static_cast<TrayWatcher*>(data);
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    std::lock_guard lock(self->mutex_);
    for (const Item& item : self->items_) g_variant_builder_add(&builder, "s", (item.bus_name + item.path).c_str());
    return g_variant_builder_end(&builder);
  }

  uint32_t pid_of(const std::string& bus_name) {
    GVariant* reply = g_dbus_connection_call_sync(caller_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", bus_name.c_str()), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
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
    const gchar* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) entry.label = label;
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

  static std::optional<int32_t> find(const std::vector<MenuEntry>& entries, const std::string& label) {
    const MenuEntry* found = entry(entries, label);
    if (!found) return std::nullopt;
    return found->id;
  }

  std::mutex mutex_;
  std::vector<Item> items_;
  GDBusConnection* caller_ = nullptr;
  testing::FakeService service_;  // last: it starts after the state its handlers read and stops before it
};

}  // namespace quv::app::program
