// The wire contract of the service's live feed as the desktop uses it: the endpoint URL with its token, the
// messages let through, and the close codes reported to the live machine. The feed runs one way: the service sends
// JSON text messages and the desktop only listens.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/url/url.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quv::host::live {

inline constexpr size_t kLiveMaxFrameBytes = 65'536;
inline constexpr size_t kLiveMaxMessageBytes = 65'536;
inline constexpr size_t kLiveMaxJsonDepth = 128;

inline constexpr std::array<std::string_view, 6> kAcceptedLiveTypes = {
    "hello", "nudge", "voice_parsed", "nudge_cleared", "account_changed", "timeline_changed"};

// Close codes with a meaning of their own.
inline constexpr uint16_t kCloseNoStatus = 1005;    // a close frame without a status code
inline constexpr uint16_t kCloseAbnormal = 1006;    // no close frame: the connect or a read failed
inline constexpr uint16_t kCloseProtocolError = 1002;

// "/v1/live" at the root of the base URL's host, "wss" for an "https" base and "ws" otherwise, with the token as
// the one query pair "token" in form encoding. The token travels only here: the URL must never be logged.
url::Url live_socket_url(const url::Url& base, std::string_view access_token);

// Why a text was not let through. All but OtherType mean a malformed message.
enum class LiveMessageRefusal { NotJson, TooDeep, NotAnObject, NoType, OtherType };

// "not json", "nested too deeply", "not an object", "no type", "another type"
std::string_view refusal_text(LiveMessageRefusal refusal);

// The message filter: one JSON object (at most 128 levels deep; a key given twice keeps its last value) whose
// "type" is a string equal to one of the accepted types, byte for byte.
Expected<json::Value, LiveMessageRefusal> read_live_message(std::string_view text);
// The same filter for callers that need no reason.
std::optional<json::Value> accept_live_message(std::string_view text);

// The code reported for a close frame: its own code when that may appear on the wire (1000 to 1003, 1007 to
// 1013, 3000 to 4999), 1005 for a frame without one, and 1002 for any other.
uint16_t reported_close_code(std::optional<uint16_t> frame_code);

}  // namespace quv::host::live
