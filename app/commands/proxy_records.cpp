#include "app/commands/proxy_records.hpp"

#include <initializer_list>

#include "framework/ipc.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

namespace {

using fw::Json;
using Problem = quv::Unexpected<std::string>;

Problem problem(std::string text) { return quv::unexpected(std::move(text)); }

std::string fields_text(std::initializer_list<std::string_view> fields) {
  std::string text;
  size_t index = 0;
  for (std::string_view field : fields) {
    if (index > 0) text += index + 1 == fields.size() ? " or " : ", ";
    // Appended piece by piece: GCC 12 at -O3 takes `"`" + std::string(field)` for an overlapping copy, a false alarm.
    text.append("`").append(field).append("`");
    ++index;
  }
  return text;
}

// The first member outside `fields`, described as the reader reports it.
std::optional<std::string> unknown_member(const Json& object, std::initializer_list<std::string_view> fields) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (std::string_view field : fields) known |= it.key() == field;
    if (!known) return "unknown field `" + it.key() + "`, expected " + fields_text(fields);
  }
  return std::nullopt;
}

std::string wrong_type(const Json& value, std::string_view expected) {
  return "invalid type: " + fw::detail::json_type_text(value) + ", expected " + std::string(expected);
}

quv::Expected<std::string, std::string> required_string(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return problem(std::string("missing field `") + key + "`");
  if (!found->is_string()) return problem(wrong_type(*found, "a string"));
  return found->get<std::string>();
}

// Absent or null: none.
quv::Expected<std::optional<std::string>, std::string> optional_string(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return problem(wrong_type(*found, "a string"));
  return std::optional<std::string>(found->get<std::string>());
}

quv::Expected<host::HeaderList, std::string> read_headers(const Json& value) {
  if (!value.is_array()) return problem(wrong_type(value, "a sequence"));
  host::HeaderList headers;
  for (const Json& pair : value) {
    if (!pair.is_array()) return problem(wrong_type(pair, "a tuple of size 2"));
    if (pair.size() != 2) return problem("invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
    if (!pair[0].is_string()) return problem(wrong_type(pair[0], "a string"));
    if (!pair[1].is_string()) return problem(wrong_type(pair[1], "a string"));
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

quv::Expected<host::ProxyPart, std::string> read_part(const Json& value) {
  if (!value.is_object()) return problem(wrong_type(value, "struct ProxyPart"));
  if (auto unknown = unknown_member(value, {"name", "filename", "content_type", "text", "base64"})) {
    return problem(*unknown);
  }
  host::ProxyPart part;
  auto name = required_string(value, "name");
  if (!name) return problem(name.error());
  part.name = std::move(*name);
  for (auto [key, slot] : {std::pair{"filename", &part.filename}, std::pair{"content_type", &part.content_type},
                           std::pair{"text", &part.text}, std::pair{"base64", &part.base64}}) {
    auto field = optional_string(value, key);
    if (!field) return problem(field.error());
    *slot = std::move(*field);
  }
  return part;
}

quv::Expected<host::ProxyBody, std::string> read_body(const Json& value) {
  if (!value.is_object()) return problem(wrong_type(value, "internally tagged enum ProxyBody"));
  auto kind = value.find("kind");
  if (kind == value.end()) return problem("missing field `kind`");
  if (!kind->is_string()) return problem(wrong_type(*kind, "a string"));
  const std::string name = kind->get<std::string>();
  if (name == "json") {
    if (auto unknown = unknown_member(value, {"kind", "text"})) return problem(*unknown);
    auto text = required_string(value, "text");
    if (!text) return problem(text.error());
    return host::ProxyBody(host::ProxyJsonBody{std::move(*text)});
  }
  if (name == "multipart") {
    if (auto unknown = unknown_member(value, {"kind", "parts"})) return problem(*unknown);
    auto parts = value.find("parts");
    if (parts == value.end()) return problem("missing field `parts`");
    if (!parts->is_array()) return problem(wrong_type(*parts, "a sequence"));
    host::ProxyMultipartBody form;
    for (const Json& entry : *parts) {
      auto part = read_part(entry);
      if (!part) return problem(part.error());
      form.parts.push_back(std::move(*part));
    }
    return host::ProxyBody(std::move(form));
  }
  return problem("unknown variant `" + name + "`, expected `json` or `multipart`");
}

}  // namespace

quv::Expected<ProxyRequest, std::string> read_proxy_request(const Json& value) {
  if (!value.is_object()) return problem(wrong_type(value, "struct ProxyRequest"));
  if (auto unknown = unknown_member(value, {"method", "url", "headers", "body"})) return problem(*unknown);
  ProxyRequest request;
  auto method = required_string(value, "method");
  if (!method) return problem(method.error());
  request.method = std::move(*method);
  auto url = required_string(value, "url");
  if (!url) return problem(url.error());
  request.url = std::move(*url);
  // Headers may be left out, but not set to null.
  if (auto headers = value.find("headers"); headers != value.end()) {
    auto read = read_headers(*headers);
    if (!read) return problem(read.error());
    request.headers = std::move(*read);
  }
  if (auto body = value.find("body"); body != value.end() && !body->is_null()) {
    auto read = read_body(*body);
    if (!read) return problem(read.error());
    request.body = std::move(*read);
  }
  return request;
}

std::optional<host::SignInProof> read_sign_in_proof(std::string_view bytes) {
  auto value = json::parse(bytes);
  if (!value || !value->is_object()) return std::nullopt;
  std::optional<std::string> code, email, token;
  for (auto [key, slot] : {std::pair{"code", &code}, std::pair{"email", &email}, std::pair{"token", &token}}) {
    auto field = optional_string(*value, key);
    if (!field) return std::nullopt;
    *slot = std::move(*field);
  }
  if (email && code && !token) return host::SignInProof(host::VerifyCode{std::move(*email), std::move(*code)});
  if (!email && !code && token) return host::SignInProof(host::VerifyToken{std::move(*token)});
  return std::nullopt;
}

Json proxy_response_json(const ProxyResponse& response) {
  Json headers = Json::array();
  for (const auto& [name, value] : response.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", response.status}, {"headers", std::move(headers)}, {"body", response.body}};
}

}  // namespace quv::app
