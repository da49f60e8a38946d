#include "app/platform/process.hpp"

#include "quv-core/text/text.hpp"

namespace quv::app {

std::optional<std::string> process_image_name(ProcessInfo& processes, uint32_t process_id) {
  auto path = processes.image_path(process_id);
  if (!path) return std::nullopt;
  size_t separator = path->find_last_of("\\/");
  std::string name = separator == std::string::npos ? *path : path->substr(separator + 1);
  if (name.empty()) return std::nullopt;
  return to_valid_utf8(name);
}

std::optional<std::vector<uint32_t>> ProcessInfo::process_ids() {
  auto rows = process_rows();
  if (!rows) return std::nullopt;
  std::vector<uint32_t> ids;
  ids.reserve(rows->size());
  for (const ProcessRow& row : *rows) ids.push_back(row.id);
  return ids;
}

ProcessTable process_table(ProcessInfo& processes) {
  ProcessTable table;
  auto rows = processes.process_rows();
  if (!rows) return table;
  size_t read = 0;
  for (auto& row : *rows) {
    if (read++ >= kMaxProcessRows) break;
    table[row.id] = ProcessEntry{row.parent_id, to_valid_utf8(row.name)};
  }
  return table;
}

}  // namespace quv::app
