// Accelerator texts of global shortcuts ("Alt+Backquote", "Ctrl+Alt+Backquote"): modifier names and one key name
// joined by "+".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/types.hpp"

namespace quv::fw {

struct Hotkey {
  enum Modifier : uint8_t { Ctrl = 1, Alt = 2, Shift = 4, Super = 8 };
  uint8_t modifiers = 0;
  std::string key;     // the canonical key name: "Backquote", "A", "F5", "Space"
  std::string keysym;  // the X key symbol name: "grave", "a", "F5", "space"
  bool operator==(const Hotkey&) const = default;
  // "<Control><Alt>grave", the form the X key grabber reads.
  std::string x_accelerator() const;
};

Result<Hotkey> parse_hotkey(std::string_view accelerator);

}  // namespace quv::fw
