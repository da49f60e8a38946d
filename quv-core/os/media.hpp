// Who uses the microphone and the camera: process ids reported by the system, attributed to the application a
// person would name. The program itself never counts, nor do embedded-browser hosts that descend from it; a call
// in a browser built on such a host counts for the browser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quv-core/os/sources.hpp"

namespace quv {

struct ProcessEntry {
  uint32_t parent_id = 0;
  std::string name;  // executable file name
};

using ProcessTable = std::unordered_map<uint32_t, ProcessEntry>;

// Normalised names of embedded-browser host processes, whose use is attributed to an ancestor.
inline constexpr std::array<std::string_view, 2> kWebviewHostNames = {"msedgewebview2", "webkitwebprocess"};

// The id itself and at most seven ancestors are examined.
inline constexpr int kMaxAttributionChain = 8;

struct MediaUseInput {
  std::vector<uint32_t> mic_ids;  // may repeat
  std::vector<uint32_t> camera_ids;
  uint32_t own_process_id = 0;
  // Read at most once per call, and only when some id needs a name; an empty table when unreadable.
  std::function<ProcessTable()> read_process_table;
  // The image file name of a process missing from the table.
  std::function<std::optional<std::string>(uint32_t)> process_image_name;
};

// The user of one id, or none when it is the program itself, unnamed, or a chain of hosts too long to follow.
std::optional<std::string> attribute_process(uint32_t id, uint32_t own_process_id, const ProcessTable& table,
                                             const std::function<std::optional<std::string>(uint32_t)>& image_name);

MediaUse attribute_media_use(const MediaUseInput& input);

}  // namespace quv
