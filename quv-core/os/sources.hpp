// What the tracker learns from the desktop, and the four source interfaces it learns it through. The tick sees
// only these interfaces, so it holds no operating-system code; app/platform/ implements them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quv-core/expected/expected.hpp"

namespace quv {

// The failure of one platform operation. The text of `Unavailable` names the operation that failed and, when the
// platform gave one, its own reason ("unavailable: {operation}: {reason}").
class PlatformError {
 public:
  enum class Kind : uint8_t { NotImplemented, PermissionDenied, Unavailable };

  static PlatformError not_implemented() { return PlatformError(Kind::NotImplemented, {}, {}); }
  static PlatformError permission_denied() { return PlatformError(Kind::PermissionDenied, {}, {}); }
  // `operation` must outlive the error (a literal); `reason` is the platform's own message, if any.
  static PlatformError unavailable(std::string_view operation, std::string reason = {}) {
    return PlatformError(Kind::Unavailable, operation, std::move(reason));
  }

  Kind kind() const { return kind_; }
  std::string_view operation() const { return operation_; }
  const std::string& reason() const { return reason_; }
  // "not implemented on this platform yet", "permission denied by the operating system", "unavailable: {}".
  std::string message() const;

  bool operator==(const PlatformError& other) const {
    return kind_ == other.kind_ && operation_ == other.operation_ && reason_ == other.reason_;
  }

 private:
  PlatformError(Kind kind, std::string_view operation, std::string reason)
      : kind_(kind), operation_(operation), reason_(std::move(reason)) {}
  Kind kind_;
  std::string_view operation_;
  std::string reason_;
};

template <class T>
using PlatformResult = Expected<T, PlatformError>;

enum class SourceKind : uint8_t { Window, Idle, MicrophoneAndCamera, Wifi };

// "window", "idle", "microphone and camera", "Wi-Fi".
std::string_view source_kind_name(SourceKind kind);

struct SourceError {
  SourceKind kind;
  PlatformError error;
  // "{kind}: {error}", as the status lists it.
  std::string message() const;
  bool operator==(const SourceError&) const = default;
};

struct WindowSample {
  std::string app;    // the process image's file name as the system reports it
  std::string title;  // possibly empty
  uint8_t monitor = 1;  // 1..16
  bool operator==(const WindowSample&) const = default;
};

enum class SessionState : uint8_t { Active = 0, Locked = 1, Asleep = 2 };

struct SleepInterval {
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  bool operator==(const SleepInterval&) const = default;
};

struct MediaUse {
  std::vector<std::string> apps;  // distinct image names, microphone users first
  bool mic = false;
  bool camera = false;
  bool operator==(const MediaUse&) const = default;
};

enum class WifiAccess : uint8_t { Granted, Prompt, Denied, Unavailable };

// "granted", "prompt", "denied", "unavailable".
std::string_view wifi_access_name(WifiAccess access);

struct WifiReading {
  std::optional<std::string> ssid;  // none without a connected network with a non-empty name
  WifiAccess access = WifiAccess::Unavailable;
  bool operator==(const WifiReading&) const = default;
};

inline constexpr std::string_view kWifiOs = "windows";

// The Wi-Fi payload of the commands "wifi_status", "wifi_allow" and the event "wifi://changed".
struct WifiStatus {
  std::optional<std::string> name;
  WifiAccess access = WifiAccess::Unavailable;
  std::string os = std::string(kWifiOs);
  bool operator==(const WifiStatus&) const = default;
};

WifiStatus wifi_status_of(const WifiReading& reading);

// {"name":…,"access":…,"os":"windows"}: exactly these keys in this order, compact.
std::string write_wifi_access_json(const WifiStatus& status);

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // None when no window is in front or its application cannot be named.
  virtual PlatformResult<std::optional<WindowSample>> foreground_sample() = 0;
};

class SessionSource {
 public:
  virtual ~SessionSource() = default;
  // Milliseconds since the last keyboard or mouse input of the session.
  virtual PlatformResult<uint64_t> idle_ms() = 0;
  virtual PlatformResult<SessionState> session_state() = 0;
  // Each completed suspend..resume interval is handed out once.
  virtual std::optional<SleepInterval> take_sleep_interval() = 0;
};

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  virtual PlatformResult<MediaUse> media_in_use() = 0;
};

class WifiSource {
 public:
  virtual ~WifiSource() = default;
  virtual PlatformResult<WifiReading> current_wifi_ssid() = 0;
};

// The tracker's four sources, built once at its start and handed to every tick.
struct TrackerSources {
  std::unique_ptr<WindowSource> window;
  std::unique_ptr<SessionSource> session;
  std::unique_ptr<MediaSource> media;
  std::unique_ptr<WifiSource> wifi;
};

}  // namespace quv
