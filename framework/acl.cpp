#include "framework/acl.hpp"

namespace quv::fw {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtracking point for the last '*': linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void PermissionTable::allow(std::string command, Grant grant) { table_[std::move(command)].push_back(std::move(grant)); }

bool PermissionTable::allowed(std::string_view command, std::string_view window_label, bool local) const {
  auto found = table_.find(command);
  if (found == table_.end()) return false;
  for (const Grant& grant : found->second) {
    if (!local || !grant.local) continue;  // remote pages are granted nothing
    for (const std::string& pattern : grant.windows) {
      if (glob_match(pattern, window_label)) return true;
    }
  }
  return false;
}

std::string not_allowed_text(std::string_view command) { return std::string(command) + " not allowed by ACL"; }

}  // namespace quv::fw
