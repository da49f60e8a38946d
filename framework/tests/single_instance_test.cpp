// The single-instance plugin: a second start hands over its arguments and ends; stale sockets are taken over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "framework/plugins/single_instance.hpp"
#include "framework/tests/harness.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using ::testing::ElementsAre;

std::filesystem::path socket_path() {
  return std::filesystem::path(::testing::TempDir()) /
         ("fw-single-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sock");
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheFirstAndEnds) {
  const auto path = socket_path();
  std::promise<std::pair<std::vector<std::string>, std::string>> received;
  Harness first;
  first.builder.plugin(std::make_unique<SingleInstancePlugin>(
      [&](const AppHandle& app, std::vector<std::string> args, std::string cwd) {
        EXPECT_TRUE(app.on_main_thread());
        received.set_value({std::move(args), std::move(cwd)});
      },
      [] { ADD_FAILURE() << "the first instance must not end"; }, path));
  first.start();

  bool ended = false;
  Builder second(std::make_shared<headless::HeadlessBackend>());
  second.args({"/usr/bin/quv-desktop", "--autostart"})
      .plugin(std::make_unique<SingleInstancePlugin>(
          [](const AppHandle&, std::vector<std::string>, std::string) { ADD_FAILURE() << "the second instance heard itself"; },
          [&] { ended = true; }, path));
  auto built = second.build(testing::test_context());
  EXPECT_TRUE(ended);
  ASSERT_FALSE(built);

  auto future = received.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [args, cwd] = future.get();
  EXPECT_THAT(args, ElementsAre("/usr/bin/quv-desktop", "--autostart"));
  EXPECT_EQ(cwd, std::filesystem::current_path().string());
}

TEST(SingleInstance, AStaleSocketFileIsTakenOver) {
  const auto path = socket_path();
  {
    // A socket bound by a process that has gone: the file stays, nobody listens.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  bool ended = false;
  Harness first;
  first.builder.plugin(std::make_unique<SingleInstancePlugin>(
      [](const AppHandle&, std::vector<std::string>, std::string) {}, [&] { ended = true; }, path));
  first.start();
  EXPECT_FALSE(ended);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  first.stop();
  first.app.reset();
  EXPECT_FALSE(std::filesystem::exists(path));  // the first instance removes its socket when it ends
}

// One start of the program in a process of its own: the instance that runs waits until every other start has handed
// over; the others hand over and end.
constexpr int kRan = 0, kHandedOver = 3, kBuildFailed = 4, kMissedStarts = 5;

int start_instance(const std::filesystem::path& path, int starts) {
  auto backend = std::make_shared<headless::HeadlessBackend>();
  Builder builder(backend);
  std::atomic<int> heard{0};
  builder.args({"quv-desktop", "--autostart"})
      .plugin(std::make_unique<SingleInstancePlugin>(
          [&](const AppHandle& app, std::vector<std::string>, std::string) {
            if (++heard == starts - 1) app.exit(0);
          },
          [] { ::_exit(kHandedOver); }, path));
  auto app = builder.build(testing::test_context());
  if (!app) return kBuildFailed;
  AppHandle handle = app->handle();
  // A start that never reaches the running instance must not keep this one waiting for ever.
  std::thread([handle] {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    handle.exit(1);
  }).detach();
  app->run();
  return heard == starts - 1 ? kRan : kMissedStarts;
}

TEST(SingleInstance, ExactlyOneOfManySimultaneousStartsRuns) {
  constexpr int kStarts = 8;
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    const auto path = socket_path().string() + "." + std::to_string(round);
    // Every start waits at the gate; closing it lets all of them go at the same moment.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);
        ::_exit(start_instance(path, kStarts));
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::map<int, int> outcomes;
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ++outcomes[WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)];
    }
    ASSERT_EQ(outcomes, (std::map<int, int>{{kRan, 1}, {kHandedOver, kStarts - 1}})) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket outlived its instance";
  }
}

TEST(SingleInstance, PeersOfThisUserAreRecognised) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(peer_is_same_user(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(peer_is_same_user(-1));
}

}  // namespace
}  // namespace quv::fw
