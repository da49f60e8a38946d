// Real webviews under the GTK backend beside a bare WebKitGTK program that shows the same page with the same web
// settings: the time from starting the program to the page's first command, and the memory (PSS summed over the
// program and every process under it: the web engine's network and web processes, through its sandbox) once every
// window's page has started, for one and for three windows.
//
// Each measurement is a fresh process (this program started again with --child), and the two programs take turns
// round by round, so both see the same load of the machine; the figures are medians of the rounds. PSS divides a
// shared page among every process of the machine that maps it, so the absolute figures move with whatever else
// runs (other web engines above all); the ratios are the figures to read.
// Needs a display: `scripts/with-private-display -- dbus-run-session -- build/bench/bench/bench_webview`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/context.hpp"
#include "framework/app.hpp"
#include "framework/ipc.hpp"
#include "framework/config.hpp"
#include "framework/gtk/backend.hpp"
#include "memory.hpp"

extern char** environ;

namespace quv::generated {
const quv::fw::AssetTable& framework_test_assets();
}

namespace {

using namespace quv::fw;
using quv::bench::TreeMemory;
using quv::bench::tree_pss;
namespace fs = std::filesystem;

// How long the pages may go on working after the last window's first command before the memory is read: the page
// loads its lazy parts and settles.
constexpr int kSettleMs = 1500;
constexpr int kGiveUpSeconds = 60;
constexpr const char* kGaveUp = "not every page sent a command within 60 s";

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- what both programs show -----------------------------------------------------------------------------------

const AssetTable& page_assets() {
  const AssetTable& real = quv::app::config::embedded_assets();
  return real.find("/index.html") ? real : quv::generated::framework_test_assets();
}

// Settings of the web engine. The default is what the host's backend sets; the others are tried on the bare
// program to show what they would change.
struct Variant {
  std::string acceleration = "never";  // "never", "always", "on-demand", or "engine" (not set: the engine's own)
  int memory_limit_mib = 0;            // the web process's memory-pressure limit; 0: the engine's own
};

void apply_acceleration(WebKitSettings* settings, const Variant& variant) {
  if (variant.acceleration == "never") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (variant.acceleration == "always") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else if (variant.acceleration == "on-demand") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  }
}

// The program's own windows, so that the permissions of the page's calls are theirs.
std::string window_label(int index) {
  static const char* const labels[] = {"main", "quick-log", "tray", "meeting", "capture"};
  return index < 5 ? labels[index] : "window-" + std::to_string(index);
}

// What a child writes to its report descriptor, one JSON text; its standard output is the web engine's and the
// log's.
constexpr int kReportFd = 3;

struct ChildReport {
  bool ok = false;
  std::string error;
  int64_t first_command_at_ns = 0;  // monotonic clock, comparable with the parent's
  TreeMemory memory;
  long own_pss_kib = 0;  // the program's own process, without the web engine's
};

void read_memory(ChildReport& report) {
  report.memory = tree_pss(::getpid());
  report.own_pss_kib = quv::bench::process_pss_kib(::getpid()).value_or(0);
}

void print_report(const ChildReport& report) {
  Json out{{"ok", report.ok},
           {"error", report.error},
           {"first_command_at_ns", report.first_command_at_ns},
           {"pss_kib", report.memory.pss_kib},
           {"own_pss_kib", report.own_pss_kib},
           {"processes", report.memory.processes},
           {"unreadable", report.memory.unreadable}};
  const std::string text = out.dump();
  if (::write(kReportFd, text.data(), text.size()) < 0) std::perror("report");
}

// ---- the program under test: the framework's GTK backend with the program's context ---------------------------

ChildReport run_host(int windows) {
  ChildReport report;
  auto backend = gtk::GtkBackend::create();
  if (!backend) {
    report.error = "no display";
    return report;
  }
  Context context = quv::app::config::make_context(page_assets());
  WindowConfig model = context.config.windows.front();
  context.config.windows.clear();
  for (int i = 0; i < windows; ++i) {
    WindowConfig window = model;
    window.label = window_label(i);
    window.width = 800;
    window.height = 600;
    window.visible = true;
    context.config.windows.push_back(window);
  }
  std::map<std::string, bool> started;
  Builder builder(*backend);
  builder.invoke_handler([&](Invoke& call) {
    if (started.empty()) report.first_command_at_ns = monotonic_ns();
    started[call.window.label()] = true;
    call.reject("benchmark");
    if (static_cast<int>(started.size()) == windows && !report.ok) {
      report.ok = true;
      g_timeout_add(kSettleMs, [](gpointer data) {
        auto* app = static_cast<AppHandle*>(data);
        app->exit(0);
        delete app;
        return G_SOURCE_REMOVE;
      }, new AppHandle(call.app));
    }
    return true;
  });
  auto app = builder.build(std::move(context));
  if (!app) {
    report.error = app.error().message;
    return report;
  }
  AppHandle handle = app->handle();
  g_timeout_add_seconds(kGiveUpSeconds, [](gpointer data) {
    static_cast<AppHandle*>(data)->exit(2);
    return G_SOURCE_REMOVE;
  }, &handle);
  app->run([&](const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::ExitRequested) read_memory(report);
  });
  if (!report.ok) report.error = kGaveUp;
  return report;
}

