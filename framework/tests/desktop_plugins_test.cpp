// The native-only plugins: deep links from the first and later starts, the opener and the log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/plugins/desktop.hpp"
#include "framework/plugins/single_instance.hpp"
#include "framework/tests/harness.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using ::testing::ElementsAre;

Context link_context() {
  Context context = testing::test_context();
  context.config.plugins = {{"deep-link", {{"desktop", {{"schemes", {"quv"}}}}}}};
  return context;
}

TEST(DeepLink, LinksOfOurSchemeFromTheFirstAndLaterStarts) {
  const auto path = std::filesystem::path(::testing::TempDir()) / ("fw-links-" + std::to_string(::getpid()) + ".sock");
  Harness first;
  first.builder.args({"/usr/bin/quv-desktop", "quv://auth/verify?token=first", "quvx://other", "https://example.com"})
      .plugin(std::make_unique<SingleInstancePlugin>([](const AppHandle&, std::vector<std::string>, std::string) {},
                                                     [] {}, path))
      .plugin(std::make_unique<DeepLinkPlugin>());
  first.start(link_context());
  auto* links = first.handle().plugin<DeepLinkPlugin>("deep-link");
  ASSERT_TRUE(links);
  EXPECT_THAT(links->start_urls(), ElementsAre("quv://auth/verify?token=first"));

  std::promise<Json> heard;
  first.handle().listen("deep-link://new-url", [&](const Event& event) { heard.set_value(event.payload); });
  Builder second(std::make_shared<headless::HeadlessBackend>());
  second.args({"/usr/bin/quv-desktop", "quv://auth/verify?token=second"})
      .plugin(std::make_unique<SingleInstancePlugin>([](const AppHandle&, std::vector<std::string>, std::string) {},
                                                     [] {}, path));
  EXPECT_FALSE(second.build(link_context()));
  auto future = heard.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(future.get(), Json::array({"quv://auth/verify?token=second"}));
}

TEST(Opener, StartsTheDesktopHandlerWithoutAShell) {
  std::vector<std::vector<std::string>> started;
  OpenerPlugin opener([&](const std::vector<std::string>& argv) -> Result<> {
    started.push_back(argv);
    return {};
  });
  EXPECT_TRUE(opener.open_url("https://quv.example/help?a=1&b=$(rm -rf ~)"));
  EXPECT_TRUE(opener.open_url("HTTP://quv.example/"));
  EXPECT_TRUE(opener.open_url("mailto:help@quv.example"));
  for (const char* refused : {"-e", "--help", "", "no scheme", ":nothing", "file:///etc/passwd", "javascript:alert(1)",
                              "quv://auth/verify?token=x", "smb://host/share", "x-scheme-handler:y"}) {
    EXPECT_FALSE(opener.open_url(refused)) << refused;
  }
  ASSERT_EQ(started.size(), 3u);
  EXPECT_THAT(started[0], ElementsAre("xdg-open", "https://quv.example/help?a=1&b=$(rm -rf ~)"));
  EXPECT_FALSE(spawn_detached({"/nonexistent/program"}));
}

TEST(Log, RecordsGoToTheApplicationsLogFile) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("fw-log-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Harness harness;
  harness.builder.data_dir(dir).plugin(std::make_unique<LogPlugin>());
  harness.start();
  quv::log::info("quv_desktop_lib", "QUV desktop started");
  quv::log::debug("quv_desktop_lib", "below the level");
  std::ifstream in(LogPlugin::log_file(harness.handle()));
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), ::testing::HasSubstr("QUV desktop started"));
  EXPECT_THAT(text.str(), ::testing::Not(::testing::HasSubstr("below the level")));
  harness.stop();
  (void)quv::log::init({});  // back to standard output only for the other tests
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quv::fw
