#include "quv-host/live/live_protocol.hpp"

#include <gtest/gtest.h>

namespace quv::host::live {
namespace {

TEST(LiveSocketUrl, PutsTheFeedAtTheHostsRootWithTheTokenFormEncoded) {
  const struct {
    const char* base;
    const char* token;
    const char* url;
  } cases[] = {
      {"https://api.quv.example/", "abc", "wss://api.quv.example/v1/live?token=abc"},
      {"https://api.quv.example/api/?x=1#top", "abc", "wss://api.quv.example/v1/live?token=abc"},
      {"https://api.quv.example:8443/", "abc", "wss://api.quv.example:8443/v1/live?token=abc"},
      {"http://127.0.0.1:5173/", "abc", "ws://127.0.0.1:5173/v1/live?token=abc"},
      {"http://localhost/", "abc", "ws://localhost/v1/live?token=abc"},
      {"https://api.quv.example/", "a+b/c=d e", "wss://api.quv.example/v1/live?token=a%2Bb%2Fc%3Dd+e"},
      {"https://api.quv.example/", "*-._~é&#", "wss://api.quv.example/v1/live?token=*-._%7E%C3%A9%26%23"},
  };
  for (const auto& c : cases) {
    const auto base = url::parse(c.base);
    ASSERT_TRUE(base.has_value()) << c.base;
    const url::Url live = live_socket_url(*base, c.token);
    EXPECT_EQ(live.href(), c.url) << c.base << " " << c.token;
  }
  // The connection's port comes from the scheme when the URL names none.
  EXPECT_EQ(live_socket_url(*url::parse("https://api.quv.example/"), "t").effective_port(), 443);
  EXPECT_EQ(live_socket_url(*url::parse("http://localhost/"), "t").effective_port(), 80);
}

TEST(AcceptLiveMessage, LetsThroughOnlyObjectsOfAnAcceptedType) {
  const struct {
    const char* text;
    std::optional<LiveMessageRefusal> refusal;
  } cases[] = {
      {R"({"type":"hello"})", std::nullopt},
      {" \t\r\n{\"type\":\"hello\"}\n ", std::nullopt},
      {R"({"type":"nudge","nudge":{"id":"n-1"}})", std::nullopt},
      {R"({"type":"voice_parsed"})", std::nullopt},
      {R"({"type":"nudge_cleared","nudge_id":"n-1"})", std::nullopt},
      {R"({"type":"account_changed","what":"settings"})", std::nullopt},
      {R"({"type":"timeline_changed"})", std::nullopt},
      {R"({"type":"Hello"})", LiveMessageRefusal::OtherType},
      {R"({"type":"hello "})", LiveMessageRefusal::OtherType},
      {R"({"type":"ping"})", LiveMessageRefusal::OtherType},
      {R"({"type":1})", LiveMessageRefusal::NoType},
      {R"({"kind":"hello"})", LiveMessageRefusal::NoType},
      {R"([{"type":"hello"}])", LiveMessageRefusal::NotAnObject},
      {R"("hello")", LiveMessageRefusal::NotAnObject},
      {R"({"type":"hello"}{"type":"hello"})", LiveMessageRefusal::NotJson},
      {R"({"type":"hello"} x)", LiveMessageRefusal::NotJson},
      {"\f{\"type\":\"hello\"}", LiveMessageRefusal::NotJson},
      {"", LiveMessageRefusal::NotJson},
      {"{\"type\":\"hello\",\"x\":\"\xff\"}", LiveMessageRefusal::NotJson},
  };
  for (const auto& c : cases) {
    const auto read = read_live_message(c.text);
    if (c.refusal) {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error(), *c.refusal) << c.text;
    } else {
      EXPECT_TRUE(read.has_value()) << c.text;
    }
    EXPECT_EQ(accept_live_message(c.text).has_value(), !c.refusal.has_value()) << c.text;
  }
}

TEST(AcceptLiveMessage, BoundsNestingAt128Levels) {
  const auto nested = [](size_t levels) {
    // The message object is the first level.
    return R"({"type":"nudge","nudge":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(accept_live_message(nested(128)).has_value());
  const auto too_deep = read_live_message(nested(129));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), LiveMessageRefusal::TooDeep);
}

TEST(AcceptLiveMessage, HoldsMembersInNameOrderWithTheLastOfARepeatedOne) {
  const auto message = accept_live_message(R"({"z":1,"type":"nudge","a":{"y":2,"b":3},"z":[true]})");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(json::to_text(*message), R"({"a":{"b":3,"y":2},"type":"nudge","z":[true]})");
  // A repeated "type" decides by its last value.
  EXPECT_FALSE(accept_live_message(R"({"type":"hello","type":"other"})").has_value());
  EXPECT_TRUE(accept_live_message(R"({"type":"other","type":"hello"})").has_value());
}

TEST(ReportedCloseCode, KeepsCodesThatMayBeOnTheWire) {
  const struct {
    std::optional<uint16_t> frame;
    uint16_t reported;
  } cases[] = {
      {std::nullopt, 1005}, {1000, 1000}, {1003, 1003}, {1004, 1002}, {1005, 1002}, {1006, 1002}, {1007, 1007},
      {1012, 1012},         {1013, 1013}, {1014, 1002}, {1015, 1002}, {1016, 1002}, {2999, 1002}, {3000, 3000},
      {4001, 4001},         {4999, 4999}, {5000, 1002}, {999, 1002},  {0, 1002},    {65535, 1002},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reported_close_code(c.frame), c.reported) << (c.frame ? *c.frame : -1);
  }
}

}  // namespace
}  // namespace quv::host::live
