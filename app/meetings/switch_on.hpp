// Switching captions on: pressing the meeting application's own controls (the captions toggle, or a menu that may
// hold it) up to three times, and starting Windows Live Captions when asked and allowed.
#pragma once

#include <cstdint>
#include <functional>

#include "app/meetings/caption_commands.hpp"
#include "app/meetings/caption_state.hpp"
#include "app/platform/caption_platform.hpp"
#include "quv-core/settings/settings.hpp"

namespace quv::app {

inline constexpr int kSwitchOnAttempts = 3;
inline constexpr int64_t kSwitchOnPauseMs = 450;

struct SwitchOnContext {
  CaptionThreadState& state;
  UiaClient& client;
  const LiveCaptionsStarter& live_captions;
  const settings::MeetingWatch& watch;
  std::function<int64_t()> now_ms;
  std::function<void(int64_t)> pause;  // the pause after a press that opened a menu
};

// Runs the attempts on the followed call and answers what was pressed; the call's ignore and gone reason are
// cleared by every attempt that starts.
SwitchOnResult switch_captions_on(SwitchOnContext& context, bool live_captions);

}  // namespace quv::app
