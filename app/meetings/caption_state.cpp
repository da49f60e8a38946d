#include "app/meetings/caption_state.hpp"

namespace quv::app {

std::string_view captions_gone_text(CaptionsGone gone) { return gone == CaptionsGone::ByYou ? "by_you" : "by_app"; }

void caption_tracker_clear(CaptionThreadState& state, int64_t now_ms) {
  state.last_press_ms.reset();
  state.call.reset();
  state.misses = 0;
  state.ignored = false;
  state.gone.reset();
  if (state.tracker.origin) state.tracker.forget();
  state.next_scan_ms = now_ms;
}

}  // namespace quv::app
