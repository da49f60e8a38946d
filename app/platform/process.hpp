// Processes as the tracker needs them: an image name for a process id, the process tree, and our own id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quv-core/os/media.hpp"

namespace quv::app {

struct ProcessRow {
  uint32_t id = 0;
  uint32_t parent_id = 0;
  std::string name;  // executable file name
  bool operator==(const ProcessRow&) const = default;
};

class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  // The full path of the process's image, none when the process cannot be opened or queried.
  virtual std::optional<std::string> image_path(uint32_t process_id) = 0;
  // Every process with its parent, in the system's order; none when no snapshot can be taken.
  virtual std::optional<std::vector<ProcessRow>> process_rows() = 0;
  // The ids of every process, in the system's order; none when they cannot be listed. By default those of
  // process_rows(); a system that can list the ids alone does so.
  virtual std::optional<std::vector<uint32_t>> process_ids();
  virtual uint32_t own_process_id() = 0;
};

// The last component of the image path after the final "\" or "/", letter case and extension kept; none when
// the process has no readable path or the component is empty.
std::optional<std::string> process_image_name(ProcessInfo& processes, uint32_t process_id);

inline constexpr size_t kMaxProcessRows = 65'536;

// The process table by id: a later row with the same id replaces an earlier one; at most 65,536 rows are read.
ProcessTable process_table(ProcessInfo& processes);

}  // namespace quv::app
