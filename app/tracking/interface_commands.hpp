// The bodies of the interface's tracking commands "tracking_pause", "privacy_get", "privacy_set" and "places_set".
// The command layer reads the arguments with the readers here (a reading error is its argument error), looks up
// the tracker's sender, and answers with what these return.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tracking/tracker.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/settings/settings.hpp"

namespace quv::app {

inline constexpr std::string_view kInvalidArguments = "invalid_arguments";
inline constexpr std::string_view kTrackerUnavailable = "tracker_unavailable";
// How long a command waits for the tracker's answer.
inline constexpr std::chrono::milliseconds kTrackerReplyWait{5'000};

// The arguments of "tracking_pause"; a member that is missing or null is not given.
struct PauseChoice {
  std::optional<int64_t> for_ms;        // "forMs"
  std::optional<int64_t> until_ms;      // "untilMs"
  std::optional<bool> until_tomorrow;   // "untilTomorrow"
};

// Reads "forMs", "untilMs" and "untilTomorrow": a fraction, a string or an integer outside the signed 64-bit
// range is an error.
json::Result<PauseChoice> read_pause_choice(const json::Value& arguments);

// The next local midnight after `now_ms`, for a local offset from UTC (none: UTC).
int64_t next_local_midnight_ms(int64_t now_ms, std::optional<int64_t> utc_offset_ms);

// The end of the pause the choice asks for, or none when the combination is not valid.
std::optional<int64_t> pause_end_ms(const PauseChoice& choice, int64_t now_ms, std::optional<int64_t> utc_offset_ms);

// "tracking_pause": the tracker's status after the pause, "invalid_arguments" or "tracker_unavailable". "Until
// tomorrow" ends at the next midnight of the local zone's offset at `now_ms`.
Expected<TrackerStatus, std::string> tracking_pause(const TrackerSender& tracker, const PauseChoice& choice,
                                                    int64_t now_ms, std::chrono::milliseconds wait = kTrackerReplyWait);

// The tracker's status after it ended a pause (the command "tracking_resume" and the tray's resume item); none when
// the tracker thread has ended or gave no answer within `wait`.
std::optional<TrackerStatus> tracking_resume(const TrackerSender& tracker,
                                             std::chrono::milliseconds wait = kTrackerReplyWait);

// "privacy_get": the lists the settings store holds; two empty lists when it has none.
settings::PrivacyLists privacy_get(settings::StoreProvider& store);

// "privacy_set": reads "excluded" and "private", both required lists of text.
json::Result<settings::PrivacyLists> read_privacy_lists(const json::Value& arguments);
// The normalised lists once the tracker has applied them, or "tracker_unavailable".
Expected<settings::PrivacyLists, std::string> privacy_set(const TrackerSender& tracker,
                                                          const settings::PrivacyLists& lists,
                                                          std::chrono::milliseconds wait = kTrackerReplyWait);

// {"excluded":[...],"private":[...]}
std::string write_privacy_lists_json(const settings::PrivacyLists& lists);

// "places_set": reads "places" (a list of {"id", "wifi_names"}) and "on", both required.
json::Result<settings::PlaceList> read_place_list(const json::Value& arguments);
// The list of "places" alone.
json::Result<std::vector<settings::WifiPlace>> read_wifi_places(const json::Value& places);
// Cleans the list and hands it to the tracker, which applies and saves it; a tracker that has ended loses it.
void places_set(const TrackerSender& tracker, const settings::PlaceList& places);

}  // namespace quv::app
