// The real program, started as a user starts it: what the desktop shows and what is left on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tests/program/program_fixture.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

using ::testing::HasSubstr;

class ProgramTest : public ::testing::Test {
 protected:
  quv::testing::StandIn service;
  TrayWatcher tray;
  Home home;
};

TEST_F(ProgramTest, StartsWithTheMainWindowTheTrayAndItsBackgroundParts) {
  ASSERT_TRUE(tray.ok());
  Program program(home, service.base_url());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.output() << program.errors();
  EXPECT_TRUE(eventually([] { return window_shown("QUV"); })) << "the main window is on screen";

  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item) << "the tray item registered with the desktop";
  EXPECT_EQ(tray.property(*item, "Title"), "QUV");
  EXPECT_EQ(tray.property(*item, "Status"), "Active");
  std::vector<std::string> labels;
  for (const auto& entry : tray.menu(*item)) {
    if (entry.visible) labels.push_back(entry.label);
  }
  EXPECT_THAT(labels, ::testing::IsSupersetOf({"Open QUV", "Quick log", "Meeting capture", "Pause tracking",
                                               "Resume tracking", "Quit QUV"}));
  const auto* resume = TrayWatcher::entry(tray.menu(*item), "Resume tracking");
  ASSERT_NE(resume, nullptr);
  EXPECT_FALSE(resume->enabled);

  // The stores are open and the tracker runs.
  EXPECT_TRUE(std::filesystem::exists(home.data_dir() / "outbox.sqlite3"));
  EXPECT_TRUE(std::filesystem::exists(home.data_dir() / "meetings.sqlite3"));
  EXPECT_TRUE(program.running());
}

TEST_F(ProgramTest, AutostartStartsHiddenWithTheTray) {
  Program program(home, service.base_url(), {"--autostart"});
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  // The tray item registers after the set-up, which has hidden the main window by then.
  EXPECT_TRUE(tray.wait_for_item(program.pid()));
  EXPECT_TRUE(eventually([] { return !window_shown("QUV"); }, milliseconds(5'000)));
  EXPECT_TRUE(program.running());
}

TEST_F(ProgramTest, QuitFromTheTrayEndsTheProgramWithZeroWithinThreeSeconds) {
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(milliseconds(3'000)), 0) << program.output() << program.errors();
}

TEST_F(ProgramTest, ASecondStartHandsItsArgumentsOverAndEnds) {
  Program first(home, service.base_url());
  ASSERT_TRUE(first.wait_for_output("QUV desktop started")) << first.errors();
  Program second(home, service.base_url(), {"quv://auth/verify?token=" + std::string(43, 'a')});
  EXPECT_EQ(second.wait_exit(), 0) << second.output() << second.errors();
  EXPECT_THAT(second.output(), ::testing::Not(HasSubstr("QUV desktop started")));
  EXPECT_TRUE(first.running());
}

TEST_F(ProgramTest, AnOutboxOfANewerVersionEndsTheStartAndIsLeftAlone) {
  std::filesystem::create_directories(home.data_dir());
  const auto outbox = home.data_dir() / "outbox.sqlite3";
  {
    auto db = sqlite::Database::open(outbox.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute_batch("CREATE TABLE later (x INTEGER)"));
    ASSERT_TRUE(db->set_user_version(3));
  }
  const std::string before = read_file(outbox);
  Program program(home, service.base_url());
  EXPECT_EQ(program.wait_exit(), 101);
  EXPECT_THAT(program.errors(), HasSubstr("Failed to setup app: outbox schema 3 is newer than this build's 2"));
  EXPECT_EQ(read_file(outbox), before);
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "outbox.sqlite3-wal"));
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "meetings.sqlite3"));
  EXPECT_THAT(program.output(), ::testing::Not(HasSubstr("QUV desktop started")));
  EXPECT_FALSE(tray.wait_for_item(program.pid(), milliseconds(0)));
}

TEST_F(ProgramTest, AnUnwritableDataDirectoryEndsTheStart) {
  // A file where the data directory belongs: not even root can make the directory there.
  std::filesystem::create_directories(home.data_home());
  { std::ofstream(home.data_dir()) << "not a directory"; }
  Program program(home, service.base_url());
  EXPECT_EQ(program.wait_exit(), 101);
  EXPECT_THAT(program.errors(), HasSubstr("Failed to setup app: "));
  EXPECT_EQ(read_file(home.data_dir()), "not a directory");
}

}  // namespace
}  // namespace quv::app::program
