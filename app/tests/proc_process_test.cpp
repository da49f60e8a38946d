#include "app/platform/linux/proc_process.hpp"

#include "app/platform/meeting_windows.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quv::app::linux_platform {
namespace {

TEST(ProcStat, ReadsNameAndParentEvenWithParenthesesInTheName) {
  EXPECT_EQ(parse_proc_stat(42, "42 (bash) S 7 42 42 0 -1"), (ProcessRow{42, 7, "bash"}));
  EXPECT_EQ(parse_proc_stat(9, "9 (a) b (c)) R 1 9 9"), (ProcessRow{9, 1, "a) b (c)"}));
  EXPECT_EQ(parse_proc_stat(9, "9 (two words) S 0 0"), (ProcessRow{9, 0, "two words"}));
  EXPECT_EQ(parse_proc_stat(9, ""), std::nullopt);
  EXPECT_EQ(parse_proc_stat(9, "9 (x) S"), std::nullopt);
  EXPECT_EQ(parse_proc_stat(9, "9 (x) S -1 0"), std::nullopt);
}

TEST(ProcProcessInfo, KnowsThisProcess) {
  ProcProcessInfo processes;
  uint32_t own = processes.own_process_id();
  EXPECT_EQ(own, static_cast<uint32_t>(::getpid()));
  auto name = process_image_name(processes, own);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, "quv_app_tests");

  auto table = process_table(processes);
  ASSERT_TRUE(table.count(own));
  EXPECT_EQ(table[own].parent_id, static_cast<uint32_t>(::getppid()));
  EXPECT_EQ(process_image_name(processes, 0), std::nullopt);
}

// A /proc of our own: the kernel cuts names to 15 bytes, and the image's file name completes a cut one.
TEST(ProcProcessInfo, CompletesNamesTheKernelCut) {
  const auto proc = std::filesystem::path(::testing::TempDir()) / ("quv-proc-" + std::to_string(::getpid()));
  std::filesystem::remove_all(proc);
  const auto add = [&](uint32_t id, const std::string& name, const std::string& image) {
    const auto dir = proc / std::to_string(id);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "stat") << id << " (" << name << ") S 1 " << id << " " << id << " 0 -1";
    if (!image.empty()) std::filesystem::create_symlink(image, dir / "exe");
  };
  add(10, "telegram-deskto", "/usr/bin/telegram-desktop");
  add(11, "Isolated Web Co", "/usr/lib/firefox-esr/firefox-esr");  // renamed itself: its own name stays
  add(12, "teams-for-linux", "/opt/teams-for-linux/teams-for-linux");
  add(13, "signal-desktop", "/opt/Signal/signal-desktop");
  add(14, "kworker/u16:2-e", "");  // a kernel thread has no image
  ProcProcessInfo processes(proc);
  auto table = process_table(processes);
  std::filesystem::remove_all(proc);
  EXPECT_EQ(table[10].name, "telegram-desktop");
  EXPECT_EQ(table[11].name, "Isolated Web Co");
  EXPECT_EQ(table[12].name, "teams-for-linux");
  EXPECT_EQ(table[13].name, "signal-desktop");
  EXPECT_EQ(table[14].name, "kworker/u16:2-e");
}

// Whether a meeting program runs is read from the images of the processes, as the scan names a window's source: a
// process that renamed itself still counts by its image, and only an allowed source counts. A look remembers what
// each image named, yet hears a process that became another program (a launcher that runs the program in its place)
// and one that ended.
TEST(ProcProcessInfo, TellsWhetherAWatchedMeetingProgramRuns) {
  using captions::MeetingApp;
  const auto proc = std::filesystem::path(::testing::TempDir()) / ("quv-proc-meeting-" + std::to_string(::getpid()));
  std::filesystem::remove_all(proc);
  const auto run = [&](const std::string& entry, const std::string& image) {
    std::filesystem::remove_all(proc / entry);
    std::filesystem::create_directories(proc / entry);
    if (!image.empty()) std::filesystem::create_symlink(image, proc / entry / "exe");
  };
  run("20", "/usr/bin/gedit");
  run("21", "/usr/share/teams/ms-teams");  // its kernel name may read anything
  run("22", "");                            // a kernel thread: no image
  run("23", "/usr/bin/dash");
  run("self", "/opt/zoom/zoom");            // no process of its own
  ProcProcessInfo processes(proc);
  auto ids = processes.process_ids();
  ASSERT_TRUE(ids.has_value());
  std::sort(ids->begin(), ids->end());
  EXPECT_EQ(*ids, (std::vector<uint32_t>{20, 21, 22, 23}));

  MeetingProgramLook look;
  using Allowed = std::vector<MeetingApp>;
  const struct {
    Allowed allowed;
    bool running;
  } cases[] = {
      {{MeetingApp::Teams}, true},
      {{MeetingApp::Zoom, MeetingApp::Teams}, true},
      {{MeetingApp::Zoom}, false},
      {{MeetingApp::LiveCaptions}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(look.running(processes, c.allowed), c.running) << c.allowed.size();

  run("23", "/opt/zoom/zoom");  // the launcher became the program
  EXPECT_EQ(look.running(processes, Allowed{MeetingApp::Zoom}), true);
  std::filesystem::remove_all(proc / "21");
  EXPECT_EQ(look.running(processes, Allowed{MeetingApp::Teams}), false);
  std::filesystem::remove_all(proc);
  EXPECT_EQ(look.running(processes, Allowed{MeetingApp::Zoom}), std::nullopt);
}

}  // namespace
}  // namespace quv::app::linux_platform
