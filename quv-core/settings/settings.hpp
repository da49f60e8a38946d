// The user's desktop settings: the record loaded at start with a default for every key, the stored JSON form of
// each value, and setting one key at a time. A failure here is logged and never stops the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"

namespace quv::settings {

inline constexpr std::string_view kLogTarget = "quv_desktop_lib::settings";
inline constexpr std::string_view kStoreFileName = "settings.json";

// The keys, in the order they are read.
inline constexpr std::string_view kPrivacyKey = "privacy";
inline constexpr std::string_view kPauseKey = "pause";
inline constexpr std::string_view kKeywordsKey = "keywords";
inline constexpr std::string_view kQuickLogShortcutKey = "quick_log_shortcut";
inline constexpr std::string_view kCaptureShortcutKey = "capture_shortcut";
inline constexpr std::string_view kPlacesKey = "places";
inline constexpr std::string_view kMeetingCaptureKey = "meeting_capture";

struct PrivacyLists {
  std::vector<std::string> excluded;
  std::vector<std::string> private_;  // "private"
  bool operator==(const PrivacyLists&) const = default;
};

struct StoredPause {
  bool paused = false;
  std::optional<int64_t> until_ms;
  std::optional<int64_t> changed_at_ms;
  bool pending = false;  // the last local change is not yet confirmed to the service
  bool operator==(const StoredPause&) const = default;
};

struct WifiPlace {
  std::string id;
  std::vector<std::string> wifi_names;
  bool operator==(const WifiPlace&) const = default;
};

inline constexpr size_t kMaxPlaces = 200;
inline constexpr size_t kMaxPlaceNames = 10;

struct PlaceList {
  std::vector<WifiPlace> places;
  bool on = false;
  bool operator==(const PlaceList&) const = default;
};

struct MeetingWatch {
  bool on = false;
  bool teams = true;
  bool zoom = true;
  bool live_captions = true;
  bool offered = false;
  bool operator==(const MeetingWatch&) const = default;
};

struct DesktopSettings {
  PrivacyLists privacy;
  StoredPause pause;
  std::vector<std::string> keywords;
  std::optional<std::string> quick_log_shortcut;
  std::optional<std::string> capture_shortcut;
  PlaceList places;
  MeetingWatch meeting_capture;
  bool operator==(const DesktopSettings&) const = default;
};

// The stored JSON values.
json::Value to_value(const PrivacyLists& privacy);
json::Value to_value(const StoredPause& pause);
json::Value to_value(const PlaceList& places);
json::Value to_value(const MeetingWatch& watch);
json::Value keywords_value(const std::vector<std::string>& keywords);
json::Value shortcut_value(const std::optional<std::string>& shortcut);

// The reading rules: none when the value breaks one of them (a wrong type, a missing required member, an integer
// that is not an exact signed 64-bit number, a list with one unreadable element).
std::optional<PrivacyLists> read_privacy(const json::Value& value);
std::optional<StoredPause> read_pause(const json::Value& value);
std::optional<std::vector<std::string>> read_keywords(const json::Value& value);
// Null reads as none, a string as its text.
std::optional<std::optional<std::string>> read_shortcut(const json::Value& value);
std::optional<PlaceList> read_places(const json::Value& value);
std::optional<MeetingWatch> read_meeting_watch(const json::Value& value);

// Valid, distinct (ASCII case-insensitively) ids, lower-cased; names trimmed, non-empty, distinct, at most 10;
// places without names dropped; at most 200 places. `on` is kept as given.
PlaceList sanitize_places(const std::vector<WifiPlace>& places, bool on);

// One store file's keys, each holding one JSON value. Safe to use from any thread.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // A copy of the key's value, or none when the key is absent.
  virtual std::optional<json::Value> get(std::string_view key) = 0;
  // Replaces the key's value in memory.
  virtual void set(std::string_view key, json::Value value) = 0;
  // Writes the whole store to its file now; the error's text on failure.
  virtual Expected<void, std::string> save() = 0;
};

// Hands out the process's one settings store; every call reaches the same store.
class StoreProvider {
 public:
  virtual ~StoreProvider() = default;
  virtual Expected<std::shared_ptr<KeyValueStore>, std::string> settings_store() = 0;
};

// Logs "stored {key} unreadable: using the default".
void warn_unreadable(std::string_view key);

// The value stored under the key read by `read`; none, silently, when the key is absent; none with the warning
// "stored {key} unreadable: using the default" when the value breaks the reading rules.
template <class T>
std::optional<T> read_setting(KeyValueStore& store, std::string_view key,
                              std::optional<T> (*read)(const json::Value&)) {
  std::optional<json::Value> value = store.get(key);
  if (!value) return std::nullopt;
  std::optional<T> converted = read(*value);
  if (!converted) warn_unreadable(key);
  return converted;
}

// Never fails: every key that is absent or unreadable, or every key when the store cannot be opened, takes its
// default. Places are cleaned on every load; nothing else is normalised.
DesktopSettings load_settings(StoreProvider& provider);

// Replaces one key's value and saves the store file at once; failures are logged and otherwise ignored.
void settings_store_set(StoreProvider& provider, std::string_view key, json::Value value);

}  // namespace quv::settings
