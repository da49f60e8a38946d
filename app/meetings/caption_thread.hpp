// The caption thread "quv-captions": while an account is signed in, it looks for a call in Teams or Zoom every five
// seconds, follows it once a second until it ends, reads its live captions (or, failing them, those of Windows Live
// Captions), and hands each reading to the meeting window as a raw snapshot; it keeps the meeting status current and
// switches captions on when asked. It alone touches the accessibility trees and the call state; everything else
// reaches it through its channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meetings/caption_commands.hpp"
#include "app/meetings/caption_state.hpp"
#include "app/meetings/meeting_status.hpp"
#include "app/platform/caption_platform.hpp"
#include "app/platform/meeting_windows.hpp"
#include "app/tracking/emitter.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

inline constexpr std::string_view kCaptionThreadName = "quv-captions";
inline constexpr std::string_view kUiaLogTarget = "quv_desktop_lib::platform::imp::uia";
inline constexpr int64_t kCaptionTickMs = 1'000;
inline constexpr int64_t kMeetingScanIntervalMs = 5'000;
inline constexpr uint32_t kCallMissesToEnd = 3;
inline constexpr uint64_t kIdleForAppMs = 3'000;
inline constexpr int64_t kOwnPressWindowMs = 5'000;

struct CaptionThreadInputs {
  OpenCaptionPlatform open_platform;  // called once, on the thread
  settings::MeetingWatch watch;
  std::shared_ptr<MeetingStatusSlot> status;
  std::shared_ptr<EventEmitter> meeting_window;  // "meeting://state" and "meeting://snapshot" go there
  std::shared_ptr<Clock> clock = system_clock();
  std::function<void(int64_t)> pause;  // the switch-on's pauses; a real sleep when empty
  int64_t tick_ms = kCaptionTickMs;
};

// The thread's work without the thread: what one command or one tick does. Tests drive it directly.
class CaptionWorker {
 public:
  // Opens the platform; logs "meeting capture: UI Automation unavailable" once when no tree can be read.
  explicit CaptionWorker(CaptionThreadInputs inputs);

  void handle(CaptionCommand command);
  // One reading of the desktop; the loop runs it only while signed in.
  void tick();
  // How long the loop may wait for a command before the next tick: a tick while a call is followed, until the next
  // scan while none is, and no limit (none) while signed out or while no app may be watched.
  std::optional<int64_t> wait_ms() const;

  bool signed_in() const { return signed_in_; }
  const CaptionThreadState& state() const { return state_; }

 private:
  void handle_command(CaptionCommand command);
  void publish();
  // Reads the captions of the followed call from its tree, or from Live Captions; the snapshot when there is one.
  std::optional<captions::MeetingSnapshot> read_captions(const std::vector<captions::UiaElement>& elements,
                                                         int64_t now_ms);
  // The user's idle time, read only when captions vanish (a failed reading counts as idle for ever).
  uint64_t idle_ms() const;
  std::optional<captions::MeetingSnapshot> read_live_captions(int64_t now_ms);
  void drop_captions();
  std::vector<MeetingWindow> scan(std::span<const captions::MeetingApp> allowed, bool& failed);
  // Whether a due scan could find a call: a watched program runs, or windows were shown or hidden since the last
  // scan. When neither can be told, it could.
  bool scan_could_find_a_call(std::span<const captions::MeetingApp> allowed);
  // The watch is kept only while scans are due from time to time, so that nothing piles up unread meanwhile.
  void drop_window_watch_unless_scanning();
  int64_t now_ms() const;

  CaptionThreadInputs inputs_;
  CaptionPlatform platform_;
  UiaClient client_;
  CaptionThreadState state_;
  settings::MeetingWatch watch_;
  bool signed_in_ = false;
  std::unique_ptr<WindowListWatch> window_watch_;  // none until the first scan after a pause in scanning
  MeetingProgramLook program_look_;
};

// The thread's body: commands as they come, a tick after every full wait without one, until every sender is gone.
void caption_thread_main(CaptionReceiver receiver, CaptionThreadInputs inputs);

// Starts "quv-captions"; the error is the system's reason when no thread could be made.
Expected<sync::NamedThread, std::string> start_caption_thread(CaptionReceiver receiver, CaptionThreadInputs inputs);

}  // namespace quv::app
