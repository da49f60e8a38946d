// The body of a request a page hands to the API proxy: JSON text as given, or a multipart form whose parts carry
// text or Base64 file contents, turned into the exact bytes and content type the service client sends. Pure
// functions; oversized or malformed bodies come back as the page's error.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-host/net/ipc_error.hpp"
#include "quv-host/net/service_client.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quv::host {

inline constexpr size_t kProxyJsonMaxBytes = 4'194'304;
inline constexpr size_t kProxyFormMaxBytes = 4'194'304;  // after each part; the closing delimiter is not counted
inline constexpr size_t kProxyFormMaxParts = 8;
inline constexpr size_t kProxyBase64MaxChars = 5'592'408;  // the Base64 length of 4 MiB

struct ProxyPart {
  std::string name;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
  std::optional<std::string> text;
  std::optional<std::string> base64;
};

struct ProxyJsonBody {
  std::string text;
};
struct ProxyMultipartBody {
  std::vector<ProxyPart> parts;
};
using ProxyBody = std::variant<ProxyJsonBody, ProxyMultipartBody>;

// The bytes and content type of `body`; a form is delimited by `boundary`. Errors of kind bad_request or too_large,
// without status or code; the first fault met (parts in order, each part's checks in order) is the one reported.
Expected<RequestBody, IpcError> build_request_body(const ProxyBody& body, const std::string& boundary);

// "quv-" and 24 lower-case hexadecimal digits from 12 bytes of the random source.
std::string multipart_boundary(RandomSource& random);
std::string multipart_boundary();

}  // namespace quv::host
