// The GTK backend with real webviews: time from building the application to the first command of the page (its
// first script has run), and the memory of the program and its web processes with one and with three windows.
// Needs a display: run as `xvfb-run -a dbus-run-session -- build/release/bench/bench_webview`.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "app/config/context.hpp"
#include "framework/app.hpp"
#include "framework/gtk/backend.hpp"

namespace quv::generated {
const quv::fw::AssetTable& framework_test_assets();
}

namespace {

using namespace quv::fw;

// Taken during static initialisation, before main: as close to the process's start as the program can see.
const auto process_start = std::chrono::steady_clock::now();

// Parent pid and resident bytes of every process.
std::map<int, std::pair<int, long>> processes() {
  std::map<int, std::pair<int, long>> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  long page = ::sysconf(_SC_PAGESIZE);
  while (dirent* entry = ::readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    fields >> state >> ppid;
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    out[pid] = {ppid, resident * page};
  }
  ::closedir(proc);
  return out;
}

// Resident bytes of this process and all its descendants (the web engine's processes, through its sandbox).
long tree_resident_bytes() {
  auto all = processes();
  std::vector<int> pending{::getpid()};
  long total = 0;
  while (!pending.empty()) {
    int pid = pending.back();
    pending.pop_back();
    if (auto found = all.find(pid); found != all.end()) total += found->second.second;
    for (const auto& [child, info] : all) {
      if (info.first == pid) pending.push_back(child);
    }
  }
  return total;
}

const AssetTable& page_assets() {
  const AssetTable& real = quv::app::config::embedded_assets();
  return real.find("/index.html") ? real : quv::generated::framework_test_assets();
}

void BM_WindowsToFirstCommand(benchmark::State& state) {
  static auto backend = gtk::GtkBackend::create();
  if (!backend) {
    state.SkipWithError("no display");
    return;
  }
  const int windows = static_cast<int>(state.range(0));
  long resident = 0;
  double from_process_start_ms = -1;
  for (auto _ : state) {
    Context context = quv::app::config::make_context(page_assets());
    context.config.windows.clear();
    for (int i = 0; i < windows; ++i) {
      WindowConfig window;
      window.label = i == 0 ? "main" : "window-" + std::to_string(i);
      window.title = "QUV";
      window.width = 800;
      window.height = 600;
      context.config.windows.push_back(window);
    }
    std::map<std::string, bool> started;
    auto begin = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration first{};
    Builder builder(*backend);
    builder.invoke_handler([&](Invoke& call) {
      if (started.empty()) {
        first = std::chrono::steady_clock::now() - begin;
        if (from_process_start_ms < 0) {
          from_process_start_ms =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - process_start).count();
        }
      }
      started[call.window.label()] = true;
      call.reject("benchmark");
      if (static_cast<int>(started.size()) == windows) {
        // Let the pages settle for a moment before reading the memory, then end the run.
        AppHandle app = call.app;
        g_timeout_add(500, [](gpointer data) {
          auto* handle = static_cast<AppHandle*>(data);
          handle->exit(0);
          delete handle;
          return G_SOURCE_REMOVE;
        }, new AppHandle(app));
      }
      return true;
    });
    auto app = builder.build(std::move(context));
    if (!app) {
      state.SkipWithError(app.error().message.c_str());
      return;
    }
    app->run([&](const AppHandle&, const RunEvent& event) {
      if (event.kind == RunEventKind::ExitRequested) resident = tree_resident_bytes();
    });
    state.SetIterationTime(std::chrono::duration<double>(first).count());
  }
  // Only the very first run of the process includes starting GTK and the web engine's first processes.
  state.counters["first_run_from_process_start_ms"] = from_process_start_ms;
  state.counters["resident_MiB"] = static_cast<double>(resident) / (1024.0 * 1024.0);
}

BENCHMARK(BM_WindowsToFirstCommand)->Arg(1)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
