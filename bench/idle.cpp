// What the program costs while the user does nothing: the real program signed in to the stand-in's demo account,
// Today in its main window (hidden, as after an autostart, and shown), measured over an idle interval beside a bare
// WebKitGTK program with one webview on a static page (bench/bare-webkit.cpp), both running through the same
// interval of the same run. Shown, the same bare program with a clock that moves each second ("tick", its --tick)
// runs beside them too: the engine's floor for a page that changes each second, as Today does while something
// runs. The bare programs follow the same account of the same stand-in as the least client does: its live socket
// open, and each change the service announces (the stand-in moves what runs on every minute) pulled from the
// changes feed and written on the page (bench/bare-live.cpp). For each process tree (the program and every process
// under it: the web engine's web and network processes, through its sandbox): CPU time (utime + stime) and context
// switches (voluntary + involuntary, summed over threads) per second from /proc, split by kind of process, and PSS
// summed over the tree at the end; the wake-ups per second of the program's caption thread; the requests each
// made of the service during the interval, the changes pulls among them; and what one announcement costs each tree
// beyond its steady pace (the seconds just after each minute, against the median second of the rest).
//
// Needs a desktop session: an X display, a session bus and an unlocked keyring, which bench/idle-desktop makes
// (`bench/idle-desktop build/bench/bench/bench_idle`). The session is put in the keyring before the program starts,
// as a user who signed in earlier has it. QUV_IDLE_SECONDS sets the measured interval (60 s by default).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/linux/proc_process.hpp"
#include "memory.hpp"
#include "program.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace {

using namespace quv::bench;
using namespace std::chrono_literals;

// After Today has its day, the page and the engine finish what a start leaves (lazy parts, the live connection,
// the first tracker ticks) before the interval begins.
constexpr auto kSettle = 15s;

std::chrono::seconds idle_interval() {
  const char* text = std::getenv("QUV_IDLE_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

// ---- the process trees and their counters, from /proc ----------------------------------------------------------

enum class Kind { Host, Web, Network, Other };
constexpr const char* kKindNames[] = {"host", "web", "net", "other"};

// The program's own process is the tree's root; the engine's processes are told apart by their names (the kernel
// keeps 15 characters of them).
Kind kind_of(int pid, int root, const std::string& name) {
  if (pid == root) return Kind::Host;
  if (name.starts_with("WebKitWebProces")) return Kind::Web;
  if (name.starts_with("WebKitNetworkPr")) return Kind::Network;
  return Kind::Other;
}

// The pids of `root` and every process under it, each with its name.
std::map<int, std::string> tree_of(int root) {
  std::map<int, std::vector<std::pair<int, std::string>>> children;
  std::map<int, std::string> names;
  auto rows = quv::app::linux_platform::ProcProcessInfo().process_rows();
  for (const quv::app::ProcessRow& row : rows.value_or(std::vector<quv::app::ProcessRow>{})) {
    children[static_cast<int>(row.parent_id)].emplace_back(static_cast<int>(row.id), row.name);
    names[static_cast<int>(row.id)] = row.name;
  }
  std::map<int, std::string> tree;
  std::vector<int> pending{root};
  while (!pending.empty()) {
    const int pid = pending.back();
    pending.pop_back();
    tree[pid] = names[pid];
    for (const auto& [child, name] : children[pid]) pending.push_back(child);
  }
  return tree;
}

// utime + stime of a whole process (its threads, living and ended) in clock ticks; none once it has gone.
std::optional<long long> cpu_ticks(int pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // After the name: state is field 3 of the line; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::atoll(field.c_str());
    if (index == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// Context switches of each living thread of a process: the kernel counts them per thread.
std::map<int, long long> thread_switches(int pid) {
  std::map<int, long long> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(entry.path() / "status");
    long long switches = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
        switches += std::atoll(line.c_str() + line.find(':') + 1);
      }
    }
    out[std::atoi(entry.path().filename().c_str())] = switches;
  }
  return out;
}

struct ProcessSample {
  Kind kind = Kind::Other;
  long long ticks = 0;
  std::map<int, long long> switches;
};

std::map<int, ProcessSample> sample_tree(int root) {
  std::map<int, ProcessSample> out;
  for (const auto& [pid, name] : tree_of(root)) {
    auto ticks = cpu_ticks(pid);
    if (!ticks) continue;
    out[pid] = ProcessSample{kind_of(pid, root, name), *ticks, thread_switches(pid)};
  }
  return out;
}

// The voluntary context switches of a process's threads of one name: a thread that sleeps in between switches once
// per wake-up (the involuntary ones count a busy machine's preemptions).
long long voluntary_switches(int pid, std::string_view name) {
  long long switches = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string comm = read_text(entry.path() / "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm != name) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) switches += std::atoll(line.c_str() + line.find(':') + 1);
    }
  }
  return switches;
}

