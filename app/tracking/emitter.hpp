// What the tracker needs of the application handle: the settings store, and emitting events to the interface's
// windows and the program's own listeners.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "quv-core/expected/expected.hpp"
#include "quv-core/settings/settings.hpp"

namespace quv::app {

inline constexpr std::string_view kTrackerStatusEvent = "tracker://status";
inline constexpr std::string_view kWifiChangedEvent = "wifi://changed";

// Emits one event with its JSON payload to every window and to the program's own listeners. The tracker calls it
// while the main thread may be waiting for the tracker's answer, so an implementation never waits on the main
// thread: whatever a listener has to do there is posted, not awaited.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual Expected<void, std::string> emit(std::string_view event, std::string payload_json) = 0;
};

// The tracker's view of the application handle.
struct TrackerApp {
  std::shared_ptr<settings::StoreProvider> settings;
  std::shared_ptr<EventEmitter> events;
};

}  // namespace quv::app
