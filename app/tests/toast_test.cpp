// The notification document, its escaping, the strict reader of a click's argument text, the shown list and the
// activation sink, over the fake notification centre.
#include "app/notifications/toast.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/notifications/activator.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view kId = "0190f5d2-8b7a-7c3e-9f00-1234567890ab";

TEST(ToastDocument, IsWrittenExactlyWithItsButtons) {
  ToastSpec spec{std::string(kId), "N_gap", "Tea & <cake>", "Line one\nline \"two\"\x01 it's",
                 {{"yes", "Yes", false}, {"other", "Other (speak)", true}}};
  EXPECT_EQ(toast_xml(spec),
            "<toast launch=\"nid=0190f5d2-8b7a-7c3e-9f00-1234567890ab\"><visual><binding template=\"ToastGeneric\">"
            "<text>Tea &amp; &lt;cake&gt;</text><text>Line one\nline &quot;two&quot; it&apos;s</text></binding>"
            "</visual><audio src=\"ms-winsoundevent:Notification.Default\"/><actions>"
            "<action content=\"Yes\" arguments=\"nid=0190f5d2-8b7a-7c3e-9f00-1234567890ab&amp;a=yes\" "
            "activationType=\"background\"/>"
            "<action content=\"Other (speak)\" arguments=\"nid=0190f5d2-8b7a-7c3e-9f00-1234567890ab&amp;a=other\" "
            "activationType=\"foreground\"/></actions></toast>");
  spec.actions.clear();
  EXPECT_THAT(toast_xml(spec), ::testing::EndsWith("<audio src=\"ms-winsoundevent:Notification.Default\"/></toast>"));
}

TEST(ToastDocument, EscapingKeepsTextAndWhiteSpaceAndDropsOtherControls) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"a&b", "a&amp;b"},           {"<>", "&lt;&gt;"},         {"\"'", "&quot;&apos;"},
      {"tab\there", "tab\there"},   {"cr\r\nlf", "cr\r\nlf"},   {std::string_view("nul\0x", 5), "nulx"},
      {"\x1f\x7f", "\x7f"},         {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
}

TEST(ToastArguments, OnlyWhollyValidTextsAreRead) {
  const std::string lower(kId);
  const std::string upper = "0190F5D2-8B7A-7C3E-9F00-1234567890AB";
  const struct {
    std::string text;
    std::optional<ToastArguments> read;
  } cases[] = {
      {"nid=" + lower, ToastArguments{lower, std::nullopt}},
      {"nid=" + lower + "&a=yes", ToastArguments{lower, "yes"}},
      {"a=yes&nid=" + upper, ToastArguments{lower, "yes"}},  // any order; the id in lower case
      {"nid=" + lower + "&a=yes&a=no_2", ToastArguments{lower, "no_2"}},  // the last "a" counts
      {"nid=" + upper + "&nid=" + lower, ToastArguments{lower, std::nullopt}},
      {"nid=" + lower + "&a=" + std::string(32, 'x'), ToastArguments{lower, std::string(32, 'x')}},
      // Invalid as a whole, never a click on the body instead.
      {"nid=" + lower + "&a=" + std::string(33, 'x'), std::nullopt},
      {"nid=" + lower + "&a=Yes", std::nullopt},
      {"nid=" + lower + "&a=no-way", std::nullopt},
      {"nid=" + lower + "&a=", std::nullopt},
      {"nid=" + lower + "&", std::nullopt},  // an empty last piece
      {"&nid=" + lower, std::nullopt},
      {"nid=" + lower + "&b=1", std::nullopt},
      {"nid=" + lower + "&a", std::nullopt},
      {"nid=" + lower + "&a=yes%20no", std::nullopt},
      {"nid=0190f5d2%2D8b7a-7c3e-9f00-1234567890ab", std::nullopt},  // no percent decoding
      {"nid=0190f5d2-8b7a-7c3e-9f00-1234567890ag", std::nullopt},
      {"nid=0190f5d28-b7a-7c3e-9f00-1234567890ab", std::nullopt},
      {"nid=" + lower + "0", std::nullopt},
      {"a=yes", std::nullopt},  // no id
      {"", std::nullopt},
      {"nid=" + lower + "&a=yes&" + std::string(100'000, 'a'), std::nullopt},
      {"NID=" + lower, std::nullopt},
      {"nid==" + lower, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_toast_arguments(c.text), c.read) << c.text.substr(0, 80);
}

class ToastsTest : public ::testing::Test {
 protected:
  std::shared_ptr<fake::FakeNotificationCenter> center = std::make_shared<fake::FakeNotificationCenter>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'772'352'309'042);
  Toasts toasts{center, clock};
  std::vector<ToastActivation> delivered;

  void listen() {
    fake::FakeActivatorRegistry registry;
    register_toast_activator(toasts, [this](ToastActivation a) { delivered.push_back(std::move(a)); }, registry);
  }
  static ToastSpec spec(std::string id) { return ToastSpec{std::move(id), "N_gap", "t", "b", {}}; }
};

TEST_F(ToastsTest, TheShownListKeepsTheSixteenNewestAndMovesARepeatToTheEnd) {
  std::vector<std::string> ids;
  for (int i = 0; i < 17; ++i) {
    ids.push_back("id" + std::to_string(i));
    ASSERT_TRUE(toasts.show_toast(spec(ids.back())));
  }
  std::vector<std::string> kept(ids.begin() + 1, ids.end());
  EXPECT_EQ(toasts.shown_ids(), kept);
  ASSERT_TRUE(toasts.show_toast(spec("id5")));
  EXPECT_EQ(toasts.shown_ids().size(), 16u);
  EXPECT_EQ(toasts.shown_ids().back(), "id5");
  // Removing asks the centre even for an id that is not kept.
  ASSERT_TRUE(toasts.remove_toast_from_history("id0"));
  EXPECT_THAT(center->removals(), ElementsAre("id0"));
}

TEST_F(ToastsTest, FailuresCarryTheirNameAndNothingEntersTheList) {
  center->show_error = PlatformError::unavailable("Notify", "no service");
  auto shown = toasts.show_toast(spec("a"));
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().message(), "unavailable: toast notifications: unavailable: Notify: no service");
  EXPECT_TRUE(toasts.shown_ids().empty());
  center->show_error.reset();
  ASSERT_TRUE(toasts.show_toast(spec("a")));
  center->remove_error = PlatformError::unavailable("CloseNotification");
  auto removed = toasts.remove_toast_from_history("a");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().operation(), "toast history");
  EXPECT_TRUE(toasts.shown_ids().empty()) << "the entry is gone anyway";
}

