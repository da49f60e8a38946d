#include "app/platform/linux/proc_process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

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

}  // namespace
}  // namespace quv::app::linux_platform
