#include "quv-host/net/auth_tokens.hpp"

namespace quv::host {

std::string AuthTokens::user_id() const {
  if (!user.is_object()) return {};
  const json::Value* id = json::find_member(user, "id");
  return id != nullptr && id->is_string() ? id->get<std::string>() : std::string();
}

std::optional<AuthTokens> read_auth_tokens(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value& object = *parsed;
  AuthTokens tokens;
  for (const auto& [key, target] : {std::pair{"access_token", &tokens.access_token},
                                    std::pair{"access_expires_at", &tokens.access_expires_at},
                                    std::pair{"refresh_token", &tokens.refresh_token},
                                    std::pair{"refresh_expires_at", &tokens.refresh_expires_at},
                                    std::pair{"device_id", &tokens.device_id}}) {
    auto text = json::get_string(object, key);
    if (!text) return std::nullopt;
    *target = std::move(*text);
  }
  const json::Value* user = json::find_member(object, "user");
  if (user == nullptr || !user->is_object()) return std::nullopt;
  const json::Value* id = json::find_member(*user, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  tokens.user = *user;
  return tokens;
}

}  // namespace quv::host
