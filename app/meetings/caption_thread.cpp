#include "app/meetings/caption_thread.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "app/meetings/switch_on.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

using captions::MeetingApp;

// Which calls are watched: with capture on, the switched-on apps; with capture off and not yet offered, both apps
// (so the call can be offered); once offered, none until capture is on. Live Captions is never watched for calls.
std::vector<MeetingApp> allowed_apps(const settings::MeetingWatch& watch) {
  std::vector<MeetingApp> allowed;
  if (watch.on) {
    if (watch.teams) allowed.push_back(MeetingApp::Teams);
    if (watch.zoom) allowed.push_back(MeetingApp::Zoom);
  } else if (!watch.offered) {
    allowed = {MeetingApp::Teams, MeetingApp::Zoom};
  }
  return allowed;
}

struct BeforeTick {
  uint64_t call_number;
  bool in_call;
  std::optional<MeetingApp> app;
  std::optional<std::string> title;
  std::optional<captions::CaptionOrigin> origin;
  std::optional<CaptionsGone> gone;
  bool ignored;
  bool live_captions_open;
  bool operator==(const BeforeTick&) const = default;
};

BeforeTick view_of(const CaptionThreadState& state) {
  return BeforeTick{state.call_number,
                    state.call.has_value(),
                    state.call ? std::optional<MeetingApp>(state.call->app) : std::nullopt,
                    state.call ? state.call->title : std::nullopt,
                    state.origin(),
                    state.gone,
                    state.ignored,
                    state.live_captions_open};
}

}  // namespace

