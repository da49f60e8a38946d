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
  bool listable = true;  // false: process_ids() cannot list them

  std::optional<std::string> image_path(uint32_t process_id) override {
    auto found = paths.find(process_id);
    if (found == paths.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::vector<ProcessRow>> process_rows() override {
    ++row_reads;
    return rows;
  }
  // The processes that run are those with a path.
  std::optional<std::vector<uint32_t>> process_ids() override {
    if (!listable) return std::nullopt;
    std::vector<uint32_t> ids;
    for (const auto& [id, path] : paths) ids.push_back(id);
    return ids;
  }
  uint32_t own_process_id() override { return own_id; }
};

}  // namespace quv::app::fake
