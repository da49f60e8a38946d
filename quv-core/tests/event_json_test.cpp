#include "quv-core/events/event_json.hpp"

#include <gtest/gtest.h>

#include "quv-core/events/server_settings.hpp"

namespace quv {
namespace {

const std::string kId = "0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b1";

TEST(EventUploadForm, WritesKeysInFieldOrderWithNullsForAbsentValues) {
  const struct {
    EventData data;
    std::string expected_data;
  } cases[] = {
      {DesktopWindowData{"code", {"roadmap"}, std::nullopt, 1},
       R"({"app":"code","title_keywords":["roadmap"],"domain":null,"monitor":1})"},
      {DesktopWindowData{"firefox", {}, "example.com", 16},
       R"({"app":"firefox","title_keywords":[],"domain":"example.com","monitor":16})"},
      {DesktopAfkData{AfkStatus::Locked}, R"({"status":"locked"})"},
      {DesktopCallData{"zoom", true, false}, R"({"app":"zoom","mic":true,"camera":false})"},
      {PlaceEventData{std::nullopt, PlaceVia::Location}, R"({"place_id":null,"via":"location"})"},
      {PlaceEventData{kId, PlaceVia::Wifi}, R"({"place_id":")" + kId + R"(","via":"wifi"})"},
  };
  for (const auto& c : cases) {
    const EventItem event{kId, 1'714'550'400'000, -5, c.data};
    EXPECT_EQ(event_upload_json(event), R"({"id":")" + kId +
                                            R"(","started_at":"2024-05-01T08:00:00.000Z","duration_ms":-5,"source":")" +
                                            std::string(event_kind_name(c.data)) + R"(","data":)" +
                                            c.expected_data + "}");
  }
}

TEST(EventUploadForm, EscapesOnlyQuotesBackslashesAndControls) {
  std::string out = "[";
  write_event_json(out, kId, "T", 0, DesktopCallData{"a\"b\\c\td\x01/\xC3\xA9", false, true});
  EXPECT_EQ(out, "[" R"({"id":")" + kId + R"(","started_at":"T","duration_ms":0,"source":"desktop_call",)" +
                     R"("data":{"app":"a\"b\\c\td\u0001/)" "\xC3\xA9" R"(","mic":false,"camera":true}})");
}

TEST(EventStoredForm, WritesKeysInByteOrder) {
  const struct {
    EventData data;
    const char* source;
    const char* text;
  } cases[] = {
      {DesktopWindowData{"code", {}, std::nullopt, 2}, "desktop_window",
       R"({"app":"code","domain":null,"monitor":2,"title_keywords":[]})"},
      {DesktopAfkData{AfkStatus::Afk}, "desktop_afk", R"({"status":"afk"})"},
      {DesktopCallData{"zoom", true, false}, "desktop_call", R"({"app":"zoom","camera":false,"mic":true})"},
      {PlaceEventData{std::nullopt, PlaceVia::Wifi}, "place", R"({"place_id":null,"via":"wifi"})"},
  };
  for (const auto& c : cases) {
    const StoredEventData stored = write_event_data_text(c.data);
    EXPECT_EQ(stored.source, c.source);
    EXPECT_EQ(stored.data, c.text);
    // The stored text read back with its kind name gives the same data.
    auto value = json::parse(stored.data);
    ASSERT_TRUE(value);
    auto read = read_event_data(json::Value{{"source", stored.source}, {"data", *value}});
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, c.data);
  }
}

// What the outbox reads for a stored row: the strict reader's record or refusal.
json::Result<EventData> read_stored_strictly(std::string_view source, std::string_view data) {
  auto value = json::parse(data);
  if (!value) return unexpected(value.error());
  return read_event_record(source, *value);
}

