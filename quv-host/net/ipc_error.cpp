#include "quv-host/net/ipc_error.hpp"

#include <cstdio>

namespace quv::host {

std::string_view wire_name(IpcErrorKind kind) {
  switch (kind) {
    case IpcErrorKind::Refused: return "refused";
    case IpcErrorKind::BadRequest: return "bad_request";
    case IpcErrorKind::TooLarge: return "too_large";
    case IpcErrorKind::Network: return "network";
    case IpcErrorKind::Timeout: return "timeout";
    case IpcErrorKind::SignedOut: return "signed_out";
    case IpcErrorKind::Http: return "http";
    case IpcErrorKind::Unavailable: return "unavailable";
  }
  return "unavailable";
}

std::string_view debug_name(IpcErrorKind kind) {
  switch (kind) {
    case IpcErrorKind::Refused: return "Refused";
    case IpcErrorKind::BadRequest: return "BadRequest";
    case IpcErrorKind::TooLarge: return "TooLarge";
    case IpcErrorKind::Network: return "Network";
    case IpcErrorKind::Timeout: return "Timeout";
    case IpcErrorKind::SignedOut: return "SignedOut";
    case IpcErrorKind::Http: return "Http";
    case IpcErrorKind::Unavailable: return "Unavailable";
  }
  return "Unavailable";
}

IpcError ipc_error(IpcErrorKind kind, std::string message) {
  return IpcError{kind, std::move(message), std::nullopt, std::nullopt};
}

IpcError ipc_error_bad_request(std::string message) { return ipc_error(IpcErrorKind::BadRequest, std::move(message)); }

IpcError ipc_error_refused(std::string message) { return ipc_error(IpcErrorKind::Refused, std::move(message)); }

IpcError transport_error(HttpFailure failure) {
  if (failure == HttpFailure::Timeout) return ipc_error(IpcErrorKind::Timeout, "The api didn't answer in time.");
  return ipc_error(IpcErrorKind::Network, "The api can't be reached.");
}

namespace {

struct ErrorBody {
  std::optional<std::string> error;
  std::optional<std::string> message;
};

// Both members may be missing, null or a string; anything else makes the whole body unreadable.
std::optional<ErrorBody> parse_error_body(std::string_view body) {
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  ErrorBody out;
  for (const auto& [key, target] : {std::pair{"error", &out.error}, std::pair{"message", &out.message}}) {
    const json::Value* value = json::find_member(*parsed, key);
    if (value == nullptr || value->is_null()) continue;
    if (!value->is_string()) return std::nullopt;
    *target = value->get<std::string>();
  }
  return out;
}

void append_debug_text(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

IpcError read_error_body(uint16_t status, std::string_view body) {
  const ErrorBody read = parse_error_body(body).value_or(ErrorBody{});
  IpcError error;
  error.kind = IpcErrorKind::Http;
  error.status = status;
  error.code = read.error;
  error.message = read.message ? *read.message : "Request failed (" + std::to_string(status) + ").";
  return error;
}

void write_ipc_error_json(std::string& out, const IpcError& error) {
  json::Writer writer(out);
  writer.begin_object();
  writer.key("kind").string(wire_name(error.kind));
  writer.key("message").string(error.message);
  writer.key("status");
  if (error.status) {
    writer.unsigned_integer(*error.status);
  } else {
    writer.null();
  }
  writer.key("code").optional_string(error.code);
  writer.end_object();
}

json::Value ipc_error_json_value(const IpcError& error) {
  // A host command's rejection is a JSON value: its members come in ascending order of their names.
  json::Value value = json::Value::object();
  value["code"] = error.code ? json::Value(*error.code) : json::Value(nullptr);
  value["kind"] = std::string(wire_name(error.kind));
  value["message"] = error.message;
  value["status"] = error.status ? json::Value(*error.status) : json::Value(nullptr);
  return value;
}

std::string debug_form(const IpcError& error) {
  std::string out = "IpcError { kind: ";
  out += debug_name(error.kind);
  out += ", message: ";
  append_debug_text(out, error.message);
  out += ", status: ";
  out += error.status ? "Some(" + std::to_string(*error.status) + ")" : "None";
  out += ", code: ";
  if (error.code) {
    out += "Some(";
    append_debug_text(out, *error.code);
    out += ")";
  } else {
    out += "None";
  }
  out += " }";
  return out;
}

std::string display_form(const IpcError& error) {
  return std::string(debug_name(error.kind)) + ": " + error.message;
}

std::ostream& operator<<(std::ostream& out, const IpcError& error) { return out << debug_form(error); }

}  // namespace quv::host
