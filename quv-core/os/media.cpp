#include "quv-core/os/media.hpp"

#include <algorithm>

#include "quv-core/os/identify.hpp"

namespace quv {

namespace {

bool is_webview_host(std::string_view name) {
  std::string normalized = normalize_name(name);
  return std::find(kWebviewHostNames.begin(), kWebviewHostNames.end(), normalized) != kWebviewHostNames.end();
}

}  // namespace

std::optional<std::string> attribute_process(uint32_t id, uint32_t own_process_id, const ProcessTable& table,
                                             const std::function<std::optional<std::string>(uint32_t)>& image_name) {
  uint32_t current = id;
  for (int step = 1; step <= kMaxAttributionChain; ++step) {
    if (current == own_process_id) return std::nullopt;
    std::string name;
    uint32_t parent = 0;
    if (auto found = table.find(current); found != table.end()) {
      name = found->second.name;
      parent = found->second.parent_id;
    } else {
      auto looked_up = image_name ? image_name(current) : std::nullopt;
      if (!looked_up) return std::nullopt;
      name = std::move(*looked_up);
    }
    if (is_webview_host(name) && parent != 0 && parent != current) {
      if (step == kMaxAttributionChain) return std::nullopt;
      current = parent;
      continue;
    }
    return name;
  }
  return std::nullopt;
}

MediaUse attribute_media_use(const MediaUseInput& input) {
  MediaUse use;
  if (input.mic_ids.empty() && input.camera_ids.empty()) return use;
  ProcessTable table = input.read_process_table ? input.read_process_table() : ProcessTable{};
  auto pass = [&](const std::vector<uint32_t>& ids, bool& flag) {
    for (uint32_t id : ids) {
      auto user = attribute_process(id, input.own_process_id, table, input.process_image_name);
      if (!user) continue;
      flag = true;
      if (std::find(use.apps.begin(), use.apps.end(), *user) == use.apps.end()) use.apps.push_back(std::move(*user));
    }
  };
  pass(input.mic_ids, use.mic);
  pass(input.camera_ids, use.camera);
  return use;
}

}  // namespace quv
