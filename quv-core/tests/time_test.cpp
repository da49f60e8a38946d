#include "quv-core/time/time.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace quv {
namespace {

TEST(FormatRfc3339, WritesKnownInstants) {
  const struct {
    int64_t instant;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},
      {std::numeric_limits<int64_t>::min(), "0000-01-01T00:00:00.000Z"},
      {std::numeric_limits<int64_t>::max(), "9999-12-31T23:59:59.999Z"},
      {kMinTextInstantMs, "0000-01-01T00:00:00.000Z"},
      {kMaxTextInstantMs, "9999-12-31T23:59:59.999Z"},
      {1'700'000'000'123, "2023-11-14T22:13:20.123Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339_ms(c.instant), c.text) << c.instant;
}

TEST(ParseRfc3339, AcceptsValidTexts) {
  const int64_t noon = *parse_rfc3339_ms("2024-02-29T12:00:00Z");
  EXPECT_EQ(noon, 1'709'208'000'000);
  EXPECT_EQ(parse_rfc3339_ms("2024-02-29T12:00:00.5Z"), noon + 500);
  EXPECT_EQ(parse_rfc3339_ms("2024-02-29T12:00:00.123456789z"), noon + 123);
  EXPECT_EQ(parse_rfc3339_ms("2024-02-29T12:00:00+01:30"), noon - 90 * 60'000);
  EXPECT_EQ(parse_rfc3339_ms("2024-02-29T12:00:00-00:15"), noon + 15 * 60'000);
  EXPECT_EQ(parse_rfc3339_ms("2000-02-29T00:00:00Z"), 951'782'400'000);
  EXPECT_EQ(parse_rfc3339_ms("0000-02-29T00:00:00Z"), kMinTextInstantMs + 59LL * 86'400'000);
  EXPECT_EQ(parse_rfc3339_ms("1969-12-31T23:59:59.999Z"), -1);
}

TEST(ParseRfc3339, RefusesMalformedTexts) {
  const char* refused[] = {
      "2023-02-29T12:00:00Z",           "1900-02-29T00:00:00Z",        "2024-01-01t00:00:00Z",
      "2024-01-01 00:00:00Z",           "2024-01-01T00:00:60Z",        "2024-01-01T24:00:00Z",
      "2024-01-01T00:00:00",            "2024-01-01T00:00:00.Z",       "2024-01-01T00:00:00.1234567890Z",
      "2024-01-01T00:00:00+0100",       "2024-01-01T00:00:00+24:00",   "2024-01-01T00:00:00Z ",
      "2024-01-01T00:00:00.",           "2024-13-01T00:00:00Z",        "2024-00-01T00:00:00Z",
      "2024-04-31T00:00:00Z",           "2024-01-00T00:00:00Z",        "+024-01-01T00:00:00Z",
      "2024-01-01T00:00:00+01:60",      "2024-01-01T00:00:00++1:00",   "2024-01-01T00:00:00+-1:00",
      "2024-01-01T00:00:00+1:00",       "2024-01-01T00:00:00ZZ",       "",
      "2024-01-01T00:0a:00Z",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_rfc3339_ms(text).has_value()) << text;
}

TEST(ParseRfc3339, RoundTripsWhatFormatWrites) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> instants(kMinTextInstantMs, kMaxTextInstantMs);
  for (int i = 0; i < 20000; ++i) {
    const int64_t t = instants(random);
    ASSERT_EQ(parse_rfc3339_ms(format_rfc3339_ms(t)), t) << t;
  }
  for (int64_t t : {kMinTextInstantMs, kMaxTextInstantMs, int64_t{0}, int64_t{-1}}) {
    EXPECT_EQ(parse_rfc3339_ms(format_rfc3339_ms(t)), t);
  }
}

TEST(TimeHelpers, MonthIndexAndDecimalText) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  EXPECT_EQ(month_index(kMonths, "May"), 4u);
  EXPECT_EQ(month_index(kMonths, "may"), std::nullopt);
  EXPECT_EQ(month_index(kMonths, ""), std::nullopt);
  EXPECT_EQ(u64_decimal_text(0), "0");
  EXPECT_EQ(u64_decimal_text(999'999'999'999'999ULL), "999999999999999");
  EXPECT_EQ(u64_decimal_text(1'000'000'000'000'000ULL), std::nullopt);
  EXPECT_EQ(u64_decimal_text(std::numeric_limits<uint64_t>::max()), std::nullopt);
}

// Runs the process in another time zone (POSIX rule texts need no zone database) until it goes out of scope.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(LocalUtcOffset, IsTheOffsetInForceAtThatInstant) {
  const int64_t winter = *parse_rfc3339_ms("2024-01-15T12:00:00Z");
  const int64_t summer = *parse_rfc3339_ms("2024-07-15T12:00:00Z");
  // Central Europe changes at 01:00 UTC on the last Sunday of March (2024-03-31).
  const int64_t before_change = *parse_rfc3339_ms("2024-03-31T00:59:59.999Z");
  const int64_t at_change = *parse_rfc3339_ms("2024-03-31T01:00:00Z");
  const struct {
    const char* zone;
    int64_t at;
    int64_t offset;
  } cases[] = {
      {"UTC0", winter, 0},
      {"IST-5:30", winter, 19'800'000},
      {"NST3:30", winter, -12'600'000},
      {"CET-1CEST,M3.5.0,M10.5.0/3", winter, 3'600'000},
      {"CET-1CEST,M3.5.0,M10.5.0/3", summer, 7'200'000},
      {"CET-1CEST,M3.5.0,M10.5.0/3", before_change, 3'600'000},
      {"CET-1CEST,M3.5.0,M10.5.0/3", at_change, 7'200'000},
      {"IST-5:30", -1, 19'800'000},  // a millisecond before 1970 belongs to the second before it
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(local_utc_offset_ms(c.at), c.offset) << c.zone << " at " << c.at;
  }
}

TEST(NowMs, IsAfterTheTimeThisWasWritten) { EXPECT_GT(now_ms(), 1'700'000'000'000); }

}  // namespace
}  // namespace quv