TEST_F(ToastsTest, ClicksAndDismissalsReachTheSinkOnceItIsFilled) {
  ASSERT_TRUE(toasts.show_toast(spec(std::string(kId))));
  center->click("nid=" + std::string(kId));  // nobody listens yet
  listen();
  EXPECT_TRUE(center->listening());
  center->click("nid=0190F5D2-8B7A-7C3E-9F00-1234567890AB&a=yes");
  center->click("nid=" + std::string(kId));
  center->click("nid=" + std::string(kId) + "&a=Yes");
  center->close(kId);
  center->close("not-shown");  // a toast that left the list reports no dismissal
  const int64_t at = clock->now_ms();
  EXPECT_THAT(delivered, ElementsAre(ToastActivation{std::string(kId), ToastActivation::Kind::Action, "yes", at},
                                     ToastActivation{std::string(kId), ToastActivation::Kind::Clicked, "", at},
                                     ToastActivation{std::string(kId), ToastActivation::Kind::Dismissed, "", at}));
}

TEST_F(ToastsTest, TheSinkKeepsItsFirstHandler) {
  int first = 0;
  int second = 0;
  EXPECT_TRUE(toasts.fill_sink([&](ToastActivation) { ++first; }));
  EXPECT_FALSE(toasts.fill_sink([&](ToastActivation) { ++second; }));
  toasts.deliver(ToastActivation{});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(ToastActivator, RegistrationWritesTheActivatorsKeysOrLogsWhyNot) {
  auto center = std::make_shared<fake::FakeNotificationCenter>();
  Toasts toasts(center);
  fake::FakeActivatorRegistry registry;
  register_toast_activator(toasts, [](ToastActivation) {}, registry);
  using Write = fake::FakeActivatorRegistry::Write;
  EXPECT_THAT(registry.writes,
              ElementsAre(Write{"Software\\Classes\\CLSID\\{9BC1C54A-A9C9-48FF-9B74-6C4CC75271EB}\\LocalServer32", "",
                                "\"/opt/QUV/quv-desktop\" -ToastActivated"},
                          Write{"Software\\Classes\\AppUserModelId\\com.tallowby.quv.desktop", "DisplayName", "QUV"},
                          Write{"Software\\Classes\\AppUserModelId\\com.tallowby.quv.desktop", "CustomActivator",
                                "{9BC1C54A-A9C9-48FF-9B74-6C4CC75271EB}"}));

  // The first failure stops the writes; the program listens all the same.
  auto later = std::make_shared<fake::FakeNotificationCenter>();
  Toasts second(later);
  fake::FakeActivatorRegistry failing;
  failing.fail_at = 2;
  log::Capture capture;
  register_toast_activator(second, [](ToastActivation) {}, failing);
  EXPECT_EQ(failing.writes.size(), 1u);
  EXPECT_TRUE(capture.contains(log::Level::Warn, kToastLogTarget,
                               "toast activator not registered in the registry: unavailable: RegSetValueExW"));
  EXPECT_TRUE(later->listening());
}

}  // namespace
}  // namespace quv::app
