// The caption thread at rest: signed in, no call, on a desktop of 16 top-level windows (a private Xvfb) where no
// meeting program runs. Its wake-ups per second over an interval, beside two references that run through the same
// interval: a thread that scans the same desktop whenever a scan is due, asking the display every time (what the
// caption thread did before it heard the windows come and go), and a thread that only waits out the same five
// seconds between scans (the floor of any scan every five seconds). A wake-up is a voluntary context switch of the
// thread; its CPU time per second is reported beside it. QUV_CAPTION_IDLE_SECONDS sets the interval (30 s). Last,
// what a look at the processes costs, which stands in for most of the questions to the display.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/meetings/caption_thread.hpp"
#include "app/platform/linux/proc_process.hpp"
#include "app/platform/linux/x11_desktop.hpp"
#include "app/platform/meeting_windows.hpp"
#include "app/tests/private_display.hpp"

namespace {

using namespace quv;
using namespace std::chrono_literals;

constexpr int kTopLevelWindows = 16;

std::chrono::seconds idle_interval() {
  const char* text = std::getenv("QUV_CAPTION_IDLE_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

// The other programs of the desktop: shown top-level windows with their processes, titles and the stacking list a
// window manager keeps. The connection stays open for the benchmark, as the programs do.
class Programs {
 public:
  explicit Programs(const std::string& display) : x_(xcb_connect(display.c_str(), nullptr)) {}
  ~Programs() { xcb_disconnect(x_); }
  bool open(int count) {
    if (xcb_connection_has_error(x_) != 0) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    std::vector<uint32_t> stack;
    const uint32_t process = static_cast<uint32_t>(::getppid());  // a program that is no meeting program
    for (int i = 0; i < count; ++i) {
      const xcb_window_t window = xcb_generate_id(x_);
      xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(20 * i),
                        static_cast<int16_t>(20 * i), 640, 480, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                        0, nullptr);
      const std::string title = "Document " + std::to_string(i + 1);
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                          static_cast<uint32_t>(title.size()), title.data());
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &process);
      xcb_map_window(x_, window);
      stack.push_back(window);
    }
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                        32, static_cast<uint32_t>(stack.size()), stack.data());
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    return true;
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
  }
  xcb_connection_t* x_;
};

// A thread whose wake-ups and CPU time can be read from outside while it runs.
class MeasuredThread {
 public:
  template <class Body>
  explicit MeasuredThread(Body body)
      : thread_([this, body = std::move(body)]() mutable {
          pthread_getcpuclockid(pthread_self(), &cpu_clock_);
          tid_ = ::gettid();
          body();
        }) {
    while (tid_.load() == 0) std::this_thread::sleep_for(1ms);
  }
  ~MeasuredThread() { thread_.join(); }

  struct Sample {
    long long wakes = 0;
    double cpu_ms = 0;
  };
  Sample sample() const {
    Sample out;
    std::ifstream status("/proc/self/task/" + std::to_string(tid_.load()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) out.wakes = std::atoll(line.c_str() + line.find(':') + 1);
    }
    timespec cpu{};
    clock_gettime(cpu_clock_, &cpu);
    out.cpu_ms = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
    return out;
  }

 private:
  clockid_t cpu_clock_{};
  std::atomic<pid_t> tid_{0};
  std::thread thread_;
};

// False once every sender is gone.
bool waits_out_a_scan_interval(sync::Receiver<int>& inbox) {
  auto got = inbox.recv_timeout(std::chrono::milliseconds(app::kMeetingScanIntervalMs));
  return !got && got.error() == sync::RecvError::Timeout;
}

