// The capture: what the user is working on right now (the application in front and, in a browser, the site, as the
// privacy lists allow), kept in memory until the interface takes it, and the small capture window near the
// bottom-right corner that opens without taking the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/desktop.hpp"
#include "app/platform/process.hpp"
#include "framework/handle.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

inline constexpr std::string_view kCaptureLogTarget = "quv_desktop_lib::capture";
inline constexpr std::string_view kCaptureLabel = "capture";
inline constexpr int kMaxCaptureWalk = 512;

struct Capture {
  enum class Kind { Window, Private, Nothing };
  Kind kind = Kind::Nothing;
  int64_t at_ms = 0;
  std::string app;                  // window only
  std::optional<std::string> site;  // window only
  std::string title;                // window only
  bool operator==(const Capture&) const = default;
};

struct CaptureNoteLink {
  std::string capture_id;
  std::optional<std::string> item_id;
  bool operator==(const CaptureNoteLink&) const = default;
};

// Managed from the start: the pending capture and the note link, each replaced whole and taken out whole.
struct CaptureState {
  sync::Mutex<std::optional<Capture>> pending;
  sync::Mutex<std::optional<CaptureNoteLink>> note_link;
};

// How the capture looks at the desktop: a fresh view of the window system for each capture (none without a
// display) and the process table. The set-up manages the platform's unless one is managed already.
struct CaptureDesktop {
  std::function<std::unique_ptr<Desktop>()> open;
  std::shared_ptr<ProcessInfo> processes;
};

// {"kind":"window","at_ms","app","site","title"}, {"kind":"private","at_ms"} or {"kind":"nothing","at_ms"}.
void write_capture_json(const Capture& capture, json::Writer& writer);
// {"capture_id","item_id"}.
void write_capture_note_link_json(const CaptureNoteLink& link, json::Writer& writer);

// Not our own process and not one of the shell's own windows (desktop, task bar and the like).
bool is_capturable_window(Desktop& desktop, WindowId window, uint32_t own_process_id);

// The window to capture: the foreground one when capturable, else the first application window in z-order that is
// (looking at no more than 512); its sample, or none.
std::optional<WindowSample> find_capture_sample(Desktop& desktop, ProcessInfo& processes);

// The capture of `sample` at `at_ms` under the privacy lists.
Capture make_capture(const std::optional<WindowSample>& sample, const settings::PrivacyLists& privacy, int64_t at_ms);

fw::WindowConfig capture_window_config();

// Takes the capture (signed in) and opens a new capture window, placed and shown without focus; a signed-out user
// gets the main window. Failures are logged.
void open_capture_note(const fw::AppHandle& app);

// Moves the capture window near the bottom-right corner of the cursor's monitor, by its current size.
void place_capture_window(const fw::AppHandle& app, const fw::Window& window);

std::optional<Capture> take_capture(CaptureState& state);
std::optional<CaptureNoteLink> take_capture_note_link(CaptureState& state);

}  // namespace quv::app
