// Memory of a program as the benchmarks report it: PSS summed over a process and every process under it, so that
// shared libraries and shared memory count once over the whole tree. Children started from any of a process's
// threads count, and so do those under a sandbox's helper processes.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/linux/proc_process.hpp"

namespace quv::bench {

struct TreeMemory {
  long pss_kib = 0;
  int processes = 0;
  int unreadable = 0;  // processes whose smaps_rollup could not be read: counted as nothing
};

// PSS of one process in KiB; none when its smaps_rollup cannot be read.
inline std::optional<long> process_pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Pss:")) return std::atol(line.c_str() + 4);
  }
  return std::nullopt;
}

inline TreeMemory tree_pss(int root) {
  std::map<int, std::vector<int>> children;
  auto rows = quv::app::linux_platform::ProcProcessInfo().process_rows();
  for (const quv::app::ProcessRow& row : rows.value_or(std::vector<quv::app::ProcessRow>{})) {
    children[static_cast<int>(row.parent_id)].push_back(static_cast<int>(row.id));
  }
  TreeMemory memory;
  std::vector<int> pending{root};
  while (!pending.empty()) {
    int pid = pending.back();
    pending.pop_back();
    ++memory.processes;
    if (auto pss = process_pss_kib(pid)) {
      memory.pss_kib += *pss;
    } else {
      ++memory.unreadable;
    }
    for (int child : children[pid]) pending.push_back(child);
  }
  return memory;
}

}  // namespace quv::bench
