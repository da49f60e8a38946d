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

// Trimmed of Unicode white space, fully lower-cased, then one trailing ".exe" and after it one leading "www."
// removed.
std::string normalize_name(std::string_view name);

bool is_meeting_app(std::string_view name);
bool is_browser(std::string_view name);

// The lower-cased title cut at every character that is neither alphabetic nor numeric; no empty words.
std::vector<std::string> title_words(std::string_view text);

// The web host a browser title or an address text names: the first token written as an http(s) address with a
// valid host, else the last bare host name; a lower-case ASCII host under a listed public suffix, sub-domains kept.
std::optional<std::string> domain_from_address(std::string_view text);

}  // namespace quv
