#include "app/platform/linux/linux_media.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/fake/fake_process.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr const char* kNoServer = "unix:/nonexistent/quv-test-pulse";

fake::FakeProcessInfo process_rows_for_camera() {
  fake::FakeProcessInfo processes;
  processes.own_id = 7;
  processes.rows = std::vector<ProcessRow>{{100, 1, "cheese"}};
  return processes;
}

TEST(LinuxMedia, MicrophoneUsersAreTheUncorkedStreamsFromMicrophones) {
  EXPECT_THAT(microphone_process_ids({{10, false, false},
                                      {11, true, false},    // paused
                                      {12, false, true},    // records the speakers
                                      {0, false, false},    // names no process
                                      {10, false, false}}),
              ElementsAre(10, 10));
}

class FakeProc {
 public:
  FakeProc() {
    std::string pattern = (fs::temp_directory_path() / "quv-proc-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~FakeProc() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void process(uint32_t id, std::vector<std::string> fd_targets) {
    fs::path fds = root_ / std::to_string(id) / "fd";
    fs::create_directories(fds);
    for (size_t i = 0; i < fd_targets.size(); ++i) fs::create_symlink(fd_targets[i], fds / std::to_string(i));
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(LinuxMedia, CameraUsersHoldAVideoDeviceOpen) {
  FakeProc proc;
  proc.process(100, {"/dev/null", "socket:[1234]", "/dev/video0"});
  proc.process(200, {"/dev/video2", "/dev/video3"});
  proc.process(300, {"/dev/snd/pcmC0D0c"});
  fs::create_directories(proc.root() / "self");  // not a process id
  EXPECT_THAT(video_device_holders(proc.root()), UnorderedElementsAre(100, 200));
  EXPECT_TRUE(video_device_holders(proc.root() / "missing").empty());
}

// The device nodes of a /dev of the test's own: empty files of these names.
void add_device_nodes(const FakeProc& dev, std::initializer_list<const char*> names) {
  for (const char* name : names) std::ofstream(dev.root() / name).flush();
}

// The process table is read only where a camera exists, so a machine without one never walks every descriptor.
TEST(LinuxMedia, CameraUsersAreLookedForOnlyWhenAVideoDeviceExists) {
  FakeProc proc;
  proc.process(100, {"/dev/video0"});
  const struct {
    std::initializer_list<const char*> nodes;
    bool found;
  } cases[] = {
      {{"null", "video0"}, true},
      {{"video2"}, true},
      {{"null", "snd", "dri"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    FakeProc dev;  // a folder of the test's own, standing for /dev
    add_device_nodes(dev, c.nodes);
    LinuxMediaDevices devices(proc.root(), kNoServer, dev.root());
    EXPECT_EQ(devices.camera_process_ids(), c.found ? std::vector<uint32_t>{100} : std::vector<uint32_t>{})
        << ::testing::PrintToString(std::vector<std::string>(c.nodes.begin(), c.nodes.end()));
  }
  LinuxMediaDevices without_dev(proc.root(), kNoServer, proc.root() / "missing");
  EXPECT_TRUE(without_dev.camera_process_ids().empty());
}

TEST(LinuxMedia, WithoutASoundServerTheMicrophoneReadsAsUnused) {
  FakeProc proc;
  proc.process(100, {"/dev/video0"});
  FakeProc dev;
  add_device_nodes(dev, {"video0"});
  LinuxMediaDevices devices(proc.root(), kNoServer, dev.root());
  EXPECT_FALSE(devices.open().audio_endpoints);
  EXPECT_EQ(devices.capture_process_ids().error(), PlatformError::unavailable("audio capture endpoints"));

  log::Capture capture;
  auto processes = process_rows_for_camera();
  DeviceMediaSource source(devices, processes);
  EXPECT_TRUE(capture.contains(log::Level::Warn, kMediaLogTarget,
                               "audio endpoints unavailable: the microphone reads as unused"));
  EXPECT_EQ(*source.media_in_use(), (MediaUse{{"cheese"}, false, true}));
}

}  // namespace
}  // namespace quv::app::linux_platform