TEST(EventStoredForm, WrittenTextIsReadWithoutTheStrictReaderAndAsItWould) {
  const struct {
    std::string source;
    std::string data;
    bool read_directly;  // the text is the writer's own, so the strict reader is not needed
  } cases[] = {
      {"desktop_window", R"({"app":"code","domain":null,"monitor":1,"title_keywords":["outbox","bench"]})", true},
      {"desktop_window", R"({"app":"Café ☕","domain":"exämple.com","monitor":255,"title_keywords":[]})", true},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":0,"title_keywords":["k","l","m"]})", true},
      {"desktop_window", R"({"app":"","domain":"","monitor":0,"title_keywords":[""]})", true},
      {"desktop_afk", R"({"status":"asleep"})", true},
      {"desktop_call", R"({"app":"zoom","camera":false,"mic":true})", true},
      {"place", R"({"place_id":null,"via":"location"})", true},
      {"place", R"({"place_id":"0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b1","via":"wifi"})", true},
      // Text of another shape goes to the strict reader, which reads or refuses it.
      {"desktop_afk", R"({ "status": "afk" })", false},
      {"desktop_afk", "\xEF\xBB\xBF" R"({"status":"afk"})", false},
      {"desktop_afk", R"({"status":"afk"} )", false},
      {"desktop_call", R"({"app":"zoom","mic":true,"camera":false})", false},
      {"desktop_window", R"({"app":"x","monitor":1,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a\"b","domain":null,"monitor":1,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"\u0041","domain":null,"monitor":1,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":01,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":-0,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":1.0,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":256,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":99999999999999999999,"title_keywords":[]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":1,"title_keywords":["x",]})", false},
      {"desktop_window", R"({"app":"a","domain":null,"monitor":1,"title_keywords":[1]})", false},
      {"desktop_window", "{\"app\":\"a\tb\",\"domain\":null,\"monitor\":1,\"title_keywords\":[]}", false},
      {"desktop_window", "{\"app\":\"a\xFF\",\"domain\":null,\"monitor\":1,\"title_keywords\":[]}", false},
      {"desktop_window", "{\"app\":\"\xED\xA0\x80\",\"domain\":null,\"monitor\":1,\"title_keywords\":[]}", false},
      {"desktop_afk", R"({"status":"away"})", false},
      {"desktop_afk", R"({"status":"afk","status":"afk"})", false},
      {"desktop_afk", R"({"status":"afk","note":1})", false},
      {"desktop_afk", R"({"status":"afk")", false},
      {"desktop_call", R"({"app":"zoom","camera":0,"mic":true})", false},
      {"place", R"({"place_id":null,"via":"gps"})", false},
      {"Desktop_AFK", R"({"status":"afk"})", false},
      {"desktop_afk", R"({"app":"zoom","camera":false,"mic":true})", false},
  };
  for (const auto& c : cases) {
    const std::optional<EventData> direct = read_written_event_data(c.source, c.data);
    const json::Result<EventData> strict = read_stored_strictly(c.source, c.data);
    EXPECT_EQ(direct.has_value(), c.read_directly) << c.source << " " << c.data;
    if (!direct) continue;
    ASSERT_TRUE(strict) << c.data << ": " << strict.error().message;
    EXPECT_EQ(*direct, *strict) << c.data;
    EXPECT_EQ(write_event_data_text(*direct).data, c.data);
  }
}

json::Result<EventData> read_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return unexpected(value.error());
  return read_event_data(*value);
}

