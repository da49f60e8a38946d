// Outside pages in the user's browser: only the service's own and its partners' pages, and only as the parser
// wrote them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/commands/external_links.hpp"
#include "app/tests/commands_fixture.hpp"
#include "quv-core/testing/source_dir.hpp"

namespace quv::app {
namespace {

using namespace testing;

const ExternalHosts kPartners{"ai-provider.example", "accounts.google.com", "myaccount.google.com",
                              "assistant-one.example", "assistant-two.example"};

TEST(ExternalLinks, TheAllowList) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& check : std::vector<Case>{
           {"https://api.quv.example/help?topic=a#top", true},
           {"https://API.QUV.example/help", true},
           {"https://api.quv.example:443/help", true},
           {"http://api.quv.example/help", false},
           {"https://user@api.quv.example/", false},
           {"https://user:pw@api.quv.example/", false},
           {"https://api.quv.example:8443/", false},
           {"https://ai-provider.example/terms", true},
           {"https://legal.ai-provider.example/any/path?x=1", true},
           {"https://evilai-provider.example/", false},
           {"https://ai-provider.example./", false},
           {"https://accounts.google.com/signin", true},
           {"https://myaccount.google.com/permissions", true},
           {"https://mail.google.com/", false},
           {"https://assistant-one.example/customize/connectors", true},
           {"https://assistant-one.example/customize/connectors?", false},
           {"https://assistant-one.example/customize/connectors#x", false},
           {"https://assistant-one.example/customize/connectors/", false},
           {"https://assistant-one.example/", false},
           {"https://assistant-two.example/plugins", true},
           {"https://assistant-two.example/plugins/", false},
           {"https://assistant-two.example/customize/connectors", false},
           {"https://93.184.216.34/", false},
           {"https://[::1]/", false},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
       }) {
    auto parsed = url::parse(check.url);
    ASSERT_TRUE(parsed) << check.url;
    EXPECT_EQ(is_allowed_external_url(*parsed, "api.quv.example", kPartners), check.allowed) << check.url;
  }
  EXPECT_TRUE(is_partner_provider_host("a.b.ai-provider.example", "ai-provider.example"));
  EXPECT_FALSE(is_partner_provider_host("xai-provider.example", "ai-provider.example"));
  EXPECT_FALSE(is_partner_provider_host("anything", ""));
}

// The page opens its partners' pages on the hosts of the same file, so what it opens is what the desktop allows.
TEST(ExternalLinks, TheDefaultsAreThePagesHosts) {
  std::ifstream in(quv::testing::source_dir() / "web/src/host/contract/partners.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto file = json::parse(text.str());
  ASSERT_TRUE(file);
  const ExternalHosts hosts = default_partner_hosts();
  EXPECT_EQ((*file)["provider_domain"], hosts.provider_domain);
  EXPECT_EQ((*file)["account_host"], hosts.account_host);
  EXPECT_EQ((*file)["account_manage_host"], hosts.account_manage_host);
  EXPECT_EQ((*file)["assistant_host"], hosts.assistant_host);
  EXPECT_EQ((*file)["second_assistant_host"], hosts.second_assistant_host);
}

class OpenExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.builder.manage_shared(make_ui_host(*app.runtime));
    app.start();
  }
  Json open(const std::string& url) { return app.call("main", "open_external", {{"url", url}}); }
  CommandsApp app;
};

TEST_F(OpenExternalTest, TheBrowserGetsTheParsersTextAndRefusalsAllReadTheSame) {
  EXPECT_EQ(ok_value(open("HTTPS://API.quv.example:443/a/../help")), nullptr);
  EXPECT_EQ(app.browser.links(), std::vector<std::string>{"https://api.quv.example/help"});
  const Json refusal = {{"code", nullptr},
                        {"kind", "refused"},
                        {"message", "QUV opens only its own and its partners' pages."},
                        {"status", nullptr}};
  for (const char* url : {"not a url", "https://elsewhere.example/", "http://api.quv.example/"}) {
    EXPECT_EQ(error_value(open(url)), refusal) << url;
  }
  app.browser.fails = true;
  EXPECT_EQ(error_value(open("https://api.quv.example/")),
            (Json{{"code", nullptr}, {"kind", "unavailable"}, {"message", "The browser couldn't be opened."}, {"status", nullptr}}));
  EXPECT_EQ(app.browser.links().size(), 1u);
}

}  // namespace
}  // namespace quv::app
