#include "quv-core/events/event_id.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "quv-core/events/event.hpp"

namespace quv {
namespace {

// Hands out scripted words in order, then zeros.
struct ScriptedRandom {
  std::deque<uint64_t> words;
  RandomWords source() {
    return [this] {
      if (words.empty()) return uint64_t{0};
      const uint64_t word = words.front();
      words.pop_front();
      return word;
    };
  }
};

TEST(NewEventId, LaysOutTimeVersionCounterVariantAndRandomBits) {
  ScriptedRandom random{{0x1'2345'6789'ABCDull /* counter, cut to 41 bits */, 0xFFFF'FFFF'DEAD'BEEFull}};
  IdClock clock;
  const std::string id = new_event_id(clock, 0x0123'4567'89AB, random.source());
  // Counter 0x1456789ABCD: its high 12 bits 0x515 follow the version, its low 30 bits 0x2789ABCD the variant 10.
  EXPECT_EQ(id, "01234567-89ab-7515-a789-abcddeadbeef");
  EXPECT_TRUE(is_uuid_text(id));
  EXPECT_EQ(clock.counter, 0x145'6789'ABCDull);
}

TEST(NewEventId, IncreasesStrictlyWithinOneMillisecond) {
  ScriptedRandom random{{0x0FFF'FFFF'FFFFull, 0, 0, 0, 0, 0}};
  IdClock clock;
  const std::string first = new_event_id(clock, 1'700'000'000'000, random.source());
  const std::string second = new_event_id(clock, 1'700'000'000'000, random.source());
  const std::string third = new_event_id(clock, 1'700'000'000'000, random.source());
  EXPECT_EQ(first.substr(0, 13), second.substr(0, 13));  // 12 hex digits of time and the hyphen
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST(NewEventId, CounterOverflowMovesTheTimestampOn) {
  // A restart value is cut to 41 bits; counting up to the 42-bit limit takes 2^41 steps, so start near the top by
  // setting the state directly.
  ScriptedRandom random{{5, 0, 7, 0}};
  IdClock clock;
  clock.last_ms = 1000;
  clock.counter = kIdCounterLimit - 1;
  const std::string before = "00000000-03e8-7fff-bfff-ffff00000000";
  const std::string after = new_event_id(clock, 1000, random.source());
  EXPECT_EQ(clock.last_ms, 1001);
  EXPECT_EQ(clock.counter, 5u);
  EXPECT_EQ(after.substr(0, 13), "00000000-03e9");
  EXPECT_LT(before, after);
  // A clock still at 1000 goes on counting within 1001.
  EXPECT_EQ(new_event_id(clock, 1000, random.source()).substr(0, 13), "00000000-03e9");
  EXPECT_EQ(clock.counter, 6u);
}

TEST(NewEventId, StaysOrderedWhenTheClockGoesBack) {
  IdClock clock;
  ScriptedRandom random{{1u << 20, 0, 0, 0, 0, 0, 0, 0}};
  const int64_t times[] = {5'000, 4'000, 4'999, 5'000, 5'001};
  std::string previous;
  for (int64_t t : times) {
    const std::string id = new_event_id(clock, t, random.source());
    EXPECT_LT(previous, id) << t;
    previous = id;
  }
  EXPECT_EQ(clock.last_ms, 5'001);
}

TEST(NewEventId, ManyIdsOverSeveralMillisecondsAreOrderedAndValid) {
  IdClock clock;
  uint64_t state = 0x9E37'79B9'7F4A'7C15ull;
  const RandomWords random = [&state] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
  std::string previous;
  for (int i = 0; i < 10'000; ++i) {
    const std::string id = new_event_id(clock, 1'700'000'000'000 + i / 1000, random);
    ASSERT_LT(previous, id);
    ASSERT_TRUE(is_uuid_text(id));
    previous = id;
  }
}

}  // namespace
}  // namespace quv
