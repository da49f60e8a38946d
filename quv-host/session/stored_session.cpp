#include "quv-host/session/stored_session.hpp"

#include "quv-core/json/json.hpp"

#include <algorithm>
#include <array>

namespace quv::host {
namespace {

constexpr std::array<std::string_view, 5> kKeys = {"v", "refresh_token", "refresh_expires_at", "user_id", "device_id"};

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool all_of(std::string_view text, bool (*allowed)(char)) { return std::all_of(text.begin(), text.end(), allowed); }

bool within_limits(const StoredSession& session) {
  const auto token_char = [](char c) { return is_alnum(c) || c == '-' || c == '_'; };
  const auto id_char = [](char c) { return is_alnum(c) || c == '-'; };
  const auto id_ok = [&](const std::string& id) { return !id.empty() && id.size() <= 64 && all_of(id, id_char); };
  return session.refresh_token.size() >= 32 && session.refresh_token.size() <= 128 &&
         all_of(session.refresh_token, token_char) && session.refresh_expires_at.size() <= 64 &&
         id_ok(session.user_id) && id_ok(session.device_id);
}

}  // namespace

std::string write_stored_session(const StoredSession& session) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("v").integer(session.v);
  writer.key("refresh_token").string(session.refresh_token);
  writer.key("refresh_expires_at").string(session.refresh_expires_at);
  writer.key("user_id").string(session.user_id);
  writer.key("device_id").string(session.device_id);
  writer.end_object();
  return out;
}

std::optional<StoredSession> read_stored_session(std::string_view text) {
  const auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  std::array<const json::Value*, 5> values{};
  if (parsed->is_object()) {
    if (parsed->size() != kKeys.size() || !json::check_keys(*parsed, kKeys)) return std::nullopt;
    for (size_t i = 0; i < kKeys.size(); ++i) {
      values[i] = json::find_member(*parsed, kKeys[i]);
      if (values[i] == nullptr) return std::nullopt;
    }
  } else if (parsed->is_array()) {
    if (parsed->size() != kKeys.size()) return std::nullopt;
    for (size_t i = 0; i < kKeys.size(); ++i) values[i] = &(*parsed)[i];
  } else {
    return std::nullopt;
  }
  const auto version = json::as_i64(*values[0], "v");
  if (!version || *version != 1) return std::nullopt;
  StoredSession session;
  std::string* texts[] = {&session.refresh_token, &session.refresh_expires_at, &session.user_id, &session.device_id};
  for (size_t i = 1; i < kKeys.size(); ++i) {
    if (!values[i]->is_string()) return std::nullopt;
    *texts[i - 1] = values[i]->get<std::string>();
  }
  if (!within_limits(session)) return std::nullopt;
  return session;
}

}  // namespace quv::host
