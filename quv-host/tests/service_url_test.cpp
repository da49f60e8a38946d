// The service's base URL and the joining of request paths to it: no path, however written, may carry a request
// (and the bearer token in it) to another host.
#include "quv-host/net/service_url.hpp"

#include "quv-core/version.hpp"
#include "quv-host/net/service_client.hpp"

#include <gtest/gtest.h>

namespace quv::host {
namespace {

TEST(ParseBaseUrl, AcceptsOnlyAnOriginWithTheRootPath) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"https://api.quv.example", true},         {"https://api.quv.example/", true},
      {"https://api.quv.example:8443/", true},   {"http://localhost:8080", true},
      {"http://127.0.0.1:1234/", true},          {"http://[::1]:8080/", true},
      {"http://LOCALHOST/", true},               {"http://api.quv.example/", false},
      {"http://10.0.0.1/", false},               {"http://127.0.0.2/", false},
      {"http://localhost.evil.example/", false}, {"http://[::2]/", false},
      {"https://api.quv.example/v1/", false},
      {"https://user@api.quv.example/", false},  {"https://u:p@api.quv.example/", false},
      {"https://api.quv.example/?q", false},     {"https://api.quv.example/#f", false},
      {"ftp://api.quv.example/", false},         {"not a url", false},
      {"quv://auth/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_base_url(c.text).has_value(), c.accepted) << c.text;
}

TEST(ParseBaseUrl, TheBuildsOwnServiceUrlIsAValidBase) {
  EXPECT_TRUE(parse_base_url(kServiceUrl).has_value()) << kServiceUrl;
  EXPECT_EQ(built_in_base_url().href(), parse_base_url(kServiceUrl)->href());
  const auto core = ServiceCore::create(kVersion, built_in_base_url());
  ASSERT_TRUE(core.has_value());
  EXPECT_EQ((*core)->join("/v1/auth/verify").pathname(), "/v1/auth/verify");
}

TEST(JoinRequestPath, KeepsEveryPathOnTheBasesOrigin) {
  const url::Url base = *parse_base_url("https://api.quv.example");
  const struct {
    const char* path;
    const char* joined;  // nullptr: refused
  } cases[] = {
      {"/v1/me", "https://api.quv.example/v1/me"},
      {"/v1/events?limit=5&next=//evil.example", "https://api.quv.example/v1/events?limit=5&next=//evil.example"},
      {"/", "https://api.quv.example/"},
      {"/v1/a b", "https://api.quv.example/v1/a%20b"},
      {"/v1/...", "https://api.quv.example/v1/..."},
      // Another host, written every way the URL parser reads as one.
      {"//evil.example/x", nullptr},
      {"///evil.example/x", nullptr},
      {"/\\evil.example/x", nullptr},
      {"\\evil.example", nullptr},
      {"\\\\evil.example", nullptr},
      {"/\t/evil.example/x", nullptr},
      {"/\n/evil.example/x", nullptr},
      {"@evil.example", nullptr},
      {"/@evil.example", "https://api.quv.example/@evil.example"},
      {"http://evil.example/x", nullptr},
      {"https://api.quv.example/v1/me", nullptr},
      {"https:evil.example", nullptr},
      // Paths that would not be the one written.
      {"/../", nullptr},
      {"/v1/../../x", nullptr},
      {"/v1/./me", nullptr},
      {"/v1/%2E%2e/me", nullptr},
      {"/v1/me/..", nullptr},
      {"/v1/me#fragment", nullptr},
      {"/v1/me\x7f", nullptr},
      // Not a path.
      {"v1/me", nullptr},
      {"", nullptr},
      {" /v1/me", nullptr},
      {"?q=1", nullptr},
  };
  for (const auto& c : cases) {
    const auto joined = join_request_path(base, c.path);
    if (c.joined == nullptr) {
      EXPECT_FALSE(joined.has_value()) << c.path << " gave " << joined->href();
    } else {
      ASSERT_TRUE(joined.has_value()) << c.path;
      EXPECT_EQ(joined->href(), c.joined) << c.path;
    }
  }
}

TEST(JoinRequestPath, KeepsALoopbackBasesPortAndScheme) {
  const url::Url base = *parse_base_url("http://127.0.0.1:4010/");
  EXPECT_EQ(join_request_path(base, "/v1/me")->href(), "http://127.0.0.1:4010/v1/me");
  EXPECT_FALSE(join_request_path(base, "//127.0.0.1:4011/v1/me"));
  EXPECT_FALSE(join_request_path(base, "//localhost:4010/v1/me"));
}

}  // namespace
}  // namespace quv::host
