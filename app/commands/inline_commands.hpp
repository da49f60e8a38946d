// The commands the dispatchers answer themselves: the application information, the tracker's status and resume,
// the keywords, the platform stubs and the meeting window's placement.
#pragma once

#include <cstdint>
#include <string>

#include "app/commands/command_table.hpp"
#include "framework/types.hpp"
#include "quv-core/expected/expected.hpp"

namespace quv::app {

// Where the meeting window goes: its top-left corner and size in physical pixels.
struct Placement {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Placement&) const = default;
};

// The wanted logical size placed against the bottom-right corner of a work area (physical pixels) at `scale`, with
// a margin of 16 logical pixels to the right and bottom edges, and never larger than the room left.
Placement bottom_right_placement(const fw::Rect& work_area, double scale, double wanted_width, double wanted_height);

// The argument `fit` of "meeting_window_fit".
struct Fit {
  double width = 0;
  double height = 0;
  bool visible = false;
};
// An object (unknown keys ignored) or an array of the three values in order.
quv::Expected<Fit, std::string> read_fit(const Json& value);

Outcome tracker_status_command(const fw::Invoke& call);
Outcome tracking_resume_command(const fw::Invoke& call);
Outcome keywords_set_command(const fw::Invoke& call);
Outcome wifi_open_settings_command(const fw::Invoke& call);
Outcome accessibility_command(const fw::Invoke& call);
Outcome meeting_window_fit_command(const fw::Invoke& call);

}  // namespace quv::app
