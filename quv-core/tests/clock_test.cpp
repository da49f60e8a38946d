#include "quv-core/time/clock.hpp"

#include "quv-core/time/time.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace quv {
namespace {

TEST(SystemClock, ReadsTheWallClockAndASteadyOne) {
  const auto clock = system_clock();
  const int64_t before = quv::now_ms();
  const int64_t wall = clock->now_ms();
  EXPECT_GE(wall, before);
  EXPECT_LE(wall, quv::now_ms());
  const int64_t first = clock->monotonic_ms();
  EXPECT_GE(clock->monotonic_ms(), first);
  EXPECT_EQ(system_clock().get(), clock.get());
}

TEST(ManualClock, MovesOnlyWhenTold) {
  ManualClock clock(1'000, 50);
  EXPECT_EQ(clock.now_ms(), 1'000);
  EXPECT_EQ(clock.monotonic_ms(), 50);
  clock.advance_ms(250);
  EXPECT_EQ(clock.now_ms(), 1'250);
  EXPECT_EQ(clock.monotonic_ms(), 300);
  // A wall clock set back leaves the monotonic clock where it was; a negative advance moves nothing.
  clock.set_now_ms(10);
  clock.advance_ms(-100);
  EXPECT_EQ(clock.now_ms(), 10);
  EXPECT_EQ(clock.monotonic_ms(), 300);
}

TEST(ManualClock, AdvancesFromManyThreadsWithoutLosingSteps) {
  ManualClock clock;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1'000; ++i) {
        clock.advance_ms(1);
        (void)clock.now_ms();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(clock.now_ms(), 4'000);
  EXPECT_EQ(clock.monotonic_ms(), 4'000);
}

TEST(SystemRandom, FillsEveryByteAndDiffersBetweenCalls) {
  const auto source = system_random();
  // 64 bytes that come out all zero, or two equal 64-bit draws, would mean the buffer was not filled.
  const auto bytes = source->bytes(64);
  EXPECT_NE(bytes, std::vector<uint8_t>(64, 0));
  std::set<uint64_t> words;
  for (int i = 0; i < 16; ++i) words.insert(source->next_u64());
  EXPECT_EQ(words.size(), 16u);
  // A large request takes more than one system call on some kernels.
  const auto large = source->bytes(1 << 20);
  EXPECT_NE(std::vector<uint8_t>(large.end() - 64, large.end()), std::vector<uint8_t>(64, 0));
}

TEST(SystemRandom, AForkedChildNeverRepeatsTheBytesItsParentHandsOut) {
  const auto source = system_random();
  (void)source->next_u64();  // the parent now holds bytes read ahead
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint64_t word = source->next_u64();
    const bool written = ::write(pipe_ends[1], &word, sizeof word) == sizeof word;
    ::_exit(written ? 0 : 1);
  }
  const uint64_t parent_word = source->next_u64();
  uint64_t child_word = 0;
  ASSERT_EQ(::read(pipe_ends[0], &child_word, sizeof child_word), static_cast<ssize_t>(sizeof child_word));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_NE(parent_word, child_word);
  EXPECT_NE(child_word, 0u);  // nor bytes that were wiped rather than read again
}

TEST(SeededRandom, RepeatsForTheSameSeedOnly) {
  SeededRandom a(7);
  SeededRandom b(7);
  SeededRandom c(8);
  const auto first = a.bytes(37);
  EXPECT_EQ(first, b.bytes(37));
  EXPECT_NE(first, c.bytes(37));
  EXPECT_NE(a.next_u64(), a.next_u64());
}

TEST(ScriptedRandom, HandsOutTheScriptThenZeros) {
  auto source = std::make_shared<ScriptedRandom>();
  source->push_u64(0x0123'4567'89AB'CDEFULL);
  const uint8_t tail[] = {1, 2, 3};
  source->push_bytes(tail);
  const auto words = random_words(source);
  EXPECT_EQ(words(), 0x0123'4567'89AB'CDEFULL);
  EXPECT_EQ(source->remaining(), 3u);
  EXPECT_EQ(source->bytes(5), (std::vector<uint8_t>{1, 2, 3, 0, 0}));
  EXPECT_EQ(words(), 0u);
}

}  // namespace
}  // namespace quv
