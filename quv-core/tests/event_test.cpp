#include "quv-core/events/event.hpp"

#include <gtest/gtest.h>

namespace quv::event_test {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
const std::string kValidUuid = "0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b1";

NewEvent window_event(DesktopWindowData data, int64_t duration_ms = 60'000) {
  return NewEvent{1'700'000'000'000, duration_ms, std::move(data)};
}

DesktopWindowData window(std::string app) { return DesktopWindowData{std::move(app), {}, std::nullopt, 1}; }

TEST(ValidateEvent, FollowsTheRulesInOrder) {
  const auto with_keywords = [](std::vector<std::string> keywords) {
    auto data = window("code");
    data.title_keywords = std::move(keywords);
    return data;
  };
  const auto with_domain = [](std::optional<std::string> domain) {
    auto data = window("firefox");
    data.domain = std::move(domain);
    return data;
  };
  const auto with_monitor = [](int monitor) {
    auto data = window("code");
    data.monitor = static_cast<uint8_t>(monitor);
    return data;
  };
  std::vector<std::string> fifty(50, "k");
  std::vector<std::string> fifty_one_with_empty(51, "k");
  fifty_one_with_empty[3] = "";

  const struct {
    const char* name;
    NewEvent event;
    std::optional<InvalidEvent> expected;
  } cases[] = {
      {"app of 200 units", window_event(window(repeat("a", 200))), std::nullopt},
      {"app of 201 units", window_event(window(repeat("a", 201))), InvalidEvent::AppTooLong},
      {"app of 100 supplementary characters", window_event(window(repeat(kEmoji, 100))), std::nullopt},
      {"app of 101 supplementary characters", window_event(window(repeat(kEmoji, 101))), InvalidEvent::AppTooLong},
      {"app of 200 two-byte characters", window_event(window(repeat("\xC3\xA9", 200))), std::nullopt},
      {"empty app", window_event(window("")), InvalidEvent::AppEmpty},
      {"empty app before bad monitor", window_event(DesktopWindowData{"", {}, std::nullopt, 0}),
       InvalidEvent::AppEmpty},
      {"50 keywords", window_event(with_keywords(fifty)), std::nullopt},
      {"51 keywords, one empty", window_event(with_keywords(fifty_one_with_empty)), InvalidEvent::TooManyKeywords},
      {"first failing keyword decides", window_event(with_keywords({"ok", "", repeat("x", 101)})),
       InvalidEvent::KeywordEmpty},
      {"keyword of 100 units", window_event(with_keywords({repeat("x", 100)})), std::nullopt},
      {"keyword of 101 units", window_event(with_keywords({repeat("x", 101)})), InvalidEvent::KeywordTooLong},
      {"domain of 253 units", window_event(with_domain(repeat("d", 253))), std::nullopt},
      {"domain of 254 units", window_event(with_domain(repeat("d", 254))), InvalidEvent::DomainTooLong},
      {"absent domain", window_event(with_domain(std::nullopt)), std::nullopt},
      {"empty domain", window_event(with_domain("")), std::nullopt},
      {"monitor 1", window_event(with_monitor(1)), std::nullopt},
      {"monitor 16", window_event(with_monitor(16)), std::nullopt},
      {"monitor 0", window_event(with_monitor(0)), InvalidEvent::MonitorOutOfRange},
      {"monitor 17", window_event(with_monitor(17)), InvalidEvent::MonitorOutOfRange},
      {"monitor 255", window_event(with_monitor(255)), InvalidEvent::MonitorOutOfRange},
      {"bad monitor before bad duration", window_event(with_monitor(0), -1), InvalidEvent::MonitorOutOfRange},
      {"duration 0", window_event(window("code"), 0), std::nullopt},
      {"duration of a day", window_event(window("code"), 86'400'000), std::nullopt},
      {"duration above a day", window_event(window("code"), 86'400'001), InvalidEvent::DurationOutOfRange},
      {"negative duration", window_event(window("code"), -1), InvalidEvent::DurationOutOfRange},
      {"afk with negative duration", NewEvent{0, -1, DesktopAfkData{AfkStatus::Afk}},
       InvalidEvent::DurationOutOfRange},
      {"afk of a day", NewEvent{0, 86'400'000, DesktopAfkData{AfkStatus::Asleep}}, std::nullopt},
      {"call with empty app", NewEvent{0, 5, DesktopCallData{"", true, false}}, InvalidEvent::AppEmpty},
      {"call with long app", NewEvent{0, 5, DesktopCallData{repeat("z", 201), true, true}},
       InvalidEvent::AppTooLong},
      {"call with bad duration", NewEvent{0, -5, DesktopCallData{"zoom", false, false}},
       InvalidEvent::DurationOutOfRange},
      {"place without id", NewEvent{0, 5, PlaceEventData{std::nullopt, PlaceVia::Wifi}}, std::nullopt},
      {"place with uuid", NewEvent{0, 5, PlaceEventData{kValidUuid, PlaceVia::Location}}, std::nullopt},
      {"place with bad id", NewEvent{0, 5, PlaceEventData{"home", PlaceVia::Wifi}}, InvalidEvent::PlaceIdInvalid},
      {"place with bad id and bad duration", NewEvent{0, -1, PlaceEventData{"", PlaceVia::Wifi}},
       InvalidEvent::PlaceIdInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_event(c.event), c.expected) << c.name;
}

TEST(ValidateEvent, ReasonsHaveTheirTextsAndNames) {
  EXPECT_EQ(invalid_event_text(InvalidEvent::AppEmpty), "app is empty");
  EXPECT_EQ(invalid_event_text(InvalidEvent::AppTooLong), "app is longer than 200 characters");
  EXPECT_EQ(invalid_event_text(InvalidEvent::TooManyKeywords), "more than 50 keywords");
  EXPECT_EQ(invalid_event_text(InvalidEvent::KeywordEmpty), "a keyword is empty");
  EXPECT_EQ(invalid_event_text(InvalidEvent::KeywordTooLong), "a keyword is longer than 100 characters");
  EXPECT_EQ(invalid_event_text(InvalidEvent::DomainTooLong), "domain is longer than 253 characters");
  EXPECT_EQ(invalid_event_text(InvalidEvent::MonitorOutOfRange), "monitor is outside 1-16");
  EXPECT_EQ(invalid_event_text(InvalidEvent::DurationOutOfRange), "duration is outside 0-24 h");
  EXPECT_EQ(invalid_event_text(InvalidEvent::PlaceIdInvalid), "place id is not a UUID");
  EXPECT_EQ(invalid_event_name(InvalidEvent::MonitorOutOfRange), "MonitorOutOfRange");
}

TEST(IsUuidText, AcceptsOnlyHyphenatedUuidsOfKnownVersionAndVariant) {
  const struct {
    std::string text;
    bool expected;
  } cases[] = {
      {"00000000-0000-0000-0000-000000000000", true},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", false},
      {kValidUuid, true},
      {"0190A4B2-7C3D-7E4F-A A5B-6C7D8E9FA0B1", false},
      {"0190A4B2-7C3D-7E4F-AA5B-6C7D8E9FA0B1", true},
      {"0190a4b2-7C3d-1e4f-Bb5b-6c7d8e9fa0b1", true},
      {"0190a4b2-7c3d-8e4f-9a5b-6c7d8e9fa0b1", true},
      {"0190a4b2-7c3d-0e4f-8a5b-6c7d8e9fa0b1", false},
      {"0190a4b2-7c3d-9e4f-8a5b-6c7d8e9fa0b1", false},
      {"0190a4b2-7c3d-7e4f-ca5b-6c7d8e9fa0b1", false},
      {"0190a4b2-7c3d-7e4f-7a5b-6c7d8e9fa0b1", false},
      {"0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b", false},
      {"0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b1a", false},
      {"0190a4b27c3d-7e4f-8a5b-6c7d8e9fa0b1a", false},
      {"0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0g1", false},
      {"{190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b}", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_uuid_text(c.text), c.expected) << c.text;
}

TEST(ClipUtf16To200, NormalisesFirstThenKeepsWholeCharacters) {
  const struct {
    const char* name;
    std::string raw;
    std::string expected;
  } cases[] = {
      {"199 characters and a straddling emoji", repeat("a", 199) + kEmoji, repeat("a", 199)},
      {"300 characters", repeat("b", 300), repeat("b", 200)},
      {"203 characters ending in .exe", repeat("C", 199) + ".EXE", repeat("c", 199)},
      {"short name", "  Code.exe ", "code"},
      {"100 emoji", repeat(kEmoji, 101), repeat(kEmoji, 100)},
      {"leading www.", "www.Example", "example"},
  };
  for (const auto& c : cases) {
    const std::string clipped = clip_utf16_200(c.raw);
    EXPECT_EQ(clipped, c.expected) << c.name;
    EXPECT_NE(validate_event(window_event(window(clipped))), InvalidEvent::AppTooLong) << c.name;
  }
}

TEST(EventKindNames, FollowTheKindOrder) {
  EXPECT_EQ(event_kind_name(DesktopWindowData{}), "desktop_window");
  EXPECT_EQ(event_kind_name(DesktopAfkData{}), "desktop_afk");
  EXPECT_EQ(event_kind_name(DesktopCallData{}), "desktop_call");
  EXPECT_EQ(event_kind_name(PlaceEventData{}), "place");
  EXPECT_EQ(afk_status_name(AfkStatus::Asleep), "asleep");
  EXPECT_EQ(place_via_name(PlaceVia::Location), "location");
}

}  // namespace
}  // namespace quv::event_test
