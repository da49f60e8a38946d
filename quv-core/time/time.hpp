// Instants are signed milliseconds since the Unix epoch; on the wire they are RFC 3339 texts in UTC with exactly
// three fraction digits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quv {

inline constexpr int64_t kMinTextInstantMs = -62'167'219'200'000;  // 0000-01-01T00:00:00.000Z
inline constexpr int64_t kMaxTextInstantMs = 253'402'300'799'999;  // 9999-12-31T23:59:59.999Z

// The system's wall clock in whole milliseconds, rounded down; 0 for a clock set before 1970.
int64_t now_ms();

// Local time minus UTC at `at_ms` in the zone the process runs in, in milliseconds (the offset in force at that
// moment, summer time included); nothing when the system cannot convert the instant.
std::optional<int64_t> local_utc_offset_ms(int64_t at_ms);

// Always 24 characters; instants outside years 0000..9999 are clamped into that range.
std::string format_rfc3339_ms(int64_t instant_ms);

// Nothing when the text is refused. Numeric offsets take exactly two digits for hour and minute.
std::optional<int64_t> parse_rfc3339_ms(std::string_view text);

// Position of the first entry equal to `name` byte for byte.
std::optional<size_t> month_index(std::span<const std::string_view> names, std::string_view name);

// Decimal text for values below 10^15, nothing from there up.
std::optional<std::string> u64_decimal_text(uint64_t value);

}  // namespace quv
