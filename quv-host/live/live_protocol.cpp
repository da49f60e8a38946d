#include "quv-host/live/live_protocol.hpp"

#include <algorithm>
#include <string>

namespace quv::host::live {

url::Url live_socket_url(const url::Url& base, std::string_view access_token) {
  // "/v1/live" is an absolute path: it resolves against any hierarchical base and drops its path, query and fragment.
  auto url = url::parse("/v1/live", &base);
  if (!url) return url::Url();
  const bool secure = base.scheme() == "https";
  url->set_protocol(secure ? "wss" : "ws");
  url->set_query("token=" + url::form_encode(access_token));
  return std::move(*url);
}

std::string_view refusal_text(LiveMessageRefusal refusal) {
  switch (refusal) {
    case LiveMessageRefusal::NotJson: return "not json";
    case LiveMessageRefusal::TooDeep: return "nested too deeply";
    case LiveMessageRefusal::NotAnObject: return "not an object";
    case LiveMessageRefusal::NoType: return "no type";
    case LiveMessageRefusal::OtherType: return "another type";
  }
  return "not json";
}

Expected<json::Value, LiveMessageRefusal> read_live_message(std::string_view text) {
  auto message =
      json::parse(text, json::ParseOptions{.max_depth = kLiveMaxJsonDepth, .last_repeated_key_wins = true});
  if (!message) {
    return unexpected(message.error().kind == json::ErrorKind::TooDeep ? LiveMessageRefusal::TooDeep
                                                                       : LiveMessageRefusal::NotJson);
  }
  if (!message->is_object()) return unexpected(LiveMessageRefusal::NotAnObject);
  const json::Value* type = json::find_member(*message, "type");
  if (type == nullptr || !type->is_string()) return unexpected(LiveMessageRefusal::NoType);
  const auto& name = type->get_ref<const std::string&>();
  if (std::find(kAcceptedLiveTypes.begin(), kAcceptedLiveTypes.end(), name) == kAcceptedLiveTypes.end()) {
    return unexpected(LiveMessageRefusal::OtherType);
  }
  return std::move(*message);
}

std::optional<json::Value> accept_live_message(std::string_view text) {
  auto message = read_live_message(text);
  if (!message) return std::nullopt;
  return std::move(*message);
}

uint16_t reported_close_code(std::optional<uint16_t> frame_code) {
  if (!frame_code) return kCloseNoStatus;
  const uint16_t code = *frame_code;
  const bool on_the_wire =
      (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1013) || (code >= 3000 && code <= 4999);
  return on_the_wire ? code : kCloseProtocolError;
}

}  // namespace quv::host::live
