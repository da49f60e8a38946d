// The resolved permission table: which window may call which framework or plugin command.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quv::fw {

struct Grant {
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over webview labels (unused: one webview per window)
  bool local = true;                  // granted to the embedded page; no remote page is ever granted anything
};

// Glob match with '*' (any run, possibly empty) and '?' (any one byte); everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

class PermissionTable {
 public:
  void allow(std::string command, Grant grant);
  // True when one grant of `command` names a pattern matching `window_label` and admits the caller's origin.
  bool allowed(std::string_view command, std::string_view window_label, bool local) const;
  std::size_t size() const { return table_.size(); }
  const std::map<std::string, std::vector<Grant>, std::less<>>& entries() const { return table_; }

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> table_;
};

// The refusal text of a command that a window is not granted.
std::string not_allowed_text(std::string_view command);

}  // namespace quv::fw
