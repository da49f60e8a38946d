#include "quv-host/net/proxy_body.hpp"

#include "quv-core/encoding/base64.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quv::host {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kNameMaxBytes = 64;
constexpr size_t kFileNameMaxBytes = 128;
constexpr size_t kContentTypeMaxBytes = 100;

IpcError request_too_large() { return ipc_error(IpcErrorKind::TooLarge, "The request is too large."); }

bool is_name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// 1 to `max` bytes, each a letter, a digit, "-", "." or "_": names that need no quoting inside the disposition.
bool is_plain_name(std::string_view name, size_t max) {
  if (name.empty() || name.size() > max) return false;
  for (char c : name) {
    if (!is_name_byte(c)) return false;
  }
  return true;
}

bool is_token_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A type and a subtype, both non-empty, lower-case letters, digits, "+", "-" and ".", joined by one "/".
bool is_content_type(std::string_view type) {
  if (type.size() > kContentTypeMaxBytes) return false;
  const size_t slash = type.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
  for (size_t i = 0; i < type.size(); ++i) {
    if (i != slash && !is_token_byte(type[i])) return false;
  }
  return true;
}

Expected<void, IpcError> append_part(std::string& body, const ProxyPart& part, const std::string& boundary) {
  if (!is_plain_name(part.name, kNameMaxBytes)) return unexpected(ipc_error_bad_request("A form field's name is invalid."));
  if (part.text.has_value() == part.base64.has_value()) {
    return unexpected(ipc_error_bad_request("A form field is text or a file."));
  }
  std::string decoded;
  if (part.base64) {
    if (part.base64->size() > kProxyBase64MaxChars) return unexpected(request_too_large());
    auto bytes = base64_decode(*part.base64);
    if (!bytes) return unexpected(ipc_error_bad_request("A file part isn't base64."));
    decoded = std::move(*bytes);
  }
  const std::string& content = part.text ? *part.text : decoded;
  if (content.find(boundary) != std::string::npos) {
    return unexpected(ipc_error_bad_request("The form's boundary appears in its data."));
  }
  body.append("--").append(boundary).append(kCrLf);
  body.append("Content-Disposition: form-data; name=\"").append(part.name).append("\"");
  if (part.filename) {
    if (!is_plain_name(*part.filename, kFileNameMaxBytes)) {
      return unexpected(ipc_error_bad_request("A file name is invalid."));
    }
    body.append("; filename=\"").append(*part.filename).append("\"");
  }
  body.append(kCrLf);
  if (part.content_type) {
    if (!is_content_type(*part.content_type)) {
      return unexpected(ipc_error_bad_request("A part's content type is invalid."));
    }
    body.append("Content-Type: ").append(*part.content_type).append(kCrLf);
  }
  body.append(kCrLf).append(content).append(kCrLf);
  if (body.size() > kProxyFormMaxBytes) return unexpected(request_too_large());
  return {};
}

}  // namespace

Expected<RequestBody, IpcError> build_request_body(const ProxyBody& body, const std::string& boundary) {
  if (const auto* json = std::get_if<ProxyJsonBody>(&body)) {
    if (json->text.size() > kProxyJsonMaxBytes) return unexpected(request_too_large());
    return RequestBody{json->text, "application/json"};
  }
  const auto& parts = std::get<ProxyMultipartBody>(body).parts;
  if (parts.empty() || parts.size() > kProxyFormMaxParts) {
    return unexpected(ipc_error_bad_request("A form has one to eight parts."));
  }
  std::string bytes;
  for (const auto& part : parts) {
    if (auto appended = append_part(bytes, part, boundary); !appended) return unexpected(std::move(appended).error());
  }
  bytes.append("--").append(boundary).append("--").append(kCrLf);
  return RequestBody{std::move(bytes), "multipart/form-data; boundary=" + boundary};
}

std::string multipart_boundary(RandomSource& random) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::array<uint8_t, 12> bytes{};
  random.fill(bytes);
  std::string boundary = "quv-";
  for (uint8_t byte : bytes) {
    boundary.push_back(kHex[byte >> 4]);
    boundary.push_back(kHex[byte & 0x0f]);
  }
  return boundary;
}

std::string multipart_boundary() { return multipart_boundary(*system_random()); }

}  // namespace quv::host