// ---- the reference: a bare WebKitGTK program -------------------------------------------------------------------

struct Bare {
  const AssetTable* assets = nullptr;
  std::string policy;  // the page's content security policy, as the host sends it
  int windows = 0;
  std::map<WebKitUserContentManager*, std::string> labels;
  std::map<std::string, bool> started;
  int listeners = 0;
  ChildReport report;
};

void bare_serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto policy = [&](const std::string&) { return bare->policy; };
  auto response = serve_asset(*bare->assets, path && *path ? path : "/", policy);
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_bytes_new(response->body->data(), response->body->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response->body->size()));
  webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
  if (!response->content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The page's event subscriptions are taken, as the host's framework takes them; every other call is answered with
// a rejection, as the host's benchmark handler does.
void bare_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  Json message = Json::parse(text, nullptr, false);
  g_free(text);
  // Any message counts here, while the host's handler hears the program's commands only (not the framework's
  // own): if anything, the host's figure is the later one.
  if (bare->started.empty()) bare->report.first_command_at_ns = monotonic_ns();
  bare->started[bare->labels[manager]] = true;
  if (message.is_object() && message.contains("id")) {
    auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), "view"));
    const std::string command = message.value("cmd", std::string());
    Json answer{{"t", "err"}, {"id", message["id"]}, {"v", "benchmark"}};
    if (command == "plugin:event|listen") answer = Json{{"t", "ok"}, {"id", message["id"]}, {"v", ++bare->listeners}};
    if (command == "plugin:event|unlisten") answer = Json{{"t", "ok"}, {"id", message["id"]}, {"v", nullptr}};
    std::string script = "window.__QUV_IN__&&window.__QUV_IN__(" + answer.dump() + ")";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  if (static_cast<int>(bare->started.size()) == bare->windows && !bare->report.ok) {
    bare->report.ok = true;
    g_timeout_add(kSettleMs, [](gpointer) {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
}


ChildReport run_bare(int windows, const Variant& variant) {
  Bare bare;
  if (!gtk_init_check(nullptr, nullptr)) {
    bare.report.error = "no display";
    return bare.report;
  }
  bare.windows = windows;
  bare.assets = &page_assets();
  {
    Context context = quv::app::config::make_context(*bare.assets);
    std::vector<std::string> hashes(bare.assets->script_hashes.begin(), bare.assets->script_hashes.end());
    for (std::string& hash : bare.assets->inline_script_hashes("/index.html")) hashes.push_back(std::move(hash));
    bare.policy = render_csp(context.config.csp, hashes);
  }
  // The host's web context: kept website data, the sandbox, the cache model, the asset scheme.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (fs::path(data_home ? data_home : "/tmp") / "bare" / "webview").c_str(),
      "base-cache-directory", (fs::path(cache_home ? cache_home : "/tmp") / "bare" / "webview").c_str(), nullptr);
  WebKitMemoryPressureSettings* pressure = nullptr;
  if (variant.memory_limit_mib > 0) {
    pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(variant.memory_limit_mib));
  }
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                              "memory-pressure-settings", pressure, nullptr));
  if (pressure) webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quv");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quv");
  webkit_web_context_register_uri_scheme(context, "quv", bare_serve, &bare, nullptr);

  const std::string url = std::string(kAssetOrigin) + "/index.html";
  const std::string allow_pattern = std::string(kAssetOrigin) + "/*";
  const char* allow_list[] = {allow_pattern.c_str(), nullptr};
  WebKitWebView* first = nullptr;
  for (int i = 0; i < windows; ++i) {
    const std::string label = window_label(i);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    std::string script = bridge_script_for(label, std::string(32, '0'));
    WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, bridge);
    webkit_user_script_unref(bridge);
    bare.labels[manager] = label;
    g_signal_connect(manager, "script-message-received::quv", G_CALLBACK(bare_message), &bare);
    webkit_user_content_manager_register_script_message_handler(manager, "quv");
    // The settings are the view's from its start: a later change of the acceleration policy makes the engine
    // rebuild the page's drawing area under a load already on its way.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_acceleration(settings, variant);
    WebKitWebView* view =
        first ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "user-content-manager",
                                             manager, "settings", settings, nullptr))
              : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             manager, "settings", settings, nullptr));
    g_object_unref(settings);
    if (!first) first = view;
    g_object_set_data(G_OBJECT(manager), "view", view);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, url.c_str());
  }
  g_timeout_add_seconds(kGiveUpSeconds, [](gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  read_memory(bare.report);
  if (!bare.report.ok) bare.report.error = kGaveUp;
  return bare.report;
}

// ---- the parent: rounds of fresh children ----------------------------------------------------------------------

struct Figures {
  std::vector<double> first_ms;
  std::vector<double> pss_mib;
  std::vector<double> own_pss_mib;
  int failed = 0;
  std::string error;  // of the last failed round
};

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Starts this program again as one child with fresh data and cache folders, and reads its report.
void measure(const std::string& program, int windows, const Variant& variant, Figures& into) {
  const fs::path root = fs::temp_directory_path() / ("quv-bench-webview-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::create_directories(root / "cache");
  std::vector<std::string> args{"/proc/self/exe", "--child", program, std::to_string(windows),
                                variant.acceleration, std::to_string(variant.memory_limit_mib)};
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("XDG_DATA_HOME=") || text.starts_with("XDG_CACHE_HOME=")) continue;
    env.emplace_back(text);
  }
  env.push_back("XDG_DATA_HOME=" + (root / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
  std::vector<char*> argv, envp;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ++into.failed;
    into.error = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], kReportFd);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int64_t started_ns = monotonic_ns();
  int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(pipe_fds[0]);
  fs::remove_all(root);
  Json report = Json::parse(output, nullptr, false);
  if (!report.is_object() || !report.value("ok", false)) {
    ++into.failed;
    into.error = report.is_object() ? report.value("error", std::string("failed")) : "the child said nothing";
    return;
  }
  if (report.value("unreadable", 0) > 0) {
    ++into.failed;
    into.error = "the memory of some web engine processes could not be read";
    return;
  }
  into.first_ms.push_back(static_cast<double>(report["first_command_at_ns"].get<int64_t>() - started_ns) / 1e6);
  into.pss_mib.push_back(static_cast<double>(report["pss_kib"].get<long>()) / 1024.0);
  into.own_pss_mib.push_back(static_cast<double>(report["own_pss_kib"].get<long>()) / 1024.0);
}

