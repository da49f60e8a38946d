// Processes read from /proc: image paths from the exe link, names and parents from the stat line.
#pragma once

#include <filesystem>

#include "app/platform/process.hpp"

namespace quv::app::linux_platform {

class ProcProcessInfo : public ProcessInfo {
 public:
  explicit ProcProcessInfo(std::filesystem::path proc = "/proc") : proc_(std::move(proc)) {}

  std::optional<std::string> image_path(uint32_t process_id) override;
  std::optional<std::vector<ProcessRow>> process_rows() override;
  // The names of the folders alone, no file of theirs read.
  std::optional<std::vector<uint32_t>> process_ids() override;
  uint32_t own_process_id() override;

 private:
  std::filesystem::path proc_;
};

// A process id as /proc names its directories: decimal digits only.
std::optional<uint32_t> parse_process_id(std::string_view text);

// The command name and parent id of one "/proc/<pid>/stat" line; none when the line is malformed. The name sits
// in parentheses and may itself hold parentheses and blanks, so it ends at the last ")".
std::optional<ProcessRow> parse_proc_stat(uint32_t process_id, std::string_view line);

}  // namespace quv::app::linux_platform
