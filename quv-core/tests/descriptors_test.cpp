#include "quv-core/files/descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace quv::files {
namespace {

TEST(Descriptors, APipeOpenedWithoutTheFlagIsListedAndThenKeptFromChildren) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  const std::vector<int> open = open_descriptors();
  EXPECT_TRUE(std::is_sorted(open.begin(), open.end()));
  for (const int end : ends) {
    EXPECT_NE(std::find(open.begin(), open.end(), end), open.end());
    ASSERT_EQ(::fcntl(end, F_GETFD) & FD_CLOEXEC, 0);
    keep_from_children(end);
    EXPECT_NE(::fcntl(end, F_GETFD) & FD_CLOEXEC, 0);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  // A descriptor no longer open is left alone, without a failure.
  keep_from_children(ends[0]);
  EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);
}

}  // namespace
}  // namespace quv::files