constexpr int kRounds = 5;

void BM_HostBesideBareWebKit(benchmark::State& state, Variant variant) {
  const int windows = static_cast<int>(state.range(0));
  Figures host, bare;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      measure("host", windows, variant, host);
      measure("bare", windows, variant, bare);
    }
    // The time column: the host's start to first command.
    state.SetIterationTime(std::max(median(host.first_ms), 0.0) / 1000.0);
  }
  if (host.failed || bare.failed) {
    state.SkipWithError(("host: " + host.error + "; bare: " + bare.error).c_str());
    return;
  }
  const double host_first = median(host.first_ms), bare_first = median(bare.first_ms);
  const double host_pss = median(host.pss_mib), bare_pss = median(bare.pss_mib);
  state.counters["host_first_command_ms"] = host_first;
  state.counters["bare_first_command_ms"] = bare_first;
  state.counters["first_command_ratio"] = host_first / bare_first;
  state.counters["host_pss_MiB"] = host_pss;
  state.counters["bare_pss_MiB"] = bare_pss;
  state.counters["pss_ratio"] = host_pss / bare_pss;
  // Of which the program's own process, without the web engine's.
  state.counters["host_own_pss_MiB"] = median(host.own_pss_mib);
  state.counters["bare_own_pss_MiB"] = median(bare.own_pss_mib);
}

// The bare program alone under settings the host does not take: what each would save, and whether the page still
// starts.
void BM_BareWebKitSetting(benchmark::State& state, Variant variant) {
  const int windows = static_cast<int>(state.range(0));
  Figures base, tried;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      measure("bare", windows, Variant{}, base);
      measure("bare", windows, variant, tried);
    }
    // The time column: start to first command under the setting.
    state.SetIterationTime(std::max(median(tried.first_ms), 0.0) / 1000.0);
  }
  if (base.failed || tried.pss_mib.empty()) {
    state.SkipWithError(("default: " + base.error + "; with the setting: " + tried.error).c_str());
    return;
  }
  state.counters["default_pss_MiB"] = median(base.pss_mib);
  state.counters["default_first_command_ms"] = median(base.first_ms);
  // Rounds in which some page never sent its first command, or whose memory could not be read.
  state.counters["setting_failed_rounds"] = tried.failed;
  state.counters["setting_pss_MiB"] = median(tried.pss_mib);
  state.counters["setting_first_command_ms"] = median(tried.first_ms);
}

BENCHMARK_CAPTURE(BM_HostBesideBareWebKit, same_settings, Variant{})
    ->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareWebKitSetting, acceleration_engine_default, Variant{"engine", 0})
    ->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareWebKitSetting, acceleration_on_demand, Variant{"on-demand", 0})
    ->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareWebKitSetting, memory_limit_100MiB, Variant{"never", 100})
    ->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int run_child(int argc, char** argv) {
  if (argc < 6) return 2;
  const std::string program = argv[2];
  const int windows = std::atoi(argv[3]);
  Variant variant{argv[4], std::atoi(argv[5])};
  ChildReport report = program == "host" ? run_host(windows) : run_bare(windows, variant);
  print_report(report);
  return report.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return run_child(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
