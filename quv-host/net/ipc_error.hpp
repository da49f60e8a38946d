// The one error value of the service client and of the host commands: what a page receives when a call to the
// service, or a request it made of the desktop side, fails.
#pragma once

#include "quv-core/json/json.hpp"
#include "quv-host/net/http_client.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quv::host {

// The ordinals are part of the contract with the pages: keep the order.
enum class IpcErrorKind : uint8_t {
  Refused = 0,
  BadRequest = 1,
  TooLarge = 2,
  Network = 3,
  Timeout = 4,
  SignedOut = 5,
  Http = 6,
  Unavailable = 7,
};

// "refused", "bad_request", ... as the pages receive it.
std::string_view wire_name(IpcErrorKind kind);
// "Refused", "BadRequest", ... as the debug and display forms write it.
std::string_view debug_name(IpcErrorKind kind);

struct IpcError {
  IpcErrorKind kind = IpcErrorKind::Unavailable;
  std::string message;                // a whole sentence, as a rule ending in "."
  std::optional<uint16_t> status;     // only for errors built from a service answer
  std::optional<std::string> code;    // the service's `error` member, when it sent one

  bool operator==(const IpcError&) const = default;
};

IpcError ipc_error(IpcErrorKind kind, std::string message);
IpcError ipc_error_bad_request(std::string message);
IpcError ipc_error_refused(std::string message);

// A failure of the HTTP client: Timeout becomes kind timeout, everything else kind network; the details are dropped.
IpcError transport_error(HttpFailure failure);

// The service's error body {error, message} of a failed answer as an error of kind http with the answer's status.
// An unreadable body counts as one with neither member.
IpcError read_error_body(uint16_t status, std::string_view body);

// The JSON object {kind, message, status, code} written in that order (absent values as null).
void write_ipc_error_json(std::string& out, const IpcError& error);
// The same as a JSON value: a host command's rejection, whose members come out in ascending name order.
json::Value ipc_error_json_value(const IpcError& error);

// IpcError { kind: Http, message: "...", status: Some(404), code: None }
std::string debug_form(const IpcError& error);
// "Http: Request failed (502)."
std::string display_form(const IpcError& error);
std::ostream& operator<<(std::ostream& out, const IpcError& error);

}  // namespace quv::host
