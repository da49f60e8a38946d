// Starting Windows Live Captions: the program by its absolute path, or, where it cannot be started, the key chord
// Win+Ctrl+L injected into the system's input stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "quv-core/os/sources.hpp"

namespace quv::app {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Starts the program at an absolute path, without arguments, with the standard handles and environment
  // inherited, and lets a detached waiter reap it; the caller does not wait.
  virtual PlatformResult<void> start_detached(const std::filesystem::path& program) = 0;
};

struct KeyInput {
  uint16_t virtual_key = 0;
  bool up = false;
  bool operator==(const KeyInput&) const = default;
};

class KeyboardInput {
 public:
  virtual ~KeyboardInput() = default;
  // Injects the inputs in one call; the number the system inserted.
  virtual PlatformResult<size_t> send(std::span<const KeyInput> inputs) = 0;
};

inline constexpr uint16_t kVirtualKeyLeftWindows = 0x5B;
inline constexpr uint16_t kVirtualKeyControl = 0x11;
inline constexpr uint16_t kVirtualKeyL = 0x4C;

// Win+Ctrl+L as six inputs: the three keys down in order, then up in reverse order.
inline constexpr KeyInput kLiveCaptionsChord[6] = {
    {kVirtualKeyLeftWindows, false}, {kVirtualKeyControl, false}, {kVirtualKeyL, false},
    {kVirtualKeyL, true},            {kVirtualKeyControl, true},   {kVirtualKeyLeftWindows, true},
};

struct LiveCaptionsStarter {
  std::shared_ptr<ProgramLauncher> programs;
  std::shared_ptr<KeyboardInput> keyboard;
  std::optional<std::filesystem::path> program;  // where the system keeps Live Captions; none where it has none
};

// Starts the program when its absolute path is known and it starts; otherwise sends the chord and answers whether
// all six inputs were inserted. A relative path is never run: it would be looked up in the working directory and
// the search path, where anyone could have put a program of that name.
bool start_live_captions(const LiveCaptionsStarter& starter);

}  // namespace quv::app
