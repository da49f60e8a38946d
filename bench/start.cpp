// The program's start beside the bare engine's: from exec to Today complete (the demo day's content and lanes, no
// skeleton) in the program, signed in to the stand-in's demo account, and in the bare WebKitGTK program showing the
// same built page in a window of the same size, reading the same day from the same stand-in over HTTP
// (bench/bare-app.cpp): both do the same work but the program's proxy and its own steps. The two take turns round by
// round, each going first every other round, so both see the same load of the shared machine; read the ratios.
//
// Today complete is read from the window's pixels on the X display: the moment the window last changed before it
// stayed the same for two seconds (but for the digits of a running clock, and shading no eye sees), with the screen
// beside the side navigation drawn. The window counts as mapped when the program's window of the main window's size is viewable.
//
// Beside the times, what each program's asset scheme answered up to then, per window and per file (each file once
// per page is the engine's pace) and the bytes the program decompressed. The program runs as itself in a child of
// this benchmark (its run function, built in), which writes those counts when asked with SIGUSR2 (SIGUSR1 is the
// script engine's).
//
// Needs a desktop session (bench/idle-desktop build/bench/bench/bench_start). QUV_START_ROUNDS sets the rounds (3).
#include <benchmark/benchmark.h>
#include <glib-unix.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "app/config/context.hpp"
#include "app/shell/run.hpp"
#include "app/tests/program/window_picture.hpp"
#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/ipc.hpp"
#include "program.hpp"
#include "quv-core/json/json.hpp"

namespace {

using namespace quv::bench;
using quv::app::program::screens_folder;
using quv::app::program::window_picture;
using quv::app::program::WindowPicture;
using quv::app::program::write_png;
namespace json = quv::json;

constexpr auto kGiveUp = 120s;
constexpr auto kStill = 2s;
constexpr auto kEvery = 40ms;
constexpr int kMainLeft = 260;  // where the screen beside the side navigation starts

// ---- the program as a child: its run function, and its asset counts on SIGUSR2 -------------------------------

std::string g_report_path;

int run_program_child(const std::string& report) {
  g_report_path = report;
  g_unix_signal_add(SIGUSR2, [](gpointer) -> gboolean {
    const quv::fw::AssetCounts counts = quv::fw::asset_counts();
    json::Value answers = json::Value::object();
    for (const auto& [label, files] : counts.answers) {
      for (const auto& [key, count] : files) answers[label][key] = count;
    }
    const std::string text =
        json::to_text(json::Value{{"answers", answers}, {"decompressed_bytes", counts.decompressed_bytes}});
    g_file_set_contents(g_report_path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
    std::fflush(nullptr);
    std::_Exit(0);
  }, nullptr);
  return quv::app::run({"quv-desktop"});
}

// ---- the window on the X display ----------------------------------------------------------------------------

class Display {
 public:
  Display() : x_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(x_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    auto* reply = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, 11, "_NET_WM_PID"), nullptr);
    pid_atom_ = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
  }
  ~Display() { xcb_disconnect(x_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The viewable top-level window of `pid` at least 800 wide (the main window), or none.
  xcb_window_t main_window_of(pid_t pid) {
    xcb_window_t found = XCB_NONE;
    auto* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, root_), nullptr);
    if (tree == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i) {
      auto* owner = xcb_get_property_reply(
          x_, xcb_get_property(x_, 0, children[i], pid_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
      const bool ours = owner != nullptr && xcb_get_property_value_length(owner) == 4 &&
                        *static_cast<uint32_t*>(xcb_get_property_value(owner)) == static_cast<uint32_t>(pid);
      std::free(owner);
      if (!ours) continue;
      auto* attributes = xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, children[i]), nullptr);
      auto* geometry = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, children[i]), nullptr);
      if (attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
          geometry->width >= 800) {
        found = children[i];
      }
      std::free(attributes);
      std::free(geometry);
    }
    std::free(tree);
    return found;
  }

  std::optional<WindowPicture> picture(xcb_window_t window) { return window_picture(x_, window); }

 private:
  xcb_connection_t* x_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t pid_atom_ = XCB_NONE;
};

uint32_t pixel_at(const WindowPicture& shot, int x, int y) {
  uint32_t pixel = 0;
  std::memcpy(&pixel, shot.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + x) * 4, 3);
  return pixel;
}

// Whether the screen beside the side navigation shows anything: a screen still loading is one flat colour there.
bool main_drawn(const WindowPicture& shot) {
  std::set<uint32_t> colours;
  for (int y = 0; y < shot.height; y += 2) {
    for (int x = kMainLeft; x < shot.width; x += 2) {
      colours.insert(pixel_at(shot, x, y));
      if (colours.size() >= 16) return true;
    }
  }
  return false;
}

