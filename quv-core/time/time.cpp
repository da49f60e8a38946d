#include "quv-core/time/time.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace quv {
namespace {

constexpr int64_t kDayMs = 86'400'000;

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

// Howard Hinnant's days-to-civil algorithm: exact for the whole proleptic Gregorian calendar.
CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned month_index = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
  const int64_t year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(int64_t year, unsigned month) {
  static constexpr unsigned kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kLengths[month - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a fixed-width run of ASCII digits.
std::optional<int64_t> read_digits(std::string_view text, size_t position, size_t width) {
  int64_t value = 0;
  for (size_t i = position; i < position + width; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

}  // namespace


int64_t now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::floor<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : ms;
}

std::optional<int64_t> local_utc_offset_ms(int64_t at_ms) {
  // Whole seconds, rounded down, name the instant for the zone rules; offsets are whole seconds.
  int64_t seconds = at_ms / 1000;
  if (at_ms % 1000 < 0) --seconds;
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  tzset();  // the user may have changed the zone since the last call
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

std::string format_rfc3339_ms(int64_t instant_ms) {
  const int64_t clamped = std::clamp(instant_ms, kMinTextInstantMs, kMaxTextInstantMs);
  int64_t days = clamped / kDayMs;
  int64_t ms_of_day = clamped % kDayMs;
  if (ms_of_day < 0) {
    ms_of_day += kDayMs;
    days -= 1;
  }
  const CivilDate date = civil_from_days(days);
  // The clamp keeps every field within its width, so fixed-width digits are always exact.
  std::string text = "0000-00-00T00:00:00.000Z";
  const auto put = [&text](size_t position, size_t width, int64_t value) {
    for (size_t i = position + width; i > position; --i) {
      text[i - 1] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(0, 4, date.year);
  put(5, 2, date.month);
  put(8, 2, date.day);
  put(11, 2, ms_of_day / 3'600'000);
  put(14, 2, ms_of_day / 60'000 % 60);
  put(17, 2, ms_of_day / 1000 % 60);
  put(20, 3, ms_of_day % 1000);
  return text;
}

std::optional<int64_t> parse_rfc3339_ms(std::string_view text) {
  if (text.size() < 20) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const auto year = read_digits(text, 0, 4);
  const auto month = read_digits(text, 5, 2);
  const auto day = read_digits(text, 8, 2);
  const auto hour = read_digits(text, 11, 2);
  const auto minute = read_digits(text, 14, 2);
  const auto second = read_digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > days_in_month(*year, static_cast<unsigned>(*month))) return std::nullopt;
  if (*hour >= 24 || *minute >= 60 || *second >= 60) return std::nullopt;

  int64_t millis = 0;
  size_t zone_start = 19;
  if (text[19] == '.') {
    size_t end = 20;
    while (end < text.size() && is_digit(text[end])) ++end;
    const size_t digits = end - 20;
    if (digits < 1 || digits > 9) return std::nullopt;
    for (size_t i = 0; i < 3; ++i) millis = millis * 10 + (i < digits ? text[20 + i] - '0' : 0);
    zone_start = end;
  }

  const std::string_view zone = text.substr(zone_start);
  int64_t offset_ms = 0;
  if (zone == "Z" || zone == "z") {
    offset_ms = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto offset_hour = read_digits(zone, 1, 2);
    const auto offset_minute = read_digits(zone, 4, 2);
    if (!offset_hour || !offset_minute || *offset_hour > 23 || *offset_minute > 59) return std::nullopt;
    offset_ms = *offset_hour * 3'600'000 + *offset_minute * 60'000;
    if (zone[0] == '+') offset_ms = -offset_ms;
  } else {
    return std::nullopt;
  }

  const int64_t days = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  return days * kDayMs + *hour * 3'600'000 + *minute * 60'000 + *second * 1000 + millis + offset_ms;
}

std::optional<size_t> month_index(std::span<const std::string_view> names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

std::optional<std::string> u64_decimal_text(uint64_t value) {
  if (value >= 1'000'000'000'000'000ULL) return std::nullopt;
  return std::to_string(value);
}

}  // namespace quv