struct KindCost {
  double cpu_ms = 0;
  double switches = 0;
};

// What each kind of process used between two samples. A process or thread born in between counts from nothing;
// one that ended in between is lost (none should, at idle).
std::map<Kind, KindCost> cost_between(const std::map<int, ProcessSample>& before,
                                      const std::map<int, ProcessSample>& after) {
  const double ms_per_tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::map<Kind, KindCost> out;
  for (const auto& [pid, now] : after) {
    const auto then = before.find(pid);
    KindCost& cost = out[now.kind];
    cost.cpu_ms += static_cast<double>(now.ticks - (then != before.end() ? then->second.ticks : 0)) * ms_per_tick;
    for (const auto& [tid, switches] : now.switches) {
      long long earlier = 0;
      if (then != before.end()) {
        const auto thread = then->second.switches.find(tid);
        if (thread != then->second.switches.end()) earlier = thread->second;
      }
      cost.switches += static_cast<double>(switches - earlier);
    }
  }
  return out;
}

// CPU time of `root` and every process under it, in milliseconds.
double tree_cpu_ms(int root) {
  long long ticks = 0;
  for (const auto& [pid, name] : tree_of(root)) ticks += cpu_ticks(pid).value_or(0);
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The seconds after the wall clock's minute in which the stand-in moves what runs on and announces it, and the
// programs take the change in.
constexpr double kAnnouncementSeconds = 4;

// What one announcement costs a tree beyond its steady pace: the CPU of the seconds just after each minute, less as
// much as the median second of the rest used. `seconds` holds the CPU of each second of the interval, `after_minute`
// whether that second lay within the announcement's seconds.
double per_announcement_ms(const std::vector<double>& seconds, const std::vector<bool>& after_minute, int announcements) {
  std::vector<double> quiet;
  double announced = 0;
  int announced_seconds = 0;
  for (size_t index = 0; index < seconds.size(); ++index) {
    if (after_minute[index]) {
      announced += seconds[index];
      ++announced_seconds;
    } else {
      quiet.push_back(seconds[index]);
    }
  }
  if (announcements == 0 || quiet.empty()) return 0;
  std::nth_element(quiet.begin(), quiet.begin() + static_cast<long>(quiet.size() / 2), quiet.end());
  return (announced - quiet[quiet.size() / 2] * announced_seconds) / announcements;
}

// ---- starting the two programs ---------------------------------------------------------------------------------

// Whether the program has had the day of Today from the service.
bool today_loaded(const quv::testing::StandIn& service) {
  for (const auto& request : service.requests("?path=/v1/timeline")) {
    if (request.value("status", 0) == 200) return true;
  }
  return false;
}

// The requests the service received after `since` (a request log position), the program's and the bare programs',
// told apart by the bare programs' token; with the changes pulls among them.
struct Asked {
  double program = 0, program_pulls = 0, bare = 0, bare_pulls = 0;
};

long long last_request(const quv::testing::StandIn& service) {
  return service.control("GET", "/requests?path=/none").json().value("last_seq", 0LL);
}

Asked asked_since(const quv::testing::StandIn& service, long long since, const std::string& bare_token) {
  Asked out;
  const std::string bare_authorization = "Bearer " + bare_token;
  for (const auto& request : service.requests("?since=" + std::to_string(since) + "&path_prefix=/v1/")) {
    bool bare = false;
    for (const auto& header : request.value("headers", quv::json::Value::array())) {
      if (header.size() == 2 && header[0] == "authorization" && header[1] == bare_authorization) bare = true;
    }
    const bool pull = request.value("path", std::string()) == "/v1/changes";
    (bare ? out.bare : out.program) += 1;
    (bare ? out.bare_pulls : out.program_pulls) += pull ? 1 : 0;
  }
  return out;
}

void report(benchmark::State& state, const std::string& who, const std::map<Kind, KindCost>& costs, double seconds,
            long pss_kib) {
  double cpu = 0, switches = 0;
  for (Kind kind : {Kind::Host, Kind::Web, Kind::Network, Kind::Other}) {
    const auto found = costs.find(kind);
    const KindCost cost = found != costs.end() ? found->second : KindCost{};
    cpu += cost.cpu_ms;
    switches += cost.switches;
    // The sandbox's helpers, when they did anything.
    if (kind == Kind::Other && cost.cpu_ms == 0 && cost.switches == 0) continue;
    const std::string prefix = who + "_" + kKindNames[static_cast<int>(kind)];
    state.counters[prefix + "_cpu_ms_per_s"] = cost.cpu_ms / seconds;
    state.counters[prefix + "_switches_per_s"] = cost.switches / seconds;
  }
  state.counters[who + "_cpu_ms_per_s"] = cpu / seconds;
  state.counters[who + "_switches_per_s"] = switches / seconds;
  state.counters[who + "_pss_MiB"] = static_cast<double>(pss_kib) / 1024.0;
}

void Idle(benchmark::State& state, bool hidden) {
  if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    return state.SkipWithError("needs a display and a session bus: run it through bench/idle-desktop");
  }
  const auto interval = idle_interval();
  for (auto _ : state) {
    quv::testing::StandIn service;
    if (!store_demo_session(service)) return state.SkipWithError("the session could not be put in the keyring");
    Home host_home("host"), bare_home("bare");
    std::vector<std::string> host_args{desktop_program().string()};
    if (hidden) host_args.push_back("--autostart");
    // The bare programs follow the same account with a session of their own.
    const std::string bare_token = service.sign_in().access_token;
    const std::vector<std::string> feed{"--service", service.base_url(), "--token", bare_token};
    std::vector<std::string> bare_args{(build_dir() / "bench" / "bare-webkit").string()};
    bare_args.insert(bare_args.end(), feed.begin(), feed.end());
    if (hidden) bare_args.push_back("--hidden");
    Started host(host_home, host_args, service.base_url());
    Started bare(bare_home, bare_args, "");
    std::optional<Home> tick_home;
    std::optional<Started> ticking;
    if (!hidden) {
      tick_home.emplace("tick");
      std::vector<std::string> tick_args{bare_args.front(), "--tick"};
      tick_args.insert(tick_args.end(), feed.begin(), feed.end());
      ticking.emplace(*tick_home, tick_args, "");
    }
    if (!eventually([&] { return today_loaded(service) || !host.running(); }, 120s) || !host.running()) {
      return state.SkipWithError(("the program did not show Today: " + host.errors_tail()).c_str());
    }
    // Loaded, with its live socket open and the day's cursor read.
    const auto following = [](const Started& program) {
      return [&program] { return program.output().find("QUV_BARE_LIVE") != std::string::npos || !program.running(); };
    };
    if (!eventually(following(bare), 60s) || !bare.running()) {
      return state.SkipWithError(("the bare program did not follow the service: " + bare.errors_tail()).c_str());
    }
    if (ticking && (!eventually(following(*ticking), 60s) || !ticking->running())) {
      return state.SkipWithError(
          ("the ticking bare program did not follow the service: " + ticking->errors_tail()).c_str());
    }
    std::this_thread::sleep_for(kSettle);

    const long long requests_before = last_request(service);
    const long long captions_before = voluntary_switches(host.pid(), "quv-captions");
    const auto host_before = sample_tree(host.pid());
    const auto bare_before = sample_tree(bare.pid());
    const auto tick_before = ticking ? sample_tree(ticking->pid()) : std::map<int, ProcessSample>{};
    const auto started = Clock::now();
    // Each second on the second: the CPU each tree used in it, and whether it followed the service's minute.
    const std::vector<int> roots{host.pid(), bare.pid(), ticking ? ticking->pid() : -1};
    std::vector<double> last;
    for (int root : roots) last.push_back(root > 0 ? tree_cpu_ms(root) : 0);
    std::vector<std::vector<double>> per_second(roots.size());
    std::vector<bool> after_minute;
    int announcements = 0;
    for (auto next = started + 1s; next <= started + interval; next += 1s) {
      std::this_thread::sleep_until(next);
      for (size_t index = 0; index < roots.size(); ++index) {
        const double now = roots[index] > 0 ? tree_cpu_ms(roots[index]) : 0;
        per_second[index].push_back(now - last[index]);
        last[index] = now;
      }
      const auto into_minute = std::chrono::system_clock::now().time_since_epoch() % 60s;
      const double seconds_in = std::chrono::duration<double>(into_minute).count();
      // This second ran from a second ago: it follows the minute when it began within the announcement's seconds.
      const bool following = seconds_in <= kAnnouncementSeconds + 1;
      if (following && (after_minute.empty() || !after_minute.back())) ++announcements;
      after_minute.push_back(following);
    }
    const auto host_after = sample_tree(host.pid());
    const long long captions_after = voluntary_switches(host.pid(), "quv-captions");
    const auto bare_after = sample_tree(bare.pid());
    const auto tick_after = ticking ? sample_tree(ticking->pid()) : std::map<int, ProcessSample>{};
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const Asked asked = asked_since(service, requests_before, bare_token);
    const quv::bench::TreeMemory host_memory = quv::bench::tree_pss(host.pid());
    const quv::bench::TreeMemory bare_memory = quv::bench::tree_pss(bare.pid());
    const auto tick_memory = ticking ? quv::bench::tree_pss(ticking->pid()) : quv::bench::TreeMemory{};
    if (!host.running() || !bare.running() || (ticking && !ticking->running())) {
      return state.SkipWithError("a program ended during the interval");
    }
    if (host_memory.unreadable > 0 || bare_memory.unreadable > 0 || tick_memory.unreadable > 0) {
      return state.SkipWithError("the memory of some processes could not be read");
    }

    const auto host_cost = cost_between(host_before, host_after);
    const auto bare_cost = cost_between(bare_before, bare_after);
    report(state, "quv", host_cost, seconds, host_memory.pss_kib);
    // Signed in with no call: the caption thread has only its scan of the desktop to do, every five seconds.
    state.counters["quv_captions_wakes_per_s"] = static_cast<double>(captions_after - captions_before) / seconds;
    // The bare programs pull once per announced change each: what the program asks beyond that is its own doing.
    state.counters["quv_requests"] = asked.program;
    state.counters["quv_pulls"] = asked.program_pulls;
    state.counters["bare_requests"] = asked.bare;
    state.counters["bare_pulls"] = asked.bare_pulls;
    // What the minute's announcement costs each beyond its steady pace.
    state.counters["announcements"] = announcements;
    state.counters["quv_cpu_ms_per_announcement"] = per_announcement_ms(per_second[0], after_minute, announcements);
    state.counters["bare_cpu_ms_per_announcement"] = per_announcement_ms(per_second[1], after_minute, announcements);
    if (ticking) {
      state.counters["tick_cpu_ms_per_announcement"] = per_announcement_ms(per_second[2], after_minute, announcements);
    }
    report(state, "bare", bare_cost, seconds, bare_memory.pss_kib);
    const auto tick_cost = ticking ? cost_between(tick_before, tick_after) : std::map<Kind, KindCost>{};
    if (ticking) report(state, "tick", tick_cost, seconds, tick_memory.pss_kib);
    const auto total_cpu = [](const std::map<Kind, KindCost>& costs) {
      double cpu = 0;
      for (const auto& [kind, cost] : costs) cpu += cost.cpu_ms;
      return cpu;
    };
    const double host_cpu = total_cpu(host_cost), bare_cpu = total_cpu(bare_cost), tick_cpu = total_cpu(tick_cost);
    state.counters["cpu_ratio"] = bare_cpu > 0 ? host_cpu / bare_cpu : 0;
    // Shown, Today's clock moves each second: the ticking page is its floor.
    if (ticking) state.counters["tick_cpu_ratio"] = tick_cpu > 0 ? host_cpu / tick_cpu : 0;
    state.counters["pss_ratio"] = static_cast<double>(host_memory.pss_kib) / static_cast<double>(bare_memory.pss_kib);
    // The time column: the program's whole tree, CPU per second of the interval.
    state.SetIterationTime(host_cpu / seconds / 1000.0);
  }
}

}  // namespace

BENCHMARK_CAPTURE(Idle, hidden, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Idle, shown, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
