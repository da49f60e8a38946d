#include "quv-core/os/sources.hpp"

#include "quv-core/json/json.hpp"

namespace quv {

std::string PlatformError::message() const {
  switch (kind_) {
    case Kind::NotImplemented:
      return "not implemented on this platform yet";
    case Kind::PermissionDenied:
      return "permission denied by the operating system";
    case Kind::Unavailable:
      return "unavailable: " + std::string(operation_) + (reason_.empty() ? "" : ": " + reason_);
  }
  return {};
}

std::string_view source_kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Window:
      return "window";
    case SourceKind::Idle:
      return "idle";
    case SourceKind::MicrophoneAndCamera:
      return "microphone and camera";
    case SourceKind::Wifi:
      return "Wi-Fi";
  }
  return {};
}

std::string SourceError::message() const {
  return std::string(source_kind_name(kind)) + ": " + error.message();
}

std::string_view wifi_access_name(WifiAccess access) {
  switch (access) {
    case WifiAccess::Granted:
      return "granted";
    case WifiAccess::Prompt:
      return "prompt";
    case WifiAccess::Denied:
      return "denied";
    case WifiAccess::Unavailable:
      return "unavailable";
  }
  return {};
}

WifiStatus wifi_status_of(const WifiReading& reading) {
  return WifiStatus{reading.ssid, reading.access, std::string(kWifiOs)};
}

std::string write_wifi_access_json(const WifiStatus& status) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("name").optional_string(status.name);
  writer.key("access").string(wifi_access_name(status.access));
  writer.key("os").string(status.os);
  writer.end_object();
  return out;
}

}  // namespace quv
