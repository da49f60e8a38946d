#include "app/notifications/notification_commands.hpp"

#include "app/notifications/countdown.hpp"
#include "app/notifications/nudges.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

namespace {

Outcome notification_failed() { return Outcome::failure(std::string(kNotificationFailed)); }

// A background job that only holds the nudges' state and yields `answer`; the platform is not asked.
boost::asio::awaitable<Outcome> permission_job(fw::Invoke call, Json answer) {
  auto nudges = take_state<NudgesState>(call, "nudges");
  if (!nudges) co_return nudges.error();
  auto runtime = take_state<sync::Runtime>(call, "runtime");
  if (!runtime) co_return runtime.error();
  auto job = [held = *nudges, answer] { return answer; };
  auto result = co_await (*runtime)->run_blocking(std::move(job));
  if (!result) co_return notification_failed();
  co_return Outcome(std::move(*result));
}

}  // namespace

Outcome nudge_show_command(const fw::Invoke& call) {
  auto nudges = take_state<NudgesState>(call, "nudges");
  if (!nudges) return nudges.error();
  auto nudge = take_arg_with<NudgeDto>(call, "nudge", read_nudge);
  if (!nudge) return nudge.error();
  auto shown = show_nudge_toast(**nudges, *nudge);
  if (!shown) return notification_failed();  // the platform's text stays in the desktop side
  return Json(*shown);
}

Outcome nudge_clear_command(const fw::Invoke& call) {
  auto nudges = take_state<NudgesState>(call, "nudges");
  if (!nudges) return nudges.error();
  auto id = take_arg<std::string>(call, "nudgeId");
  if (!id) return id.error();
  clear_nudge_toast(**nudges, *id);
  return Outcome::null();
}

boost::asio::awaitable<Outcome> notifications_permission_command(fw::Invoke call) {
  return permission_job(std::move(call), Json("authorized"));
}

boost::asio::awaitable<Outcome> notifications_request_permission_command(fw::Invoke call) {
  return permission_job(std::move(call), Json(true));
}

Outcome countdown_set_command(const fw::Invoke& call) {
  auto countdown = take_state<CountdownState>(call, "countdown");
  if (!countdown) return countdown.error();
  auto raw = take_optional_arg<Json>(call, "countdown");
  if (!raw) return raw.error();
  std::optional<CountdownIn> value;
  if (*raw) {
    auto read = read_countdown(**raw);
    if (!read) return Outcome::failure(fw::invalid_args_text("countdown", call.command, read.error()));
    value = std::move(*read);
  }
  countdown_set(**countdown, std::move(value));
  return Outcome::null();
}

}  // namespace quv::app