TEST(EventReadForm, AcceptsWhatTheRulesAllow) {
  const struct {
    const char* text;
    EventData expected;
  } cases[] = {
      {R"({"source":"place","data":{"via":"wifi"}})", PlaceEventData{std::nullopt, PlaceVia::Wifi}},
      {R"({"source":"place","data":{"place_id":null,"via":"wifi"}})", PlaceEventData{std::nullopt, PlaceVia::Wifi}},
      {R"({"data":{"status":"afk"},"source":"desktop_afk","extra":1})", DesktopAfkData{AfkStatus::Afk}},
      {R"({"source":"desktop_window","data":{"monitor":0,"app":"x","title_keywords":["a"]}})",
       DesktopWindowData{"x", {"a"}, std::nullopt, 0}},
      {R"({"source":"desktop_window","data":{"app":"x","title_keywords":[],"domain":"","monitor":255}})",
       DesktopWindowData{"x", {}, "", 255}},
      {R"({"source":"desktop_call","data":{"camera":true,"mic":false,"app":"teams"}})",
       DesktopCallData{"teams", false, true}},
  };
  for (const auto& c : cases) {
    auto read = read_text(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(EventReadForm, RefusesWithTheKindOfError) {
  const struct {
    const char* text;
    json::ErrorKind kind;
    const char* mentions;
  } cases[] = {
      {R"({"source":"desktop_afk","data":{"status":"afk","note":"x"}})", json::ErrorKind::UnknownKey, "status"},
      {R"({"source":"Desktop_AFK","data":{"status":"afk"}})", json::ErrorKind::UnknownName, "desktop_afk"},
      {R"({"source":"unknown","data":{}})", json::ErrorKind::UnknownName, "place"},
      {R"({"source":"desktop_afk","data":{"status":"away"}})", json::ErrorKind::UnknownName, "asleep"},
      {R"({"source":"place","data":{"via":"gps"}})", json::ErrorKind::UnknownName, "location"},
      {R"({"source":"desktop_window","data":{"app":"x","title_keywords":[],"monitor":1.0}})",
       json::ErrorKind::WrongType, "monitor"},
      {R"({"source":"desktop_window","data":{"app":"x","title_keywords":[],"monitor":-1}})",
       json::ErrorKind::OutOfRange, "monitor"},
      {R"({"source":"desktop_window","data":{"app":"x","title_keywords":[],"monitor":300}})",
       json::ErrorKind::OutOfRange, "monitor"},
      {R"({"source":"desktop_window","data":{"app":"x","monitor":1}})", json::ErrorKind::MissingKey,
       "title_keywords"},
      {R"({"source":"desktop_window","data":{"app":"x","title_keywords":[1],"monitor":1}})",
       json::ErrorKind::WrongType, "title_keywords"},
      {R"({"source":"desktop_call","data":{"app":"x","mic":1,"camera":false}})", json::ErrorKind::WrongType, "mic"},
      {R"({"source":"desktop_afk","data":{"status":"afk","status":"locked"}})", json::ErrorKind::RepeatedKey,
       "status"},
      {R"({"source":"desktop_afk"})", json::ErrorKind::MissingKey, "data"},
      {R"({"data":{"status":"afk"}})", json::ErrorKind::MissingKey, "source"},
      {R"({"source":"desktop_afk","data":[]})", json::ErrorKind::WrongType, "data"},
      {R"(["desktop_afk"])", json::ErrorKind::WrongType, ""},
  };
  for (const auto& c : cases) {
    auto read = read_text(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().kind, c.kind) << c.text << ": " << read.error().message;
    EXPECT_NE(read.error().message.find(c.mentions), std::string::npos) << c.text << ": " << read.error().message;
  }
}

TEST(ServerSettings, ReadsTheTrackingState) {
  using server_settings::Response;
  using server_settings::Tracking;
  const struct {
    const char* body;
    std::optional<Tracking> tracking;
  } cases[] = {
      {R"({"settings":{"tracking":{"paused":true,"changed_at":"2024-05-01T08:00:00.000Z"}}})",
       Tracking{true, "2024-05-01T08:00:00.000Z"}},
      {R"({"settings":{"tracking":{"paused":true,"changed_at":null}}})", Tracking{true, std::nullopt}},
      {R"({"settings":{"tracking":{"paused":false}}})", Tracking{false, std::nullopt}},
      {R"({"settings":{}})", std::nullopt},
      {R"({"settings":{"tracking":null}})", std::nullopt},
      {R"( {"other":[1,{"x":2}],"settings":{"theme":"dark","tracking":{"extra":{},"paused":true}}} )",
       Tracking{true, std::nullopt}},
      {R"({"settings":{"tracking":{"paused":false,"changed_at":"yesterday"}}})", Tracking{false, "yesterday"}},
  };
  for (const auto& c : cases) {
    auto read = server_settings::read_response(c.body);
    ASSERT_TRUE(read) << c.body << ": " << read.error().message;
    EXPECT_EQ(read->settings.tracking, c.tracking) << c.body;
  }
}

TEST(ServerSettings, ChangeTimeIsMovedOntoTheLocalClockOrLeftOut) {
  using server_settings::Tracking;
  const struct {
    std::optional<std::string> changed_at;
    std::optional<int64_t> offset_ms;
    std::optional<int64_t> expected;
  } cases[] = {
      {"2024-05-01T08:00:00.000Z", std::nullopt, 1'714'550'400'000},
      {"2024-05-01T08:00:00.000Z", -2'500, 1'714'550'397'500},  // the service's clock runs 2.5 s ahead
      {"2024-05-01T10:00:00+02:00", 1'000, 1'714'550'401'000},
      {std::nullopt, 1'000, std::nullopt},
      {"yesterday", 1'000, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_settings::local_change_time_ms(Tracking{true, c.changed_at}, c.offset_ms), c.expected)
        << c.changed_at.value_or("(absent)");
  }
}

TEST(ServerSettings, RefusesMalformedAnswers) {
  const struct {
    const char* body;
    json::ErrorKind kind;
  } cases[] = {
      {R"({"settings":{"tracking":{"changed_at":null}}})", json::ErrorKind::MissingKey},
      {R"({})", json::ErrorKind::MissingKey},
      {R"({"settings":{"tracking":{"paused":"true"}}})", json::ErrorKind::WrongType},
      {R"({"settings":{"tracking":{"paused":true,"changed_at":5}}})", json::ErrorKind::WrongType},
      {R"({"settings":{"tracking":[]}})", json::ErrorKind::WrongType},
      {R"({"settings":null})", json::ErrorKind::WrongType},
      {R"({"settings":{"tracking":{"paused":true,"paused":false}}})", json::ErrorKind::RepeatedKey},
      {R"({"settings":{}} x)", json::ErrorKind::Syntax},
      {R"([])", json::ErrorKind::WrongType},
  };
  for (const auto& c : cases) {
    auto read = server_settings::read_response(c.body);
    ASSERT_FALSE(read) << c.body;
    EXPECT_EQ(read.error().kind, c.kind) << c.body << ": " << read.error().message;
  }
  EXPECT_EQ(server_settings::tracking_patch_body(true), R"({"tracking":{"paused":true}})");
  EXPECT_EQ(server_settings::tracking_patch_body(false), R"({"tracking":{"paused":false}})");
}

}  // namespace
}  // namespace quv
