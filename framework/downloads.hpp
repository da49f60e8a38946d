// Files the page saves (exports, "Save file"): where they go and under which name. A download lands in the user's
// download folder under a base name of its own that hides nothing, names no other folder and replaces no file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "framework/types.hpp"

namespace quv::fw {

// The user's download folder: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Downloads.
std::filesystem::path user_download_dir();

// A base name made safe from the page's suggestion: no folder part, no control characters, no leading dot (hidden)
// or trailing dot or space, no name the system reserves ("..", "CON", "nul.txt", ...), at most 200 bytes, and
// "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// Creates an empty file for `name` in `dir` that no other file had: "name.ext", else "name (1).ext", "name (2).ext"...
// Creating it exclusively makes the choice and the claim one step, so two downloads never share a file.
Result<std::filesystem::path> reserve_download(const std::filesystem::path& dir, std::string_view name);

}  // namespace quv::fw
