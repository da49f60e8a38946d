// A scriptable process list: image paths by id, the process tree and our own id.
#pragma once

#include <map>

#include "app/platform/process.hpp"

namespace quv::app::fake {

class FakeProcessInfo : public ProcessInfo {
 public:
  std::map<uint32_t, std::string> paths;        // ids missing here cannot be opened
  std::optional<std::vector<ProcessRow>> rows;  // none: no snapshot
  uint32_t own_id = 1;
  int row_reads = 0;

  std::optional<std::string> image_path(uint32_t process_id) override {
    auto found = paths.find(process_id);
    if (found == paths.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::vector<ProcessRow>> process_rows() override {
    ++row_reads;
    return rows;
  }
  uint32_t own_process_id() override { return own_id; }
};

}  // namespace quv::app::fake
