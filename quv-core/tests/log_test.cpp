#include "quv-core/log/log.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace quv::log {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTracking = "quv_desktop_lib::tracking";

Options quiet(fs::path file = {}, size_t max_file_bytes = 40'000) {
  Options options;
  options.to_stdout = false;
  options.file = std::move(file);
  options.max_file_bytes = max_file_bytes;
  return options;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quv-log-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    ASSERT_TRUE(init(quiet()));
  }
  void TearDown() override {
    (void)init(Options{});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
};

TEST_F(LogTest, LevelDecidesWhatIsKept) {
  const struct {
    Level threshold;
    std::vector<Level> kept;
  } cases[] = {
      {Level::Info, {Level::Info, Level::Warn, Level::Error}},
      {Level::Trace, {Level::Trace, Level::Debug, Level::Info, Level::Warn, Level::Error}},
      {Level::Error, {Level::Error}},
      {Level::Off, {}},
  };
  for (const auto& c : cases) {
    Capture capture;
    set_level(c.threshold);
    trace(kTracking, "t");
    debug(kTracking, "d");
    info(kTracking, "i");
    warn(kTracking, "w");
    error(kTracking, "e");
    write(Level::Off, kTracking, "never");
    std::vector<Level> seen;
    for (const Record& r : capture.records()) seen.push_back(r.level);
    EXPECT_EQ(seen, c.kept) << level_name(c.threshold);
  }
}

TEST_F(LogTest, DefaultsToInfo) {
  EXPECT_EQ(level(), Level::Info);
  EXPECT_FALSE(enabled(Level::Debug));
  EXPECT_TRUE(enabled(Level::Info));
}

TEST_F(LogTest, RecordsCarryTargetAndFormattedText) {
  Capture capture;
  constexpr Logger meeting{"quv_desktop_lib::meeting"};
  info(kTracking, "tracker started");
  meeting.warn("another account's meeting writes deleted at sign-in: {}", 3);
  // Outside text is an argument: its braces are not formatting.
  meeting.error("{}", "meeting outbox: {odd}");
  const std::vector<Record> expected = {
      {Level::Info, std::string(kTracking), "tracker started"},
      {Level::Warn, "quv_desktop_lib::meeting", "another account's meeting writes deleted at sign-in: 3"},
      {Level::Error, "quv_desktop_lib::meeting", "meeting outbox: {odd}"},
  };
  EXPECT_EQ(capture.records(), expected);
  EXPECT_TRUE(capture.contains(Level::Info, kTracking, "tracker started"));
  EXPECT_FALSE(capture.contains(Level::Warn, kTracking, "tracker started"));
  capture.clear();
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(LogTest, WritesLinesToTheFileInItsOwnDirectory) {
  const fs::path file = dir_ / "logs" / "nested" / "quv.log";
  ASSERT_TRUE(init(quiet(file)));
  info(kTracking, "tracker started");
  debug(kTracking, "not at info");
  const std::string text = read(file);
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\]\[quv_desktop_lib::tracking\]\[info\] tracker started\n)")))
      << text;
  EXPECT_EQ(fs::status(dir_ / "logs").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir_ / "logs" / "nested").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogTest, FileStaysWithinItsLimitAndKeepsOneOlderFile) {
  const fs::path file = dir_ / "quv.log";
  for (size_t limit : {size_t{1'000}, size_t{40'000}}) {
    ASSERT_TRUE(init(quiet(file, limit)));
    for (int i = 0; i < 2'000; ++i) info(kTracking, "line number {}", i);
    EXPECT_LE(fs::file_size(file), limit);
    EXPECT_LE(fs::file_size(dir_ / "quv.1.log"), limit);
    EXPECT_GT(fs::file_size(dir_ / "quv.1.log"), limit / 2);
    EXPECT_FALSE(fs::exists(dir_ / "quv.2.log"));
    EXPECT_NE(read(file).find("line number 1999\n"), std::string::npos);
    for (const char* name : {"quv.log", "quv.1.log"}) {
      EXPECT_EQ(fs::status(dir_ / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
    }
  }
}

TEST_F(LogTest, LongMessagesAreClippedAtACharacterBoundary) {
  const fs::path file = dir_ / "quv.log";
  ASSERT_TRUE(init(quiet(file)));
  Capture capture;
  std::string long_text;
  for (int i = 0; i < 30'000; ++i) long_text += "\xc3\xa9";  // 60,000 bytes of "é"
  for (int round = 0; round < 3; ++round) write(Level::Info, kTracking, long_text);
  const std::string kept = capture.records().at(0).message;
  EXPECT_LE(kept.size(), 16'000u);
  EXPECT_GT(kept.size(), 15'000u);
  EXPECT_EQ(kept.size() % 2, 0u);  // no half character
  EXPECT_LE(fs::file_size(file), 40'000u);
}

TEST_F(LogTest, UnusableFileIsReportedAndLoggingGoesOn) {
  const fs::path blocker = dir_ / "not-a-directory";
  std::ofstream(blocker) << "x";
  auto result = init(quiet(blocker / "quv.log"));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("log file unavailable"), std::string::npos);
  Capture capture;
  info(kTracking, "still logging");
  EXPECT_TRUE(capture.contains(Level::Info, kTracking, "still logging"));
}

}  // namespace
}  // namespace quv::log
