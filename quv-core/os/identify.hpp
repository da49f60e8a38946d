// Turns raw process names and window titles into the identities the tracker records: a canonical application
// name, whether it is a browser or a meeting application, and the web site a browser shows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quv {

inline constexpr std::array<std::string_view, 19> MEETING_APPS = {
    "zoom",          "lync",           "teams",           "slack",
    "webex",         "skype",          "signal",          "zoom.us",
    "discord",       "ms-teams",       "facetime",        "whatsapp",
    "telegram",      "whatsapp.root",  "microsoft teams", "ciscocollabhost",
    "cisco webex meetings", "microsoft teams classic", "microsoft teams (work or school)",
};

inline constexpr std::array<std::string_view, 23> BROWSERS = {
    "arc",           "zen",            "brave",           "opera",
    "orion",         "chrome",         "msedge",          "safari",
    "firefox",       "vivaldi",        "chromium",        "waterfox",
    "librewolf",     "duckduckgo",     "zen browser",     "brave browser",
    "google chrome", "microsoft edge", "firefox nightly", "google chrome beta",
    "google chrome canary", "firefox developer edition", "safari technology preview",
};

// The same programs where Linux names their processes otherwise (the file name of the running image): Debian's
// Firefox runs as firefox-esr, Vivaldi as vivaldi-bin, GNOME Web as epiphany. Chrome (chrome), Chromium, Brave,
// Opera, Edge (msedge), Zoom, Slack, Discord and Teams run under the names above already.
inline constexpr std::array<std::string_view, 4> LINUX_MEETING_APPS = {
    "skypeforlinux", "signal-desktop", "telegram-desktop", "teams-for-linux",
};

inline constexpr std::array<std::string_view, 7> LINUX_BROWSERS = {
    "firefox-esr", "firefox-bin", "chromium-browser", "vivaldi-bin", "epiphany", "falkon", "konqueror",
};

// A Linux process name beside the short name a user knows the program by, which is also what the program records on
// the other platforms: Debian's firefox-esr is "firefox" as firefox.exe is, GNOME's terminal draws its windows from
// gnome-terminal-server, and every LibreOffice window belongs to soffice.bin. A privacy entry typed either way covers
// both names.
struct ProgramAlias {
  std::string_view process;
  std::string_view short_name;
};

inline constexpr std::array<ProgramAlias, 10> LINUX_PROGRAM_ALIASES = {{
    {"firefox-esr", "firefox"},
    {"firefox-bin", "firefox"},
    {"chromium-browser", "chromium"},
    {"vivaldi-bin", "vivaldi"},
    {"skypeforlinux", "skype"},
    {"signal-desktop", "signal"},
    {"telegram-desktop", "telegram"},
    {"teams-for-linux", "teams"},
    {"gnome-terminal-server", "gnome-terminal"},
    {"soffice.bin", "libreoffice"},
}};

// Trimmed of Unicode white space, fully lower-cased, then one trailing ".exe" and after it one leading "www."
// removed.
std::string normalize_name(std::string_view name);

bool is_meeting_app(std::string_view name);
bool is_browser(std::string_view name);

// The short name of a normalised Linux process name of the alias table; none for every other name.
std::optional<std::string_view> program_short_name(std::string_view normalized_name);

// The application a window or a microphone user is recorded as, from the file name of its process image: the short
// name where the alias table knows the process, else the name as the system reports it.
std::string program_name(std::string image_name);

// The lower-cased title cut at every character that is neither alphabetic nor numeric; no empty words.
std::vector<std::string> title_words(std::string_view text);

// The web host a browser title or an address text names: the first token written as an http(s) address with a
// valid host, else the last bare host name; a lower-case ASCII host under a listed public suffix, sub-domains kept.
std::optional<std::string> domain_from_address(std::string_view text);

}  // namespace quv
