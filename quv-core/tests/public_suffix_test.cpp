#include "quv-core/os/public_suffix.hpp"

#include <gtest/gtest.h>

namespace quv {
namespace {

TEST(PublicSuffix, AnswersFromTheInstalledList) {
  struct Case {
    std::string_view host;
    size_t length;
    bool listed;
  };
  const Case cases[] = {
      {"example.com", 3, true},
      {"www.example.co.uk", 5, true},
      {"co.uk", 5, true},
      {"foo.github.io", 9, true},          // a rule of the private section
      {"a.b.c.kawasaki.jp", 13, true},     // wildcard "*.kawasaki.jp"
      {"www.city.kawasaki.jp", 11, true},  // exception "!city.kawasaki.jp"
      {"xn--fiqs8s", 10, true},            // an internationalised top-level domain in ASCII form
      {"host.invalidtld", 10, false},      // only the default rule
      {"localhost", 9, false},
  };
  for (const auto& c : cases) {
    PublicSuffix suffix = public_suffix(c.host);
    EXPECT_EQ(suffix.length, c.length) << c.host;
    EXPECT_EQ(suffix.listed, c.listed) << c.host;
  }
}

TEST(PublicSuffix, RegistrableOnlyWithAWholeLabelBeforeAListedSuffix) {
  EXPECT_TRUE(has_registrable_domain("example.com"));
  EXPECT_TRUE(has_registrable_domain("a.co.uk"));
  EXPECT_TRUE(has_registrable_domain("user.github.io"));
  EXPECT_FALSE(has_registrable_domain("com"));
  EXPECT_FALSE(has_registrable_domain("co.uk"));
  EXPECT_FALSE(has_registrable_domain("github.io"));
  EXPECT_FALSE(has_registrable_domain("example.invalidtld"));
  EXPECT_FALSE(has_registrable_domain(""));
}

}  // namespace
}  // namespace quv
