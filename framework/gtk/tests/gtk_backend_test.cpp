// The GTK backend with a real webview (run under Xvfb and a session bus): a page served by the asset scheme talks
// to native code through the bridge, hears events, is held by the security policy, and gets the page for a route.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <mutex>
#include <thread>

#include "framework/app.hpp"
#include "framework/core.hpp"
#include "framework/gtk/backend.hpp"
#include "quv-core/log/log.hpp"

namespace quv::generated {
const quv::fw::AssetTable& framework_test_assets();
}

namespace quv::fw {
namespace {

WindowConfig entry(std::string label, std::string url) {
  WindowConfig window;
  window.label = std::move(label);
  window.url = std::move(url);
  window.title = "QUV";
  window.width = 400;
  window.height = 300;
  return window;
}

Context page_context() {
  Context context;
  context.config.identifier = "com.example.framework-gtk-test";
  context.config.windows = {entry("main", "index.html"), entry("quick-log", "settings/devices")};
  context.config.csp.directives = {{"default-src", "'self' customprotocol: asset:"},
                                   {"connect-src", "'none'"},
                                   {"img-src", "'self' asset: blob: data:"},
                                   {"style-src", "'self' 'unsafe-inline'"}};
  context.assets = &quv::generated::framework_test_assets();
  for (const char* command : {"plugin:event|listen", "plugin:event|unlisten"}) {
    context.permissions.allow(command, Grant{{"main", "quick-log"}, {}, true});
  }
  context.permissions.allow("plugin:window|set_size", Grant{{"tray"}, {}, true});
  return context;
}

std::string read_text(const std::filesystem::path& path);

// A loopback port that notices a connection made to it: on 127.0.0.1 or ::1, at `port` (0: any free one).
struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(bool ipv6 = false, int wanted_port = 0) {
    fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage storage{};
    socklen_t length;
    if (ipv6) {
      auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
      address->sin6_family = AF_INET6;
      address->sin6_addr = in6addr_loopback;
      address->sin6_port = htons(static_cast<uint16_t>(wanted_port));
      length = sizeof *address;
    } else {
      auto* address = reinterpret_cast<sockaddr_in*>(&storage);
      address->sin_family = AF_INET;
      address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address->sin_port = htons(static_cast<uint16_t>(wanted_port));
      length = sizeof *address;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      fd = -1;
      return;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  bool listening() const { return fd >= 0; }
  bool was_reached() const {
    if (fd < 0) return false;
    int client = ::accept(fd, nullptr, nullptr);
    if (client < 0) return false;
    ::close(client);
    return true;
  }
};

struct Process {
  int parent = 0;
  std::string name;
};

// Every process of the machine by id, read from /proc.
std::map<int, Process> processes() {
  std::map<int, Process> all;
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    int pid = std::atoi(item.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream stat(item.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    Process& process = all[pid];
    process.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    rest >> state >> process.parent;
  }
  return all;
}

// The web engine's page processes among this process's descendants (through its sandbox).
size_t web_processes() {
  auto all = processes();
  size_t count = 0;
  for (const auto& [pid, process] : all) {
    if (process.name.rfind("WebKitWebProces", 0) != 0) continue;
    for (int at = process.parent; at > 1; at = all[at].parent) {
      if (at == ::getpid()) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST(GtkBackend, APageOfTheAssetSchemeTalksThroughTheBridge) {
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  // *.localhost names resolve to this machine; port 80 is what a policy naming "http://ipc.localhost" would let
  // through, when this test may listen there.
  Listener listener, listener6(true), port80(false, 80);
  // The user's download folder, as the desktop's user-dirs.dirs names it.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("fw-gtk-downloads-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "config");
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << (root / "saved").string() << "\"\n";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> kept_config = old_config ? std::optional<std::string>(old_config) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  quv::log::Capture capture;
  auto downloads_saved = [&] {
    size_t saved = 0;
    for (const quv::log::Record& record : capture.records()) saved += record.message.starts_with("download saved to ");
    return saved;
  };
  std::map<std::string, Json> reports;
  std::set<std::string> echoed_by;
  size_t windows_at_end = 0;
  size_t web_processes_at_end = 0;
  bool finished = false;
  std::optional<std::chrono::steady_clock::time_point> done_at;
  // The run ends once the page has done everything and the web engine has written the four downloads. The engine
  // may still be ending a process it swapped out for the refused navigation, later on a loaded machine: the count
  // is read once that has settled, or after a few seconds, when a second page process would be one kept for good.
  auto finish = [&](const AppHandle& app) {
    bool heard_both = reports.count("event@main") && reports["event@main"].size() == 2;
    bool channel_done = reports.count("channel@main") && reports["channel@main"] == 2;
    if (finished || !heard_both || !channel_done || !reports.count("forged@quick-log") || downloads_saved() < 4) return;
    if (!done_at) done_at = std::chrono::steady_clock::now();
    web_processes_at_end = web_processes();
    if (web_processes_at_end > 1 && std::chrono::steady_clock::now() - *done_at < std::chrono::seconds(5)) return;
    finished = true;
    windows_at_end = app.windows().size();
    app.exit(0);
  };
  Builder builder(*backend);
  builder.invoke_handler([&](Invoke& call) {
    const std::string& command = call.command;
    if (command == "report") {
      std::string name = call.arg<std::string>("name").value_or("?");
      Json result = call.arg<Json>("result").value_or(Json());
      reports[name + "@" + call.window.label()] = result;
      call.resolve(nullptr);
      finish(call.app);
    } else if (command == "echo") {
      echoed_by.insert(call.window.label());
      call.resolve(call.arg<Json>("value").value_or(Json()));
    } else if (command == "fail_object") {
      call.reject(Json{{"kind", "refused"}, {"message", "Refused."}, {"status", nullptr}, {"code", nullptr}});
    } else if (command == "fail_text") {
      call.reject("tracker_unavailable");
    } else if (command == "bytes") {
      call.resolver.resolve_bytes({0, 1, 254, 255});
    } else if (command == "network_targets") {
      const std::string port = std::to_string(listener.port);
      Json http = Json::array();
      Json ws = Json::array();
      for (const std::string host : {"127.0.0.1", "localhost", "ipc.localhost", "asset.localhost", "quv.localhost"}) {
        http.push_back("http://" + host + ":" + port + "/");
        ws.push_back("ws://" + host + ":" + port + "/");
      }
      http.push_back("http://[::1]:" + std::to_string(listener6.port) + "/");
      if (port80.listening()) {
        for (const char* url : {"http://ipc.localhost/", "http://asset.localhost/", "http://127.0.0.1/"}) {
          http.push_back(url);
        }
      }
      call.resolve(Json{{"http", http}, {"ws", ws}});
    } else if (command == "start_events") {
      auto channel = call.channel("levels");
      call.resolve(nullptr);
      call.app.emit_to("quick-log", "test://to-label", "not for main");
      call.app.emit_to("main", "test://to-label", "L");
      call.app.emit("test://to-all", "A");
      if (channel) {
        channel->send(1);
        channel->send(2);
      }
    } else {
      return false;
    }
    return true;
  });
  auto app = builder.build(page_context());
  ASSERT_TRUE(app) << app.error().message;
  AppHandle handle = app->handle();
  guint timeout = g_timeout_add_seconds(
      90, [](gpointer data) { static_cast<AppHandle*>(data)->exit(2); return G_SOURCE_REMOVE; }, &handle);
  std::function<void()> poll = [&] { finish(handle); };
  auto run_poll = [](gpointer data) -> gboolean {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
  };
  guint polling = g_timeout_add(100, run_poll, &poll);
  int code = app->run();
  g_source_remove(timeout);
  g_source_remove(polling);
  if (kept_config) {
    ::setenv("XDG_CONFIG_HOME", kept_config->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_EQ(code, 0) << "the page did not finish; reports: " << Json(reports).dump() << "; downloads saved "
                     << downloads_saved();

  EXPECT_EQ(reports["ready@main"], (Json{{"label", "main"}, {"shell", true}, {"path", "/index.html"}}));
  EXPECT_EQ(reports["ready@quick-log"], (Json{{"label", "quick-log"}, {"shell", true}, {"path", "/settings/devices"}}));
  EXPECT_EQ(reports["value@main"], (Json{{"ok", true}, {"kind", "object"}, {"value", {{"n", 1}, {"text", "é\u2028"}}}}));
  EXPECT_EQ(reports["ipc-error@main"],
            (Json{{"ok", false}, {"kind", "object"}, {"value", {{"kind", "refused"}, {"message", "Refused."}, {"status", nullptr}, {"code", nullptr}}}}));
  EXPECT_EQ(reports["string-error@main"], (Json{{"ok", false}, {"kind", "string"}, {"value", "tracker_unavailable"}}));
  EXPECT_EQ(reports["bytes@main"], (Json{{"ok", true}, {"kind", "bytes"}, {"bytes", {0, 1, 254, 255}}}));
  EXPECT_EQ(reports["not-found@main"], (Json{{"ok", false}, {"kind", "string"}, {"value", "Command no_such_command not found"}}));
  EXPECT_EQ(reports["acl@main"], (Json{{"ok", false}, {"kind", "string"}, {"value", "plugin:window|set_size not allowed by ACL"}}));
  ASSERT_TRUE(reports["fetch@main"].is_array()) << reports["fetch@main"].dump();
  for (const Json& fetched : reports["fetch@main"]) {
    EXPECT_EQ(fetched["ok"], false) << fetched.dump();
    EXPECT_EQ(fetched["name"], "TypeError") << fetched.dump();
  }
  EXPECT_FALSE(listener.was_reached()) << "the page reached a loopback port";
  EXPECT_FALSE(listener6.was_reached()) << "the page reached a loopback port";
  EXPECT_FALSE(port80.was_reached()) << "the page reached port 80 of this machine";
  EXPECT_EQ(reports["window-open@main"], (Json{{"opened", false}}));
  EXPECT_EQ(reports["iframe@main"]["bridge"], false) << reports["iframe@main"].dump();
  EXPECT_EQ(reports["after-navigation@main"], (Json{{"href", "quv://localhost/index.html"}}));
  // Saved under safe names, none replacing another; opening the object URL saved it and left the page in place.
  EXPECT_EQ(reports["downloads@main"], (Json{{"href", "quv://localhost/index.html"}}));
  std::vector<std::string> saved;
  for (const auto& item : std::filesystem::directory_iterator(root / "saved")) saved.push_back(item.path().filename());
  std::sort(saved.begin(), saved.end());
  // The object URL opened without a link suggests no name of its own.
  EXPECT_EQ(saved, (std::vector<std::string>{"download", "hidden.csv", "week (1).csv", "week.csv"}));
  EXPECT_EQ(read_text(root / "saved" / "week.csv"), "a,b\n1,2\n");
  std::filesystem::remove_all(root);
  EXPECT_EQ(windows_at_end, 2u);  // window.open made none
  EXPECT_EQ(web_processes_at_end, 1u);  // both windows' pages in one web process, each with its own bridge
  // Each window's handler hears its own page only, and takes only that window's key.
  EXPECT_EQ(echoed_by, (std::set<std::string>{"main"}));
  size_t forged_dropped = 0;
  for (const quv::log::Record& record : capture.records()) {
    forged_dropped += record.message == "a command without its window's invoke key was dropped in window quick-log";
    EXPECT_NE(record.message, "a command without its window's invoke key was dropped in window main");
  }
  EXPECT_EQ(forged_dropped, 1u);
  EXPECT_EQ(reports["event@main"], Json::array({Json::array({"label", "L"}), Json::array({"all", "A"})}));
  EXPECT_EQ(reports["channel@main"], 2);
}

}  // namespace
}  // namespace quv::fw

namespace quv::fw {
namespace {

TEST(GtkBackend, WindowsAndMonitorsOfTheDisplay) {
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  Context context = page_context();
  context.default_icon = Icon{16, 16, std::vector<uint8_t>(16 * 16 * 4, 200)};
  context.config.windows = {entry("main", "index.html")};
  std::vector<std::string> failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  Builder builder(*backend);
  builder.setup([&](const AppHandle& app) -> Result<> {
    auto monitors = app.monitors();
    check(!monitors.empty(), "no monitor");
    for (const Monitor& monitor : monitors) {
      check(monitor.scale_factor >= 1, "scale below 1");
      check(monitor.area.size.width > 0 && monitor.area.size.height > 0, "empty monitor");
      check(monitor.work_area.size.width <= monitor.area.size.width, "work area wider than the monitor");
    }
    check(app.primary_monitor().has_value(), "no primary monitor");
    check(app.cursor_position().has_value(), "no cursor position");
    Window main = *app.get_window("main");
    check(*main.is_visible(), "main not visible after start");
    check(main.hide().has_value() && !*main.is_visible(), "hide did not hide");
    check(main.show().has_value() && *main.is_visible(), "show did not show");
    check(*main.title() == "QUV", "title");
    GList* icons = gtk_window_get_default_icon_list();
    check(icons && gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)) == 16, "no default window icon");
    g_list_free(icons);
    check(main.current_monitor().has_value(), "no current monitor");
    check(!main.navigate("https://example.com/").has_value(), "navigation away was accepted");
    auto hotkey = parse_hotkey("Ctrl+Alt+Backquote");
    check(app.core()->backend_->register_hotkey(*hotkey, [] {}).has_value(), "hotkey not registered on the display");
    check(!app.core()->backend_->register_hotkey(*hotkey, [] {}).has_value(), "hotkey registered twice");
    check(app.core()->backend_->unregister_hotkey(*hotkey).has_value(), "hotkey not unregistered");
    auto extra = app.create_window(entry("quick-log", "quick-log"));
    check(extra.has_value(), "window made by code");
    check(!app.create_window(entry("quick-log", "x")).has_value(), "second window with one label");
    app.exit(0);
    return {};
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error().message;
  EXPECT_EQ(app->run(), 0);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
}  // namespace quv::fw

namespace quv::fw {
namespace {

extern "C" char** environ;

// The processes whose parent is this one.
std::set<int> own_children() {
  std::set<int> children;
  for (const auto& [pid, process] : processes()) {
    if (process.parent == ::getpid()) children.insert(pid);
  }
  return children;
}

// Runs the tests matching `filter` in a new process of this program, with `overrides` set in its environment;
// answers its exit status once the web engine's processes it left behind have ended too: they outlive it by a
// moment, still writing its website data, and this process adopts them to wait for them.
int run_child(const std::string& filter, const std::map<std::string, std::string>& overrides) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const std::set<int> before = own_children();
  std::vector<std::string> variables;
  for (char** at = environ; *at; ++at) {
    std::string variable(*at);
    if (!overrides.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter_arg = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filter_arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < deadline;) {
    bool left = false;
    for (int orphan : own_children()) {
      if (before.count(orphan)) continue;
      left = true;
      ::waitpid(orphan, nullptr, WNOHANG);
    }
    if (!left) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One start of a program whose page reports what an earlier start left in its storage and keeps values of its own.
// Run only as a child of the test below, which gives it a home of its own.
TEST(GtkStorageChild, OneStart) {
  const char* report_file = std::getenv("QUV_TEST_REPORT");
  if (!report_file) GTEST_SKIP() << "started by GtkBackend.WebsiteDataIsKeptUnderTheDataDirectoryAcrossStarts";
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  Context context = page_context();
  context.config.windows = {entry("storage", "index.html")};
  Builder builder(*backend);
  builder.invoke_handler([&](Invoke& call) {
    if (call.command != "report") return false;
    std::ofstream(report_file) << call.arg<Json>("result").value_or(Json()).dump();
    call.resolve(nullptr);
    call.app.exit(0);
    return true;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error().message;
  AppHandle handle = app->handle();
  guint timeout = g_timeout_add_seconds(
      60, [](gpointer data) { static_cast<AppHandle*>(data)->exit(2); return G_SOURCE_REMOVE; }, &handle);
  EXPECT_EQ(app->run(), 0);
  g_source_remove(timeout);
}

TEST(GtkBackend, WebsiteDataIsKeptUnderTheDataDirectoryAcrossStarts) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("fw-gtk-storage-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  const std::filesystem::path home = root / "home";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(root / "run");
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  const std::map<std::string, std::string> environment = {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_RUNTIME_DIR", (root / "run").string()},
      {"QUV_TEST_REPORT", (root / "report.json").string()},
  };
  ASSERT_EQ(run_child("GtkStorageChild.*", environment), 0);
  EXPECT_EQ(Json::parse(read_text(root / "report.json")), (Json{{"local", nullptr}, {"indexed", nullptr}}));
  ASSERT_EQ(run_child("GtkStorageChild.*", environment), 0);
  EXPECT_EQ(Json::parse(read_text(root / "report.json")), (Json{{"local", "kept"}, {"indexed", "kept"}}));

  // Everything the two starts wrote in the home lies in the program's data folder, or is a cache.
  const std::filesystem::path data = home / ".local/share" / page_context().config.identifier;
  std::vector<std::string> elsewhere;
  size_t kept = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(home)) {
    if (item.is_directory()) continue;
    const std::string path = item.path().string();
    if (path.starts_with((data / "webview").string() + "/")) {
      ++kept;
    } else if (!path.starts_with((home / ".cache").string() + "/")) {
      elsewhere.push_back(path.substr(home.string().size()));
    }
  }
  EXPECT_GT(kept, 0u);
  EXPECT_TRUE(elsewhere.empty()) << ::testing::PrintToString(elsewhere);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quv::fw

namespace quv::fw {
namespace {

// A window hidden and shown again in one turn, whose display reports the keyboard's comings and goings after that
// turn: its listeners never hear it lose the keyboard while it is shown, and last hear it take the keyboard.
struct Turn {
  const char* name;
  std::vector<std::string> steps;  // "hide", "show", "focus"
};
void PrintTo(const Turn& turn, std::ostream* out) { *out << turn.name; }

class GtkWindowFocus : public ::testing::TestWithParam<Turn> {};

TEST_P(GtkWindowFocus, AWindowShownAgainIsNotToldOfAnOldLoss) {
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  Context context = page_context();
  context.config.windows = {entry("main", "index.html")};
  struct Heard {
    bool focused;
    bool visible;
  };
  std::mutex mutex;
  std::vector<Heard> heard;
  std::vector<std::string> failures;
  std::thread driver;
  const auto heard_since = [&](size_t from) {
    std::lock_guard lock(mutex);
    return std::vector<Heard>(heard.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard.size())), heard.end());
  };
  const auto took_keyboard_since = [&](size_t from) {
    for (int tries = 0; tries < 2000; ++tries) {
      const std::vector<Heard> since = heard_since(from);
      if (!since.empty() && since.back().focused) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  Builder builder(*backend);
  builder.on_window_event([&](const Window& window, WindowEvent& event) {
    if (event.kind != WindowEventKind::Focused) return;
    const bool visible = window.is_visible().value_or(false);
    std::lock_guard lock(mutex);
    heard.push_back({event.focused, visible});
  });
  size_t mark = 0;
  const std::vector<std::string> steps = GetParam().steps;
  builder.setup([&](const AppHandle& app) -> Result<> {
    driver = std::thread([&, app] {
      Window main = *app.get_window("main");
      (void)main.set_focus();
      if (!took_keyboard_since(0)) {
        failures.push_back("the window never took the keyboard");
      } else {
        mark = heard_since(0).size();
        app.core()->on_main<int>([&] {
          for (const std::string& step : steps) (void)(step == "hide" ? main.hide() : step == "show" ? main.show() : main.set_focus());
          return 0;
        });
        if (!took_keyboard_since(mark)) failures.push_back("the window shown again never took the keyboard");
        // A round trip to the display and a turn of the loop: what it reported before is heard by now.
        app.core()->on_main<int>([] {
          gdk_display_sync(gdk_display_get_default());
          return 0;
        });
        app.core()->on_main<int>([] { return 0; });
      }
      app.exit(0);
    });
    return {};
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error().message;
  EXPECT_EQ(app->run(), 0);
  driver.join();
  ASSERT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  const std::vector<Heard> since = heard_since(mark);
  ASSERT_FALSE(since.empty());
  for (const Heard& one : since) EXPECT_TRUE(one.focused || !one.visible) << "a loss heard while the window was shown";
  EXPECT_TRUE(since.back().focused && since.back().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, GtkWindowFocus,
    ::testing::Values(Turn{"HiddenWithTheKeyboard", {"hide", "show", "focus"}},
                      // The keyboard it was given comes after it hid again.
                      Turn{"HiddenBeforeTheKeyboardCame", {"hide", "show", "focus", "hide", "show", "focus"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quv::fw

namespace quv::fw {
namespace {

// Another program destroys the top-level window of this title on the display; false when none is shown.
bool destroy_from_outside(const std::string& title) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  bool destroyed = false;
  if (!xcb_connection_has_error(x)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, screen->root), nullptr)) {
      xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && !destroyed; ++i) {
        auto* name = xcb_get_property_reply(
            x, xcb_get_property(x, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (name == nullptr) continue;
        const std::string shown(static_cast<const char*>(xcb_get_property_value(name)),
                                static_cast<size_t>(xcb_get_property_value_length(name)));
        free(name);
        if (shown != title) continue;
        xcb_destroy_window(x, children[i]);
        destroyed = true;
      }
      free(tree);
    }
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // the display has done it
  }
  xcb_disconnect(x);
  return destroyed;
}

// GLib's warnings and criticals from the moment they are asked for: a toolkit object used after it was freed sets
// them off.
class GlibWarnings {
 public:
  GlibWarnings() {
    for (const char* domain : kDomains) {
      handlers_.push_back(g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
          [](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer self) {
            auto* warnings = static_cast<GlibWarnings*>(self);
            if (!warnings->recording_) return;
            std::lock_guard lock(warnings->mutex_);
            warnings->heard_.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
          },
          this));
    }
  }
  ~GlibWarnings() {
    for (size_t i = 0; i < handlers_.size(); ++i) g_log_remove_handler(kDomains[i], handlers_[i]);
  }
  std::vector<std::string> heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }
  void start() { recording_ = true; }

 private:
  std::atomic<bool> recording_{false};
  static constexpr const char* kDomains[] = {"GLib-GObject", "GLib", "Gtk", "Gdk"};
  std::vector<guint> handlers_;
  std::mutex mutex_;
  std::vector<std::string> heard_;
};

// A window that another program destroys on the display is forgotten: the program never touches its freed widgets
// again, and a window made after it gets its own page (the first window's view, which later ones were related to,
// is gone with it).
TEST(GtkBackend, AWindowDestroyedFromOutsideIsForgotten) {
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  GlibWarnings warnings;
  quv::log::Capture capture;
  Context context = page_context();
  context.config.windows = {entry("main", "index.html")};
  context.config.windows[0].title = "Doomed";
  std::set<std::string> ready;
  std::vector<WindowEventKind> main_events;
  std::string step = "main loads";
  Builder builder(*backend);
  builder.on_window_event([&](const Window& window, WindowEvent& event) {
    if (window.label() != "main" || event.kind == WindowEventKind::Focused) return;
    main_events.push_back(event.kind);
    // GTK takes apart a window whose native window went on its own with criticals of its own; what counts is
    // that nothing after that touches what it freed.
    if (event.kind == WindowEventKind::Destroyed) warnings.start();
  });
  builder.invoke_handler([&](Invoke& call) {
    if (call.command != "report") return false;
    if (call.arg<std::string>("name").value_or("") == "ready") ready.insert(call.window.label());
    call.resolve(nullptr);
    return true;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error().message;
  AppHandle handle = app->handle();
  std::function<void()> poll = [&] {
    if (step == "main loads" && ready.count("main")) {
      step = destroy_from_outside("Doomed") ? "main goes" : "main was not found on the display";
    } else if (step == "main goes" && !handle.get_window("main")) {
      WindowConfig again = entry("quick-log", "settings/devices");
      step = handle.create_window(again).has_value() ? "quick-log loads" : "quick-log was not made";
    } else if (step == "quick-log loads" && ready.count("quick-log")) {
      step = "done";
      handle.exit(0);
    }
  };
  guint polling = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_CONTINUE;
      },
      &poll);
  guint timeout = g_timeout_add_seconds(
      60, [](gpointer data) { static_cast<AppHandle*>(data)->exit(2); return G_SOURCE_REMOVE; }, &handle);
  const int code = app->run();
  g_source_remove(polling);
  g_source_remove(timeout);
  EXPECT_EQ(code, 0) << "stopped at: " << step;
  EXPECT_EQ(step, "done");
  EXPECT_EQ(main_events, std::vector<WindowEventKind>{WindowEventKind::Destroyed});
  EXPECT_TRUE(warnings.heard().empty()) << ::testing::PrintToString(warnings.heard());
  bool logged = false;
  for (const quv::log::Record& record : capture.records()) {
    logged |= record.message == "window main was destroyed from outside the program";
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace quv::fw
