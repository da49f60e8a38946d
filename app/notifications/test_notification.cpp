#include "app/notifications/test_notification.hpp"

#include <algorithm>
#include <thread>

#include "app/notifications/activation.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {
constexpr log::Logger kTestNotificationLog{kToastLogTarget};
}  // namespace

NudgeDto test_nudge(int64_t now_ms) {
  return NudgeDto{std::string(kTestNotificationId),
                  "N-gap",
                  "QUV test notification",
                  "Pick a button, close it, or click it. Nothing is sent.",
                  {{"yes", "Yes", false}, {"other", "Other (speak)", true}, {"ignore", "Ignore", false}},
                  "sent",
                  format_rfc3339_ms(std::max<int64_t>(now_ms, 0) + 3'600'000)};
}

void test_notification(const std::shared_ptr<NudgesState>& nudges, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  kTestNotificationLog.info("test notification allowed: {}", true);
  auto shown = show_nudge_toast(*nudges, test_nudge(nudges->toasts->now_ms()));
  kTestNotificationLog.info("test notification shown: {}", shown && *shown);
}

void start_test_notification(std::shared_ptr<NudgesState> nudges) {
  std::thread([nudges = std::move(nudges)] { test_notification(nudges); }).detach();
}

}  // namespace quv::app
