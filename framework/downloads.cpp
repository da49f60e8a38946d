#include "framework/downloads.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "quv-core/text/text.hpp"

namespace quv::fw {

namespace {

// Room is left for the " (n)" of a numbered name within every file system's 255-byte limit.
constexpr size_t kMaxNameBytes = 200;
constexpr size_t kMaxExtensionBytes = 16;
constexpr int kMaxNumbered = 9999;

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// Characters a name must not carry: controls, and the direction overrides that can make "exe.txt" read as "txt.exe".
bool hidden_character(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Names Windows keeps for devices, whatever follows a dot: a file copied there under such a name cannot be opened.
bool device_name(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view reserved : plain) {
    if (stem == reserved) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

// Cuts a name to `limit` bytes at a character boundary.
std::string clip_bytes(std::string_view text, size_t limit) {
  size_t end = 0;
  for (size_t at = 0; at < text.size();) {
    quv::next_code_point(text, at);
    if (at > limit) break;
    end = at;
  }
  return std::string(text.substr(0, end));
}

// "report.csv" → {"report", ".csv"}; a name without a usable extension keeps it all in the stem.
std::pair<std::string, std::string> split_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || name.size() - dot > kMaxExtensionBytes) {
    return {std::string(name), ""};
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

}  // namespace

std::filesystem::path user_download_dir() {
  const std::filesystem::path home = home_dir();
  std::filesystem::path config = home / ".config";
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/') config = value;
  // Lines of the form XDG_DOWNLOAD_DIR="$HOME/Downloads" or ="/absolute/path".
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.starts_with("$HOME")) {
      std::string rest = unescaped.substr(5);
      if (rest.empty()) return home;
      if (rest.front() == '/') return home / rest.substr(1);
    } else if (!unescaped.empty() && unescaped.front() == '/') {
      return unescaped;
    }
  }
  return home / "Downloads";
}

std::string safe_download_name(std::string_view suggested) {
  // Only the last element of a path counts, whichever separator the page used.
  size_t separator = suggested.find_last_of("/\\");
  std::string_view base = separator == std::string_view::npos ? suggested : suggested.substr(separator + 1);
  std::string name;
  for (size_t at = 0; at < base.size();) {
    char32_t c = quv::next_code_point(base, at);
    if (!hidden_character(c)) quv::append_utf8(name, c);
  }
  // No leading dot (a hidden file, or "." and ".."), no trailing dot or space (which some systems drop).
  size_t first = name.find_first_not_of(". ");
  size_t last = name.find_last_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty()) name = "download";
  if (device_name(name)) name.insert(name.begin(), '_');
  if (name.size() > kMaxNameBytes) {
    auto [stem, extension] = split_extension(name);
    name = clip_bytes(stem, kMaxNameBytes - extension.size()) + extension;
  }
  return name;
}

Result<std::filesystem::path> reserve_download(const std::filesystem::path& dir, std::string_view name) {
  auto [stem, extension] = split_extension(name);
  for (int number = 0; number <= kMaxNumbered; ++number) {
    std::string candidate = number == 0 ? std::string(name) : stem + " (" + std::to_string(number) + ")" + extension;
    std::filesystem::path path = dir / candidate;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return fail("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  return fail("no free name for " + std::string(name) + " in " + dir.string());
}

}  // namespace quv::fw