// Whether a pixel changed by more than the engine's own shading: when the program makes its hidden meeting window,
// the engine paints the main window's tiles again, and a few pixels at rounded corners come out up to 8 levels of 255
// apart, which no eye sees; read as a change, that moved Today complete to whenever it happened.
bool seen_change(uint32_t a, uint32_t b) {
  constexpr int kShading = 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const int apart = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
    if (apart > kShading) return true;
  }
  return false;
}

// Nothing changed between two pictures, or only what a running clock's digits cover.
bool at_rest(const WindowPicture& a, const WindowPicture& b) {
  if (a.width != b.width || a.height != b.height) return false;
  int left = a.width, top = a.height, right = -1, bottom = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!seen_change(pixel_at(a, x, y), pixel_at(b, x, y))) continue;
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  return right < 0 || (right - left < 160 && bottom - top < 48);
}

// Where the pictures of the last round go: build/screens/ of the checkout.
fs::path picture_file(const std::string& who) { return screens_folder() / ("start-" + who + ".png"); }

// ---- one start ----------------------------------------------------------------------------------------------

struct Start {
  bool ok = false;
  std::string error;
  double mapped_ms = 0;
  double today_ms = 0;
  json::Value counts;
};

Start measure(Display& display, const Home& home, std::vector<std::string> argv, const std::string& service_url,
              const fs::path& report, const std::string& who) {
  Start start;
  const auto started = Clock::now();
  Started program(home, std::move(argv), service_url);
  const auto since = [&](Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at - started).count();
  };
  xcb_window_t window = XCB_NONE;
  std::optional<WindowPicture> last, seen;
  auto changed_at = started;
  const auto deadline = started + kGiveUp;
  while (Clock::now() < deadline && program.running()) {
    const auto now = Clock::now();
    if (window == XCB_NONE) {
      window = display.main_window_of(program.pid());
      if (window != XCB_NONE) start.mapped_ms = since(now);
    }
    std::optional<WindowPicture> shot = window != XCB_NONE ? display.picture(window) : std::nullopt;
    if (shot && !main_drawn(*shot)) {
      seen = std::move(shot);
    } else if (shot) {
      if (!last || !at_rest(*last, *shot)) {
        last = std::move(shot);
        changed_at = now;
      } else if (now - changed_at >= kStill) {
        start.today_ms = since(changed_at);
        start.ok = true;
        break;
      }
    }
    std::this_thread::sleep_until(now + kEvery);
  }
  if (last || seen) write_png(last ? *last : *seen, picture_file(who));
  if (!start.ok) {
    start.error = program.running() ? "Today never came to rest; the window is in " + picture_file(who).string() +
                                          (window == XCB_NONE ? " (never mapped)" : "") + "; " + program.output() +
                                          program.errors_tail()
                                    : "the program ended: " + program.errors_tail();
    return start;
  }
  ::kill(program.pid(), SIGUSR2);
  if (eventually([&] { return fs::exists(report) && !read_text(report).empty(); }, 10'000ms)) {
    start.counts = json::parse(read_text(report)).value_or(json::Value());
  }
  return start;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What one start's scheme answered: every answer, the files, the most answers of one file to one window.
struct Served {
  double answers = 0, files = 0, most = 0, decompressed_kib = 0;
  std::map<std::string, double> per_window;
};

Served served(const json::Value& counts) {
  Served out;
  if (!counts.is_object() || !counts.contains("answers")) return out;
  std::set<std::string> files;
  for (const auto& [label, per_file] : counts["answers"].items()) {
    for (const auto& [key, count] : per_file.items()) {
      const double n = count.get<double>();
      out.answers += n;
      out.per_window[label] += n;
      out.most = std::max(out.most, n);
      files.insert(key);
    }
  }
  out.files = static_cast<double>(files.size());
  out.decompressed_kib = counts.value("decompressed_bytes", 0.0) / 1024.0;
  return out;
}

// The files the bare program reads: what the build embedded, at web/dist of the checkout.
fs::path page_folder() {
  const char* source = std::getenv("QUV_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "web" / "dist";
}

// The answers of the commands the bare program does not work out: the contract's example answers, with the
// signed-in account's ids and the stand-in's address.
json::Value example_answers(const quv::testing::StandInSession& session, const std::string& base_url) {
  const fs::path fixtures = page_folder().parent_path() / "src" / "host" / "contract" / "fixtures";
  json::Value answers = json::Value::object();
  for (const char* file : {"commands.json", "meeting.json"}) {
    json::Value table = json::parse(read_text(fixtures / file)).value_or(json::Value::object());
    if (table.contains("commands")) table = table["commands"];
    for (const auto& [command, fixture] : table.items()) {
      if (fixture.is_object() && fixture.contains("answers") && !fixture["answers"].empty()) {
        answers[command] = fixture["answers"][0];
      }
    }
  }
  answers["session_status"] =
      json::Value{{"state", "signed_in"}, {"user_id", session.user_id}, {"device_id", session.device_id}};
  answers["app_info"]["base_url"] = base_url;
  answers["app_info"]["window"] = "main";
  return answers;
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int rounds() {
  const char* text = std::getenv("QUV_START_ROUNDS");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 3;
}

void StartToToday(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    return state.SkipWithError("needs a display and a session bus: run it through bench/idle-desktop");
  }
  if (!fs::exists(page_folder() / "index.html")) return state.SkipWithError("no built page at web/dist");
  Display display;
  for (auto _ : state) {
    quv::testing::StandIn service;
    // The bare program's page: the program's own bridge, policy and example answers, written once.
    Home shared("start-files");
    const fs::path bridge = shared.base() / "bridge.js", policy = shared.base() / "policy.txt",
                   answers = shared.base() / "answers.json";
    write_text(bridge, quv::fw::bridge_script_for("main", std::string(32, '0')));
    {
      const quv::fw::AssetTable& assets = quv::app::config::embedded_assets();
      std::vector<std::string> hashes(assets.script_hashes.begin(), assets.script_hashes.end());
      for (std::string& hash : assets.inline_script_hashes("/index.html")) hashes.push_back(std::move(hash));
      write_text(policy, quv::fw::render_csp(quv::app::config::make_context(assets).config.csp, hashes));
    }
    std::vector<Start> host, bare;
    for (int round = 0; round < rounds(); ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool host_turn = (turn == 0) == (round % 2 == 0);
        Home home(std::string(host_turn ? "host-" : "bare-") + std::to_string(round));
        const fs::path report = home.base() / "report.json";
        if (host_turn) {
          if (!store_demo_session(service)) return state.SkipWithError("the session could not be put in the keyring");
          const std::string self = fs::read_symlink("/proc/self/exe").string();
          host.push_back(
              measure(display, home, {self, "--program", report.string()}, service.base_url(), report, "program"));
        } else {
          const quv::testing::StandInSession session = service.sign_in();
          write_text(answers, json::to_text(example_answers(session, service.base_url())));
          bare.push_back(measure(display, home,
                                 {(build_dir() / "bench" / "bare-webkit").string(), "--app", page_folder().string(),
                                  "--policy", policy.string(), "--bridge", bridge.string(), "--answers",
                                  answers.string(), "--service", service.base_url(), "--token",
                                  session.access_token, "--report", report.string()},
                                 "", report, "bare"));
        }
        const Start& last = host_turn ? host.back() : bare.back();
        if (!last.ok) return state.SkipWithError(((host_turn ? "program: " : "bare: ") + last.error).c_str());
        std::printf("round %d %s: mapped %.0f ms, Today complete %.0f ms\n", round + 1, host_turn ? "program" : "bare",
                    last.mapped_ms, last.today_ms);
      }
    }
    std::vector<double> ratios, host_today, bare_today, host_mapped, bare_mapped;
    for (size_t i = 0; i < host.size(); ++i) {
      ratios.push_back(host[i].today_ms / bare[i].today_ms);
      host_today.push_back(host[i].today_ms);
      bare_today.push_back(bare[i].today_ms);
      host_mapped.push_back(host[i].mapped_ms);
      bare_mapped.push_back(bare[i].mapped_ms);
    }
    state.counters["today_ratio"] = median(ratios);
    state.counters["today_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["today_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["quv_today_ms"] = median(host_today);
    state.counters["bare_today_ms"] = median(bare_today);
    state.counters["quv_mapped_ms"] = median(host_mapped);
    state.counters["bare_mapped_ms"] = median(bare_mapped);
    // The last round's answers: each file once per page, and the bytes decompressed for the whole start.
    const Served ours = served(host.back().counts), theirs = served(bare.back().counts);
    state.counters["quv_scheme_answers"] = ours.answers;
    state.counters["quv_scheme_files"] = ours.files;
    state.counters["quv_most_answers_of_a_file"] = ours.most;
    state.counters["quv_decompressed_KiB"] = ours.decompressed_kib;
    for (const auto& [label, count] : ours.per_window) state.counters["quv_answers_" + label] = count;
    state.counters["bare_scheme_answers"] = theirs.answers;
    state.counters["bare_most_answers_of_a_file"] = theirs.most;
    state.SetIterationTime(median(host_today) / 1000.0);
  }
}

}  // namespace

BENCHMARK(StartToToday)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--program") == 0) return run_program_child(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
