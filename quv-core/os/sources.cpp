#include "quv-core/os/sources.hpp"

#include <nlohmann/json.hpp>

namespace quv {

std::string PlatformError::message() const {
  switch (kind_) {
    case Kind::NotImplemented:
      return "not implemented on this platform yet";
    case Kind::PermissionDenied:
      return "permission denied by the operating system";
    case Kind::Unavailable:
      return "unavailable: " + std::string(operation_);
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
  nlohmann::ordered_json object;
  object["name"] = status.name ? nlohmann::ordered_json(*status.name) : nlohmann::ordered_json(nullptr);
  object["access"] = wifi_access_name(status.access);
  object["os"] = status.os;
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quv
