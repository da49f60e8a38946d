// The one logging facility: every line has a level and a target (the module it comes from, such as
// "quv_desktop_lib::tracking") and goes to standard output and, once `init` named one, a size-limited log file.
// Lines are lower-case phrases; tokens, codes, cookies and credentials are never logged.
//
//   quv::log::info("quv_desktop_lib::tracking", "tracker started");
//   quv::log::warn(kTarget, "another account's meeting writes deleted at sign-in: {}", n);
//
// The format string is checked at compile time; text from outside goes in as an argument, never as the format.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quv-core/expected/expected.hpp"

namespace quv::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

// Lower-case name as written in log lines ("trace", "debug", "info", "warning", "error", "off").
std::string_view level_name(Level level);

struct Options {
  Level level = Level::Info;    // records below this level are dropped
  bool to_stdout = true;
  std::filesystem::path file;   // empty: no log file; its directory is created when missing
  size_t max_file_bytes = 40'000;
  size_t older_files_kept = 1;  // "<name>.1.<ext>" holds the previous file's lines
};

// Replaces the process's outputs and level. When the file cannot be opened the error text comes back and
// logging carries on with the other outputs. Before any call: standard output at level Info.
Expected<void, std::string> init(const Options& options);

void set_level(Level level);
Level level();
bool enabled(Level level);

// Writes one record. A message longer than 16,000 bytes is clipped (at a character boundary) so that a single
// record can never take the log file over its size limit.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Trace)) write(Level::Trace, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Debug)) write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Info)) write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Warn)) write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Error)) write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}

// A module's logger, its target fixed once. A file's own logger is named after the file, as files are compiled
// together in batches: `constexpr quv::log::Logger kMeetingUploadLog{"quv_desktop_lib::meeting"};`.
class Logger {
 public:
  constexpr explicit Logger(std::string_view target) : target_(target) {}
  std::string_view target() const { return target_; }

  template <class... Args>
  void trace(fmt::format_string<Args...> format, Args&&... args) const {
    log::trace(target_, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    log::debug(target_, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    log::info(target_, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    log::warn(target_, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    log::error(target_, format, std::forward<Args>(args)...);
  }

 private:
  std::string_view target_;
};

// One record as a Capture saw it.
struct Record {
  Level level;
  std::string target;
  std::string message;
  bool operator==(const Record&) const = default;
};

// For tests: while alive, receives every record that passes the level, besides the normal outputs.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Record> records() const;
  bool contains(Level level, std::string_view target, std::string_view message) const;
  void clear();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quv::log
