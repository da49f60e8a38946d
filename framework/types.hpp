// Value types shared by the framework's API and its backends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"

namespace quv::fw {

// The toolkit's JSON value: what a command answers, an event or a channel carries reaches the page with its
// members in the order they were put in.
using Json = quv::json::Value;

// A framework failure: a sentence or code for logs and for the page.
struct Error {
  std::string message;
};

template <class T = void>
using Result = quv::Expected<T, Error>;

inline quv::Unexpected<Error> fail(std::string message) { return quv::unexpected(Error{std::move(message)}); }

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct Rect {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const Rect&) const = default;
  bool contains(PhysicalPosition point) const {
    return point.x >= position.x && point.y >= position.y && point.x < position.x + size.width &&
           point.y < position.y + size.height;
  }
};

// A display: its whole area, the part that panels leave free, and its scale (1.5 for 150 %).
struct Monitor {
  std::string name;
  Rect area;
  Rect work_area;
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

enum class Theme { Light, Dark };

inline const char* theme_name(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

}  // namespace quv::fw