CaptionWorker::CaptionWorker(CaptionThreadInputs inputs) : inputs_(std::move(inputs)), watch_(inputs_.watch) {
  if (!inputs_.pause) {
    inputs_.pause = [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  }
  if (inputs_.open_platform) platform_ = inputs_.open_platform();
  client_.automation = std::move(platform_.automation);
  if (!client_.automation) log::warn(kUiaLogTarget, "meeting capture: UI Automation unavailable");
}

int64_t CaptionWorker::now_ms() const { return std::max<int64_t>(inputs_.clock->now_ms(), 0); }

void CaptionWorker::publish() {
  if (inputs_.status && inputs_.meeting_window) {
    emit_meeting_state(*inputs_.status, *inputs_.meeting_window, state_, watch_.on);
  }
}

void CaptionWorker::drop_captions() {
  if (state_.tracker.origin) state_.tracker.forget();
}

void CaptionWorker::handle(CaptionCommand command) {
  handle_command(std::move(command));
  drop_window_watch_unless_scanning();
}

void CaptionWorker::handle_command(CaptionCommand command) {
  if (auto* watch = std::get_if<caption_command::Watch>(&command)) {
    // A call the new switches no longer allow ends at the next tick.
    watch_ = watch->watch;
    publish();
  } else if (auto* signed_in = std::get_if<caption_command::SignedIn>(&command)) {
    if (signed_in->signed_in) {
      signed_in_ = true;
      return;
    }
    state_ = CaptionThreadState{};
    publish();
    signed_in_ = false;
  } else if (std::holds_alternative<caption_command::Ignore>(command)) {
    if (state_.call) state_.ignored = true;
    drop_captions();
    publish();
  } else if (auto* switch_on = std::get_if<caption_command::SwitchOn>(&command)) {
    SwitchOnContext context{state_, client_, platform_.live_captions, watch_, [this] { return now_ms(); },
                            inputs_.pause};
    // The requester may have stopped waiting: the answer is then dropped, the presses stay made.
    (void)switch_on->reply.send(switch_captions_on(context, switch_on->live_captions));
    publish();
  }
}

std::vector<MeetingWindow> CaptionWorker::scan(std::span<const MeetingApp> allowed, bool& failed) {
  failed = !platform_.desktop || !platform_.processes;
  if (failed) return {};
  return scan_meeting_windows(*platform_.desktop, *platform_.processes, allowed);
}

bool CaptionWorker::scan_could_find_a_call(std::span<const MeetingApp> allowed) {
  // A watch that just began knows nothing of what came before it.
  bool windows_changed = true;
  if (window_watch_) {
    windows_changed = window_watch_->changed();
  } else if (platform_.desktop) {
    window_watch_ = platform_.desktop->watch_top_level_windows();
  }
  if (!window_watch_ || windows_changed || !platform_.processes) return true;
  return program_look_.running(*platform_.processes, allowed).value_or(true);
}

void CaptionWorker::drop_window_watch_unless_scanning() {
  if (!signed_in_ || state_.call || allowed_apps(watch_).empty()) window_watch_.reset();
}

uint64_t CaptionWorker::idle_ms() const {
  if (platform_.idle) {
    if (auto idle = platform_.idle->idle_ms()) return *idle;
  }
  return std::numeric_limits<int64_t>::max();
}

std::optional<int64_t> CaptionWorker::wait_ms() const {
  if (!signed_in_) return std::nullopt;
  if (state_.call) return inputs_.tick_ms;
  // Without a call only the next scan can find one; with no app to watch nothing can until a command changes that.
  if (allowed_apps(watch_).empty()) return std::nullopt;
  return std::clamp<int64_t>(state_.next_scan_ms - now_ms(), inputs_.tick_ms,
                             std::max<int64_t>(inputs_.tick_ms, kMeetingScanIntervalMs));
}

void CaptionWorker::tick() {
  const int64_t now = now_ms();
  const BeforeTick before = view_of(state_);
  const std::vector<MeetingApp> allowed = allowed_apps(watch_);

  if (state_.call && std::find(allowed.begin(), allowed.end(), state_.call->app) == allowed.end()) {
    caption_tracker_clear(state_, now);
  }

  std::optional<std::vector<captions::UiaElement>> elements;
  if (state_.call) {
    auto read = read_window_tree(client_, state_.call->window);
    if (!read || !captions::in_call_button_present(state_.call->app, *read)) {
      // A missed tick reads no captions and does not scan.
      if (++state_.misses >= kCallMissesToEnd) caption_tracker_clear(state_, now);
    } else {
      state_.misses = 0;
      elements = std::move(*read);
    }
  } else if (now >= state_.next_scan_ms && !allowed.empty()) {
    state_.next_scan_ms = now + kMeetingScanIntervalMs;
    // Asked for every window's state, the display wakes the thread a few times over; with no watched program running
    // and no window shown or hidden since the last scan, the answer could only be the last one again.
    bool failed = false;
    const std::vector<MeetingWindow> candidates =
        scan_could_find_a_call(allowed) ? scan(allowed, failed) : std::vector<MeetingWindow>{};
    for (const MeetingWindow& candidate : candidates) {
      auto read = read_window_tree(client_, candidate.window);
      if (!read || !captions::in_call_button_present(candidate.app, *read)) continue;
      ++state_.call_number;
      state_.call = CurrentCall{captions::call_title(candidate.app, candidate.title), candidate.window, candidate.app};
      elements = std::move(*read);
      break;
    }
  }

  std::optional<captions::MeetingSnapshot> snapshot;
  if (elements && state_.call && watch_.on && !state_.ignored) snapshot = read_captions(*elements, now);

  if (!(view_of(state_) == before)) publish();
  if (snapshot && inputs_.meeting_window) {
    (void)inputs_.meeting_window->emit(kMeetingSnapshotEvent, captions::meeting_snapshot_json(*snapshot));
  }
  drop_window_watch_unless_scanning();
}

std::optional<captions::MeetingSnapshot> CaptionWorker::read_captions(const std::vector<captions::UiaElement>& elements,
                                                                      int64_t now) {
  const MeetingApp app = state_.call->app;
  if (auto region = captions::captions_region_present(app, elements)) {
    state_.gone.reset();
    return captions::caption_tracker_update(state_.tracker, state_.call_number, now, captions::CaptionOrigin::App,
                                            captions::caption_lines(app, elements, *region));
  }
  if (state_.origin() == captions::CaptionOrigin::App) {
    // The application's captions were there on the last reading: the user idle, or the thread's own press a
    // moment ago, means the application took them away; otherwise the user turned them off.
    const bool own_press = state_.last_press_ms && now - *state_.last_press_ms < kOwnPressWindowMs;
    state_.gone = own_press || idle_ms() >= kIdleForAppMs ? CaptionsGone::ByApp : CaptionsGone::ByYou;
    drop_captions();
  }
  if (state_.gone != CaptionsGone::ByYou && watch_.live_captions) return read_live_captions(now);
  drop_captions();
  return std::nullopt;
}

std::optional<captions::MeetingSnapshot> CaptionWorker::read_live_captions(int64_t now) {
  constexpr MeetingApp kLiveCaptions[] = {MeetingApp::LiveCaptions};
  bool failed = false;
  std::vector<MeetingWindow> windows = scan(kLiveCaptions, failed);
  state_.live_captions_open = !failed && !windows.empty();
  if (state_.live_captions_open) {
    auto read = read_window_tree(client_, windows.front().window);
    if (read) {
      if (auto region = captions::captions_region_present(MeetingApp::LiveCaptions, *read)) {
        return captions::caption_tracker_update(state_.tracker, state_.call_number, now,
                                                captions::CaptionOrigin::LiveCaptions,
                                                captions::caption_lines(MeetingApp::LiveCaptions, *read, *region));
      }
    }
  }
  drop_captions();
  return std::nullopt;
}

void caption_thread_main(CaptionReceiver receiver, CaptionThreadInputs inputs) {
  CaptionWorker worker(std::move(inputs));
  for (;;) {
    // The deadline is taken anew after every command: a tick runs only after a full wait without one. With nothing
    // a tick could find, the thread sleeps until a command comes.
    const std::optional<int64_t> wait = worker.wait_ms();
    auto command = wait ? receiver.recv_timeout(std::chrono::milliseconds(*wait)) : receiver.recv();
    if (command) {
      worker.handle(std::move(*command));
    } else if (command.error() == sync::RecvError::Disconnected) {
      return;
    } else if (worker.signed_in()) {
      worker.tick();
    }
  }
}

Expected<sync::NamedThread, std::string> start_caption_thread(CaptionReceiver receiver, CaptionThreadInputs inputs) {
  return sync::spawn_named(std::string(kCaptionThreadName),
                           [receiver = std::move(receiver), inputs = std::move(inputs)]() mutable {
                             caption_thread_main(std::move(receiver), std::move(inputs));
                           });
}

}  // namespace quv::app
