#include "app/tracking/interface_commands.hpp"

#include <utility>

#include "quv-core/os/privacy.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

json::Result<std::optional<bool>> optional_bool(const json::Value& object, std::string_view key) {
  const json::Value* value = json::find_member(object, key);
  if (value == nullptr || value->is_null()) return std::optional<bool>();
  auto flag = json::get_bool(object, key);
  if (!flag) return unexpected(std::move(flag.error()));
  return std::optional<bool>(*flag);
}

json::Result<settings::WifiPlace> read_place(const json::Value& value) {
  if (auto object = json::expect_object(value, "places"); !object) return unexpected(std::move(object.error()));
  auto id = json::get_string(value, "id");
  if (!id) return unexpected(std::move(id.error()));
  settings::WifiPlace place{std::move(*id), {}};
  if (const json::Value* names = json::find_member(value, "wifi_names"); names != nullptr && !names->is_null()) {
    auto list = json::get_string_array(value, "wifi_names");
    if (!list) return unexpected(std::move(list.error()));
    place.wifi_names = std::move(*list);
  }
  return place;
}

}  // namespace

json::Result<PauseChoice> read_pause_choice(const json::Value& arguments) {
  auto for_ms = json::get_optional_i64(arguments, "forMs");
  if (!for_ms) return unexpected(std::move(for_ms.error()));
  auto until_ms = json::get_optional_i64(arguments, "untilMs");
  if (!until_ms) return unexpected(std::move(until_ms.error()));
  auto until_tomorrow = optional_bool(arguments, "untilTomorrow");
  if (!until_tomorrow) return unexpected(std::move(until_tomorrow.error()));
  return PauseChoice{*for_ms, *until_ms, *until_tomorrow};
}

int64_t next_local_midnight_ms(int64_t now_ms, std::optional<int64_t> utc_offset_ms) {
  const int64_t offset = utc_offset_ms.value_or(0);
  const int64_t local = saturating_add(now_ms, offset);
  int64_t day = local / SLEEP_PIECE_MS;
  if (local % SLEEP_PIECE_MS < 0) --day;  // floor division
  return saturating_sub(saturating_add(day * SLEEP_PIECE_MS, SLEEP_PIECE_MS), offset);
}

std::optional<int64_t> pause_end_ms(const PauseChoice& choice, int64_t now_ms, std::optional<int64_t> utc_offset_ms) {
  const bool tomorrow = choice.until_tomorrow.value_or(false);
  if (choice.for_ms) {
    if (*choice.for_ms < 1 || *choice.for_ms > PAUSE_LIMIT_MS || choice.until_ms || tomorrow) return std::nullopt;
    return saturating_add(now_ms, *choice.for_ms);
  }
  if (choice.until_ms) {
    // No upper limit here: the tracker keeps every pause within 48 hours.
    if (tomorrow || *choice.until_ms <= now_ms) return std::nullopt;
    return *choice.until_ms;
  }
  if (tomorrow) return next_local_midnight_ms(now_ms, utc_offset_ms);
  return std::nullopt;
}

Expected<TrackerStatus, std::string> tracking_pause(const TrackerSender& tracker, const PauseChoice& choice,
                                                    int64_t now_ms, std::chrono::milliseconds wait) {
  const std::optional<int64_t> end = pause_end_ms(choice, now_ms, local_utc_offset_ms(now_ms));
  if (!end) return unexpected(std::string(kInvalidArguments));
  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  if (!tracker.send(tracker_command::PauseUntil{*end, std::move(reply)})) {
    return unexpected(std::string(kTrackerUnavailable));
  }
  auto status = answer.recv_timeout(wait);
  if (!status) return unexpected(std::string(kTrackerUnavailable));
  return std::move(*status);
}

std::optional<TrackerStatus> tracking_resume(const TrackerSender& tracker, std::chrono::milliseconds wait) {
  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  if (!tracker.send(tracker_command::Resume{std::move(reply)})) return std::nullopt;
  auto status = answer.recv_timeout(wait);
  if (!status) return std::nullopt;
  return std::move(*status);
}

settings::PrivacyLists privacy_get(settings::StoreProvider& store) { return settings::load_settings(store).privacy; }

json::Result<settings::PrivacyLists> read_privacy_lists(const json::Value& arguments) {
  auto excluded = json::get_string_array(arguments, "excluded");
  if (!excluded) return unexpected(std::move(excluded.error()));
  auto private_ = json::get_string_array(arguments, "private");
  if (!private_) return unexpected(std::move(private_.error()));
  return settings::PrivacyLists{std::move(*excluded), std::move(*private_)};
}

Expected<settings::PrivacyLists, std::string> privacy_set(const TrackerSender& tracker,
                                                          const settings::PrivacyLists& lists,
                                                          std::chrono::milliseconds wait) {
  PrivacyRules rules = merge_privacy_lists(lists.excluded, lists.private_);
  settings::PrivacyLists normalised{rules.excluded, rules.private_};
  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  if (!tracker.send(tracker_command::Privacy{std::move(rules.excluded), std::move(rules.private_), std::move(reply)})) {
    return unexpected(std::string(kTrackerUnavailable));
  }
  // The status is only the tracker's acknowledgement.
  if (!answer.recv_timeout(wait)) return unexpected(std::string(kTrackerUnavailable));
  return normalised;
}

std::string write_privacy_lists_json(const settings::PrivacyLists& lists) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object().key("excluded").begin_array();
  for (const std::string& entry : lists.excluded) writer.string(entry);
  writer.end_array().key("private").begin_array();
  for (const std::string& entry : lists.private_) writer.string(entry);
  writer.end_array().end_object();
  return out;
}

json::Result<std::vector<settings::WifiPlace>> read_wifi_places(const json::Value& places) {
  if (!places.is_array()) return unexpected(json::Error{json::ErrorKind::WrongType, "places must be an array"});
  std::vector<settings::WifiPlace> list;
  for (const json::Value& entry : places) {
    auto place = read_place(entry);
    if (!place) return unexpected(std::move(place.error()));
    list.push_back(std::move(*place));
  }
  return list;
}

json::Result<settings::PlaceList> read_place_list(const json::Value& arguments) {
  auto places = json::member(arguments, "places");
  if (!places) return unexpected(std::move(places.error()));
  auto list = read_wifi_places(**places);
  if (!list) return unexpected(std::move(list.error()));
  auto on = json::get_bool(arguments, "on");
  if (!on) return unexpected(std::move(on.error()));
  return settings::PlaceList{std::move(*list), *on};
}

void places_set(const TrackerSender& tracker, const settings::PlaceList& places) {
  (void)tracker.send(tracker_command::Places{settings::sanitize_places(places.places, places.on)});
}

}  // namespace quv::app
