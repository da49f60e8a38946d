// The test nudge that "--demo-notification" shows once, three seconds after start, to try the whole notification
// path without the service. Its activations are only logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/notifications/nudges.hpp"

namespace quv::app {

// The fixed test nudge, expiring an hour after `now_ms` (after 1970-01-01T01:00Z when the clock reads earlier).
NudgeDto test_nudge(int64_t now_ms);

// Waits `delay`, shows the test nudge and logs whether it was shown.
void test_notification(const std::shared_ptr<NudgesState>& nudges,
                       std::chrono::milliseconds delay = std::chrono::seconds(3));
// Runs test_notification on an unnamed thread that is not joined.
void start_test_notification(std::shared_ptr<NudgesState> nudges);

}  // namespace quv::app
