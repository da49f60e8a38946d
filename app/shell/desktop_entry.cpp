#include "app/shell/desktop_entry.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/plugins/desktop.hpp"
#include "framework/plugins/system.hpp"
#include "quv-core/files/files.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {

namespace {

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

std::string scheme_type(std::string_view scheme) { return "x-scheme-handler/" + std::string(scheme); }

// A line without its line end, trimmed of blanks as the desktop entry format reads keys and group headers.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool is_group_header(std::string_view line) {
  line = trimmed(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::string_view key_of(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || line.front() == '#') return {};
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return trimmed(line.substr(0, equals));
}

std::optional<std::string> read_text(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  if (!std::filesystem::is_regular_file(path, error)) {
    if (!error) error = std::make_error_code(std::errc::is_a_directory);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    error = std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  return text;
}

// Replaces `path` with `text` unless it holds that already; true when it wrote.
fw::Result<bool> write_when_changed(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  const auto current = read_text(path, error);
  if (error) return fw::fail("cannot read " + path.string() + ": " + error.message());
  if (current == text) return false;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!error) error = files::replace_file(path, text);
  if (error) return fw::fail("cannot write " + path.string() + ": " + error.message());
  return true;
}

}  // namespace

std::string application_entry_text(const ApplicationEntry& entry) {
  std::string mime_types;
  for (const std::string& scheme : entry.schemes) mime_types += scheme_type(scheme) + ";";
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entry.name +
         "\nExec=" + fw::desktop_exec_quote(entry.executable) +
         " %u\nTerminal=false\nNoDisplay=true\nStartupNotify=false\nDBusActivatable=true\nMimeType=" + mime_types +
         "\n";
}

std::string with_default_handlers(std::string_view mimeapps, std::span<const std::string> schemes,
                                  std::string_view desktop_id) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < mimeapps.size();) {
    size_t end = mimeapps.find('\n', start);
    if (end == std::string_view::npos) end = mimeapps.size();
    lines.push_back(mimeapps.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> wanted;
  for (const std::string& scheme : schemes) wanted.push_back(scheme_type(scheme) + "=" + std::string(desktop_id));
  std::vector<bool> written(schemes.size(), false);

  std::vector<std::string_view> out;
  bool in_defaults = false;
  bool in_first_defaults = false;
  // Just after the first defaults group's last entry: where the keys it lacks go.
  std::optional<size_t> insert_at;
  for (std::string_view line : lines) {
    if (is_group_header(line)) {
      in_defaults = trimmed(line) == kDefaultsGroup;
      in_first_defaults = in_defaults && !insert_at;
      out.push_back(line);
      if (in_first_defaults) insert_at = out.size();
      continue;
    }
    const std::string_view key = in_defaults ? key_of(line) : std::string_view();
    size_t scheme = 0;
    while (scheme < schemes.size() && (key.empty() || key != scheme_type(schemes[scheme]))) ++scheme;
    if (scheme == schemes.size()) {
      out.push_back(line);
    } else if (!written[scheme]) {  // a repeated key is dropped
      out.push_back(wanted[scheme]);
      written[scheme] = true;
    }
    if (in_first_defaults && !key.empty()) insert_at = out.size();
  }
  std::vector<std::string_view> missing;
  for (size_t i = 0; i < schemes.size(); ++i) {
    if (!written[i]) missing.push_back(wanted[i]);
  }
  if (insert_at) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insert_at), missing.begin(), missing.end());
  } else if (!missing.empty()) {
    if (!out.empty() && !trimmed(out.back()).empty()) out.push_back("");
    out.push_back(kDefaultsGroup);
    out.insert(out.end(), missing.begin(), missing.end());
  }
  std::string text;
  for (std::string_view line : out) {
    text += line;
    text += '\n';
  }
  return text;
}

fw::Result<bool> install_link_handler(const ApplicationEntry& entry, std::string_view identifier,
                                      const std::filesystem::path& data_home,
                                      const std::filesystem::path& config_home) {
  const std::string desktop_id = std::string(identifier) + ".desktop";
  auto wrote_entry =
      write_when_changed(data_home / "applications" / desktop_id, application_entry_text(entry));
  if (!wrote_entry) return wrote_entry;

  std::filesystem::path mimeapps = config_home / "mimeapps.list";
  std::error_code error;
  // A list kept elsewhere and linked here (a dotfiles folder) keeps its link: the file it names is written.
  if (std::filesystem::symlink_status(mimeapps, error).type() == std::filesystem::file_type::symlink) {
    mimeapps = std::filesystem::weakly_canonical(mimeapps, error);
    if (error) return fw::fail("cannot follow " + (config_home / "mimeapps.list").string() + ": " + error.message());
  }
  const auto current = read_text(mimeapps, error);
  if (error) return fw::fail("cannot read " + mimeapps.string() + ": " + error.message());
  auto wrote_list = write_when_changed(mimeapps, with_default_handlers(current.value_or(""), entry.schemes, desktop_id));
  if (!wrote_list) return wrote_list;
  return *wrote_entry || *wrote_list;
}

fw::Result<bool> install_link_handler(const fw::AppHandle& app) {
  const auto* links = app.plugin<fw::DeepLinkPlugin>("deep-link");
  if (links == nullptr || links->schemes().empty()) return false;
  const std::string& product = app.context().package.product_name;
  ApplicationEntry entry{product.empty() ? app.config().identifier : product, app.executable_path(),
                         links->schemes()};
  // The data directory is <data home>/<identifier>.
  return install_link_handler(entry, app.config().identifier, app.app_data_dir().parent_path(), app.config_dir());
}

}  // namespace quv::app
