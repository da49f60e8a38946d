// Every event the program sends to the interface's pages: its name, and whether it goes to every window or only to
// the windows of one label. Each emitter sends its own; this table is the contract the interface is built against
// (web/src/host/contract/fixtures lists the same names).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/commands/session_watch.hpp"
#include "app/commands/sign_in.hpp"
#include "app/commands/windows.hpp"
#include "app/meetings/meeting_status.hpp"
#include "app/shell/quick_log.hpp"
#include "app/tracking/emitter.hpp"
#include "app/upload/upload_loop.hpp"

namespace quv::app {

// The names of the events whose emitters have no header of the application's yet; an emitter that names its event
// in its own header moves the name there and this file includes it, so that each name is written once.
inline constexpr std::string_view kLiveMessageEvent = "live://message";
inline constexpr std::string_view kLiveStateEvent = "live://state";
inline constexpr std::string_view kVoiceStoppedEvent = "voice://stopped";
inline constexpr std::string_view kCountdownShownEvent = "countdown://shown";
inline constexpr std::string_view kCountdownAnswerEvent = "countdown://answer";
inline constexpr std::string_view kNudgeActionEvent = "nudge://action";

struct InterfaceEvent {
  std::string_view name;
  std::optional<std::string_view> label;  // none: every window
};

// "navigate" goes to two labels ("main" with any path, "tray" with "/tray"): it has two rows.
inline constexpr std::array<InterfaceEvent, 18> kInterfaceEvents = {{
    {kSessionChangedEvent, std::nullopt},
    {kSignInRefusedEvent, "main"},
    {kNavigateEvent, "main"},
    {kNavigateEvent, "tray"},
    {kMeetingSettingsEvent, "meeting"},
    {kUploadStatusEvent, std::nullopt},
    {kTrackerStatusEvent, std::nullopt},
    {kWifiChangedEvent, std::nullopt},
    {kQuickLogOpenEvent, "quick-log"},
    {kLiveMessageEvent, std::nullopt},
    {kLiveStateEvent, std::nullopt},
    {kVoiceStoppedEvent, std::nullopt},
    {kCountdownShownEvent, "main"},
    {kCountdownAnswerEvent, "main"},
    {kNudgeActionEvent, std::nullopt},
    {kMeetingStateEvent, "meeting"},
    {kMeetingSnapshotEvent, "meeting"},
    {kMeetingUploadEvent, "meeting"},
}};

}  // namespace quv::app