void CaptionThreadAtRest(benchmark::State& state) {
  app::testing::PrivateDisplay display("1920x1080x24");
  if (!display.ok()) return state.SkipWithError("Xvfb did not start");
  Programs programs(display.name());
  if (!programs.open(kTopLevelWindows)) return state.SkipWithError("the windows could not be made");
  const auto interval = idle_interval();

  for (auto _ : state) {
    // The caption thread as the program runs it, without an accessibility bus: with no meeting program no tree is
    // read anyway.
    auto [commands, inbox] = sync::make_channel<app::CaptionCommand>();
    app::CaptionThreadInputs inputs;
    inputs.open_platform = [name = display.name()] {
      app::CaptionPlatform platform;
      platform.desktop = app::linux_platform::X11Desktop::connect(name);
      platform.processes = std::make_shared<app::linux_platform::ProcProcessInfo>();
      platform.idle = app::linux_platform::X11IdleReader::connect(name);
      return platform;
    };
    inputs.watch = settings::MeetingWatch{true, true, true, true, false};
    (void)commands.send(app::caption_command::SignedIn{true});

    // The reference: every due scan asks the display for the whole desktop.
    auto [asking_stop, asking_inbox] = sync::make_channel<int>();
    std::shared_ptr<app::Desktop> asked = app::linux_platform::X11Desktop::connect(display.name());
    if (!asked) return state.SkipWithError("the display could not be reached");
    // The floor: the same five-second waits and nothing else.
    auto [floor_stop, floor_inbox] = sync::make_channel<int>();

    std::optional<MeasuredThread> captions, asking, floor;
    captions.emplace([inbox = std::move(inbox), inputs = std::move(inputs)]() mutable {
      app::caption_thread_main(std::move(inbox), std::move(inputs));
    });
    asking.emplace([inbox = std::move(asking_inbox), asked]() mutable {
      app::linux_platform::ProcProcessInfo processes;
      const captions::MeetingApp allowed[] = {captions::MeetingApp::Teams, captions::MeetingApp::Zoom};
      while (waits_out_a_scan_interval(inbox)) {
        benchmark::DoNotOptimize(app::scan_meeting_windows(*asked, processes, allowed));
      }
    });
    floor.emplace([inbox = std::move(floor_inbox)]() mutable {
      while (waits_out_a_scan_interval(inbox)) {
      }
    });

    // The first scan after the sign-in, and the start of the watch, come before the interval.
    std::this_thread::sleep_for(std::chrono::milliseconds(app::kMeetingScanIntervalMs + 1'000));
    const auto before = std::array{captions->sample(), asking->sample(), floor->sample()};
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(interval);
    const auto after = std::array{captions->sample(), asking->sample(), floor->sample()};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Every sender gone: the three threads end.
    commands = app::CaptionSender{};
    asking_stop = sync::Sender<int>{};
    floor_stop = sync::Sender<int>{};
    captions.reset();
    asking.reset();
    floor.reset();

    const char* names[] = {"captions", "asking_every_scan", "waits_only"};
    for (size_t i = 0; i < after.size(); ++i) {
      state.counters[std::string(names[i]) + "_wakes_per_s"] =
          static_cast<double>(after[i].wakes - before[i].wakes) / seconds;
      state.counters[std::string(names[i]) + "_cpu_ms_per_s"] = (after[i].cpu_ms - before[i].cpu_ms) / seconds;
    }
    state.counters["top_level_windows"] = kTopLevelWindows;
    // The time column: the caption thread's CPU per second of the interval.
    state.SetIterationTime((after[0].cpu_ms - before[0].cpu_ms) / seconds / 1000.0);
  }
}
BENCHMARK(CaptionThreadAtRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the thread pays instead of asking the display: one look at this machine's processes for a watched meeting
// program (each image read from its link, named only when new), beside the listing of the processes alone.
void MeetingProgramLook(benchmark::State& state) {
  app::linux_platform::ProcProcessInfo processes;
  app::MeetingProgramLook look;
  const captions::MeetingApp allowed[] = {captions::MeetingApp::Teams, captions::MeetingApp::Zoom};
  for (auto _ : state) benchmark::DoNotOptimize(look.running(processes, allowed));
  state.counters["processes"] = static_cast<double>(processes.process_ids().value_or(std::vector<uint32_t>{}).size());
}
BENCHMARK(MeetingProgramLook)->Unit(benchmark::kMicrosecond);

void ProcessListingReference(benchmark::State& state) {
  app::linux_platform::ProcProcessInfo processes;
  for (auto _ : state) benchmark::DoNotOptimize(processes.process_ids());
}
BENCHMARK(ProcessListingReference)->Unit(benchmark::kMicrosecond);

}  // namespace
