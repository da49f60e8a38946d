// Notifications of the program: one `ToastSpec` per notification (a nudge, a countdown at its target, the test
// notification), shown through the desktop's notification centre, the list of the last shown ones that keeps
// their dismissals reported, and the set-once sink through which every click, button and dismissal reaches the
// application. The toast document is what the Windows build hands its notification centre; on Linux the same toast
// goes to the desktop's notification service (app/platform/notification_center.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/os/sources.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

inline constexpr std::string_view kAppUserModelId = "com.tallowby.quv.desktop";
inline constexpr std::string_view kToastGroup = "nudges";
inline constexpr std::string_view kToastLogTarget = "quv_desktop_lib::toast";
inline constexpr size_t kShownToastsKept = 16;

// One button: an id of 1 to 32 characters from a-z, 0-9 and "_"; `opens_app` brings the program to the front.
struct ToastAction {
  std::string id;
  std::string label;
  bool opens_app = false;
  bool operator==(const ToastAction&) const = default;
};

struct ToastSpec {
  std::string id;    // the tag, and "nid" in every argument text
  std::string kind;  // travels with the toast; not shown
  std::string title;
  std::string body;
  std::vector<ToastAction> actions;
  bool operator==(const ToastSpec&) const = default;
};

// What came back from a notification: a click on its body, a button (by id) or a dismissal by the user.
struct ToastActivation {
  enum class Kind : uint8_t { Clicked, Action, Dismissed };
  std::string nudge_id;
  Kind kind = Kind::Clicked;
  std::string action;  // the button's id, for Action
  int64_t at = 0;      // ms since the Unix epoch; 0 before 1970
  bool operator==(const ToastActivation&) const = default;
};

using ActivationHandler = std::function<void(ToastActivation)>;

// The text with & < > " ' written as entities, control characters below 32 dropped except tab, line feed and
// carriage return, everything else unchanged.
std::string xml_escape(std::string_view text);

// The toast document: the launch argument "nid=<id>", the title and body, the default sound, and one button per
// action with the arguments "nid=<id>&a=<action id>".
std::string toast_xml(const ToastSpec& spec);

// The argument texts a click carries: "nid=<id>" for the body, "nid=<id>&a=<button id>" for a button.
std::string toast_launch_arguments(std::string_view id);
std::string toast_button_arguments(std::string_view id, std::string_view action_id);

class NotificationCenter;

// The program's notifications: one per process, made at set-up over the desktop's notification centre.
class Toasts {
 public:
  Toasts(std::shared_ptr<NotificationCenter> center, std::shared_ptr<Clock> clock = system_clock());
  ~Toasts();
  Toasts(const Toasts&) = delete;
  Toasts& operator=(const Toasts&) = delete;

  // Shows the toast (taking the place of one shown under the same id) and keeps it as the newest of the shown
  // list. Fails with `Unavailable` "toast notifications".
  PlatformResult<void> show_toast(const ToastSpec& spec);
  // Forgets the shown entry of `id` and removes the notification; fails with `Unavailable` "toast history".
  PlatformResult<void> remove_toast_from_history(std::string_view id);

  // Fills the sink once; a second handler is released and false answered.
  bool fill_sink(ActivationHandler handler);
  // Hands the activation to the sink's handler on this thread; dropped while the sink is empty.
  void deliver(ToastActivation activation);

  // A click's argument text as the notification centre reports it: delivered when every piece is valid.
  void activate(std::string_view arguments);
  // The user closed the notification `id`: reported while it is still in the shown list.
  void dismissed(std::string_view id);

  // The ids of the shown list, oldest first.
  std::vector<std::string> shown_ids();
  NotificationCenter& center() { return *center_; }
  int64_t now_ms() const;

 private:
  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<Clock> clock_;
  sync::Mutex<std::deque<std::string>> shown_;
  std::atomic<ActivationHandler*> sink_{nullptr};  // set once, deleted with the object
};

}  // namespace quv::app
