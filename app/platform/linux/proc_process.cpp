#include "app/platform/linux/proc_process.hpp"

#include <limits.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>

namespace quv::app::linux_platform {

namespace {

// TASK_COMM_LEN less its terminating zero.
constexpr size_t kKernelNameBytes = 15;

}  // namespace

std::optional<uint32_t> parse_process_id(std::string_view text) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<ProcessRow> parse_proc_stat(uint32_t process_id, std::string_view line) {
  size_t open = line.find('(');
  size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  // " <state> <ppid> ..."
  size_t state = rest.find_first_not_of(' ');
  if (state == std::string_view::npos) return std::nullopt;
  size_t parent_begin = rest.find_first_not_of(' ', rest.find(' ', state));
  if (parent_begin == std::string_view::npos) return std::nullopt;
  size_t parent_end = rest.find(' ', parent_begin);
  const size_t parent_length = parent_end == std::string_view::npos ? std::string_view::npos : parent_end - parent_begin;
  auto parent = parse_process_id(rest.substr(parent_begin, parent_length));
  if (!parent) return std::nullopt;
  return ProcessRow{process_id, *parent, std::string(line.substr(open + 1, close - open - 1))};
}

std::optional<std::string> ProcProcessInfo::image_path(uint32_t process_id) {
  // One call of the system's for the link: the caption thread reads every process's image each time it looks for
  // a meeting program.
  const std::string link = (proc_ / std::to_string(process_id) / "exe").native();
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
  std::string path(target, static_cast<size_t>(length));
  // The kernel marks an image replaced on disk since the start.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::optional<std::vector<ProcessRow>> ProcProcessInfo::process_rows() {
  const auto ids = process_ids();
  if (!ids) return std::nullopt;
  std::vector<ProcessRow> rows;
  for (uint32_t id : *ids) {
    std::ifstream stat(proc_ / std::to_string(id) / "stat");
    std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    auto row = parse_proc_stat(id, line);
    if (!row) continue;
    // The kernel keeps 15 bytes of the name: telegram-desktop reads as "telegram-deskto". The image's file name
    // completes it when it begins with what the kernel kept (a process that renamed itself keeps its own name).
    if (row->name.size() == kKernelNameBytes) {
      if (auto path = image_path(id)) {
        const std::string file_name = std::filesystem::path(*path).filename().string();
        if (file_name.size() > row->name.size() && file_name.starts_with(row->name)) row->name = file_name;
      }
    }
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::optional<std::vector<uint32_t>> ProcProcessInfo::process_ids() {
  std::error_code error;
  std::filesystem::directory_iterator entries(proc_, error);
  if (error) return std::nullopt;
  std::vector<uint32_t> ids;
  for (const auto& entry : entries) {
    if (auto id = parse_process_id(entry.path().filename().native())) ids.push_back(*id);
    if (ids.size() >= kMaxProcessRows) break;
  }
  return ids;
}

uint32_t ProcProcessInfo::own_process_id() { return static_cast<uint32_t>(::getpid()); }

}  // namespace quv::app::linux_platform
