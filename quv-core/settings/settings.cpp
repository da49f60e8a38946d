#include "quv-core/settings/settings.hpp"

#include <algorithm>

#include "quv-core/events/event.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv::settings {

namespace {

constexpr log::Logger kSettingsLog{kLogTarget};

json::Value string_array(const std::vector<std::string>& texts) {
  json::Value array = json::Value::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

json::Value optional_integer(const std::optional<int64_t>& number) {
  return number ? json::Value(*number) : json::Value(nullptr);
}

// An optional list member: empty when absent; any other value than an array of strings breaks the rules.
std::optional<std::vector<std::string>> optional_string_list(const json::Value& object, std::string_view key) {
  if (json::find_member(object, key) == nullptr) return std::vector<std::string>{};
  auto list = json::get_string_array(object, key);
  if (!list) return std::nullopt;
  return std::move(*list);
}

// An optional bool member: `fallback` when absent.
std::optional<bool> optional_bool(const json::Value& object, std::string_view key, bool fallback) {
  if (json::find_member(object, key) == nullptr) return fallback;
  auto flag = json::get_bool(object, key);
  if (!flag) return std::nullopt;
  return *flag;
}

std::optional<WifiPlace> read_place(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = json::get_string(value, "id");
  auto names = optional_string_list(value, "wifi_names");
  if (!id || !names) return std::nullopt;
  return WifiPlace{std::move(*id), std::move(*names)};
}


}  // namespace

json::Value to_value(const PrivacyLists& privacy) {
  return json::Value{{"excluded", string_array(privacy.excluded)}, {"private", string_array(privacy.private_)}};
}

json::Value to_value(const StoredPause& pause) {
  return json::Value{{"paused", pause.paused},
                     {"until_ms", optional_integer(pause.until_ms)},
                     {"changed_at_ms", optional_integer(pause.changed_at_ms)},
                     {"pending", pause.pending}};
}

json::Value to_value(const PlaceList& places) {
  json::Value list = json::Value::array();
  for (const auto& place : places.places) {
    list.push_back(json::Value{{"id", place.id}, {"wifi_names", string_array(place.wifi_names)}});
  }
  return json::Value{{"places", std::move(list)}, {"on", places.on}};
}

json::Value to_value(const MeetingWatch& watch) {
  return json::Value{{"on", watch.on},
                     {"teams", watch.teams},
                     {"zoom", watch.zoom},
                     {"live_captions", watch.live_captions},
                     {"offered", watch.offered}};
}

json::Value keywords_value(const std::vector<std::string>& keywords) { return string_array(keywords); }

json::Value shortcut_value(const std::optional<std::string>& shortcut) {
  return shortcut ? json::Value(*shortcut) : json::Value(nullptr);
}

std::optional<PrivacyLists> read_privacy(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto excluded = optional_string_list(value, "excluded");
  auto private_ = optional_string_list(value, "private");
  if (!excluded || !private_) return std::nullopt;
  return PrivacyLists{std::move(*excluded), std::move(*private_)};
}

std::optional<StoredPause> read_pause(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto paused = json::get_bool(value, "paused");
  auto until_ms = json::get_optional_i64(value, "until_ms");
  auto changed_at_ms = json::get_optional_i64(value, "changed_at_ms");
  auto pending = json::get_bool(value, "pending");
  if (!paused || !until_ms || !changed_at_ms || !pending) return std::nullopt;
  return StoredPause{*paused, *until_ms, *changed_at_ms, *pending};
}

std::optional<std::vector<std::string>> read_keywords(const json::Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> keywords;
  for (const auto& entry : value) {
    if (!entry.is_string()) return std::nullopt;
    keywords.push_back(entry.get<std::string>());
  }
  return keywords;
}

std::optional<std::optional<std::string>> read_shortcut(const json::Value& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return std::nullopt;
  return std::optional<std::string>(value.get<std::string>());
}

std::optional<PlaceList> read_places(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  PlaceList list;
  if (const json::Value* places = json::find_member(value, "places")) {
    if (!places->is_array()) return std::nullopt;
    for (const auto& entry : *places) {
      auto place = read_place(entry);
      if (!place) return std::nullopt;
      list.places.push_back(std::move(*place));
    }
  }
  auto on = optional_bool(value, "on", false);
  if (!on) return std::nullopt;
  list.on = *on;
  return list;
}

std::optional<MeetingWatch> read_meeting_watch(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  MeetingWatch defaults;
  auto on = optional_bool(value, "on", defaults.on);
  auto teams = optional_bool(value, "teams", defaults.teams);
  auto zoom = optional_bool(value, "zoom", defaults.zoom);
  auto live_captions = optional_bool(value, "live_captions", defaults.live_captions);
  auto offered = optional_bool(value, "offered", defaults.offered);
  if (!on || !teams || !zoom || !live_captions || !offered) return std::nullopt;
  return MeetingWatch{*on, *teams, *zoom, *live_captions, *offered};
}

PlaceList sanitize_places(const std::vector<WifiPlace>& places, bool on) {
  PlaceList cleaned;
  cleaned.on = on;
  for (const auto& place : places) {
    if (cleaned.places.size() >= kMaxPlaces) break;
    if (!is_uuid_text(place.id)) continue;
    bool repeated = std::any_of(cleaned.places.begin(), cleaned.places.end(),
                                [&](const WifiPlace& kept) { return ascii_iequals(kept.id, place.id); });
    if (repeated) continue;
    std::vector<std::string> names;
    for (const auto& name : place.wifi_names) {
      std::string_view trimmed = trim_white_space(name);
      if (trimmed.empty() || std::find(names.begin(), names.end(), trimmed) != names.end()) continue;
      names.emplace_back(trimmed);
    }
    if (names.size() > kMaxPlaceNames) names.resize(kMaxPlaceNames);
    if (names.empty()) continue;
    cleaned.places.push_back(WifiPlace{ascii_lower(place.id), std::move(names)});
  }
  return cleaned;
}

void warn_unreadable(std::string_view key) { kSettingsLog.warn("stored {} unreadable: using the default", key); }

DesktopSettings load_settings(StoreProvider& provider) {
  DesktopSettings settings;
  auto store = provider.settings_store();
  if (!store) {
    kSettingsLog.warn("settings store unavailable: starting from defaults");
    settings.places = sanitize_places(settings.places.places, settings.places.on);
    return settings;
  }
  KeyValueStore& values = **store;
  if (auto privacy = read_setting(values, kPrivacyKey, &read_privacy)) settings.privacy = std::move(*privacy);
  if (auto pause = read_setting(values, kPauseKey, &read_pause)) settings.pause = *pause;
  if (auto keywords = read_setting(values, kKeywordsKey, &read_keywords)) settings.keywords = std::move(*keywords);
  if (auto shortcut = read_setting(values, kQuickLogShortcutKey, &read_shortcut)) {
    settings.quick_log_shortcut = std::move(*shortcut);
  }
  if (auto shortcut = read_setting(values, kCaptureShortcutKey, &read_shortcut)) {
    settings.capture_shortcut = std::move(*shortcut);
  }
  if (auto places = read_setting(values, kPlacesKey, &read_places)) settings.places = std::move(*places);
  settings.places = sanitize_places(settings.places.places, settings.places.on);
  if (auto watch = read_setting(values, kMeetingCaptureKey, &read_meeting_watch)) settings.meeting_capture = *watch;
  return settings;
}

void settings_store_set(StoreProvider& provider, std::string_view key, json::Value value) {
  auto store = provider.settings_store();
  if (!store) {
    kSettingsLog.warn("settings store unavailable ({} not saved)", key);
    return;
  }
  (*store)->set(key, std::move(value));
  if (auto saved = (*store)->save(); !saved) kSettingsLog.warn("saving the settings store failed ({})", saved.error());
}

}  // namespace quv::settings
