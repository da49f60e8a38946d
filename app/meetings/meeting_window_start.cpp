#include "app/meetings/meeting_window_start.hpp"

#include <chrono>

#include "app/meetings/meeting_commands.hpp"
#include "app/meetings/meeting_status.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

namespace {

constexpr auto kCheckEvery = std::chrono::milliseconds(250);

}  // namespace

void MeetingWindowStart::note_command(std::string_view label, std::string_view command, int64_t now_ms) {
  if (label != "main") return;
  std::lock_guard lock(mutex_);
  if (main_last_command_ms_ || command == "api_fetch") main_last_command_ms_ = now_ms;
}

void MeetingWindowStart::note_call_followed() {
  std::lock_guard lock(mutex_);
  call_followed_ = true;
}

bool MeetingWindowStart::due(int64_t now_ms) const {
  std::lock_guard lock(mutex_);
  if (call_followed_ || now_ms - started_ms_ >= kMeetingWindowLatestMs) return true;
  return main_last_command_ms_ && now_ms - *main_last_command_ms_ >= kMainQuietMs;
}

int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void create_meeting_window_when_due(const fw::AppHandle& app, sync::Runtime& runtime,
                                    std::shared_ptr<MeetingWindowStart> start) {
  if (!start) {
    meeting_window_create(app);
    return;
  }
  // The caption thread's status reaches native listeners too: a followed call needs the window now.
  app.listen(std::string(kMeetingStateEvent), [start](const fw::Event& event) {
    if (!event.payload.is_object()) return;
    if (auto in_call = json::get_bool(event.payload, "in_call"); in_call && *in_call) start->note_call_followed();
  });
  auto wait = [](fw::AppHandle app, std::shared_ptr<MeetingWindowStart> start) -> boost::asio::awaitable<void> {
    while (!start->due(monotonic_ms())) co_await sync::sleep_for(kCheckEvery);
    app.post([app] { meeting_window_create(app); });
  };
  runtime.spawn(wait(app, std::move(start)));
}

}  // namespace quv::app
