#include "app/notifications/toast.hpp"

#include <algorithm>

#include "app/notifications/activator.hpp"
#include "app/platform/notification_center.hpp"

namespace quv::app {

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Bytes of multi-byte characters are all 0x80 or above, so only ASCII controls are looked at.
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string toast_launch_arguments(std::string_view id) { return "nid=" + std::string(id); }

std::string toast_button_arguments(std::string_view id, std::string_view action_id) {
  return toast_launch_arguments(id) + "&a=" + std::string(action_id);
}

std::string toast_xml(const ToastSpec& spec) {
  std::string xml = "<toast launch=\"" + xml_escape(toast_launch_arguments(spec.id)) + "\">";
  xml += "<visual><binding template=\"ToastGeneric\"><text>" + xml_escape(spec.title) + "</text><text>" +
         xml_escape(spec.body) + "</text></binding></visual>";
  xml += "<audio src=\"ms-winsoundevent:Notification.Default\"/>";
  if (!spec.actions.empty()) {
    xml += "<actions>";
    for (const ToastAction& action : spec.actions) {
      xml += "<action content=\"" + xml_escape(action.label) + "\" arguments=\"" +
             xml_escape(toast_button_arguments(spec.id, action.id)) + "\" activationType=\"" +
             (action.opens_app ? "foreground" : "background") + "\"/>";
    }
    xml += "</actions>";
  }
  xml += "</toast>";
  return xml;
}

Toasts::Toasts(std::shared_ptr<NotificationCenter> center, std::shared_ptr<Clock> clock)
    : center_(std::move(center)), clock_(std::move(clock)) {}

Toasts::~Toasts() {
  center_.reset();  // its listening thread ends before the sink goes
  delete sink_.load();
}

int64_t Toasts::now_ms() const { return std::max<int64_t>(clock_->now_ms(), 0); }

PlatformResult<void> Toasts::show_toast(const ToastSpec& spec) {
  if (auto shown = center_->show(spec); !shown) {
    return unexpected(PlatformError::unavailable("toast notifications", shown.error().message()));
  }
  auto shown = shown_.lock();
  if (shown.poisoned()) return {};
  std::erase(*shown, spec.id);
  if (shown->size() >= kShownToastsKept) shown->pop_front();
  shown->push_back(spec.id);
  return {};
}

PlatformResult<void> Toasts::remove_toast_from_history(std::string_view id) {
  {
    auto shown = shown_.lock();
    if (!shown.poisoned()) std::erase(*shown, id);
  }
  if (auto removed = center_->remove(id); !removed) {
    return unexpected(PlatformError::unavailable("toast history", removed.error().message()));
  }
  return {};
}

bool Toasts::fill_sink(ActivationHandler handler) {
  auto candidate = std::make_unique<ActivationHandler>(std::move(handler));
  ActivationHandler* empty = nullptr;
  if (!sink_.compare_exchange_strong(empty, candidate.get())) return false;
  candidate.release();
  return true;
}

void Toasts::deliver(ToastActivation activation) {
  if (const ActivationHandler* handler = sink_.load(); handler != nullptr) (*handler)(std::move(activation));
}

void Toasts::activate(std::string_view arguments) {
  auto parsed = parse_toast_arguments(arguments);
  if (!parsed) return;
  if (sink_.load() == nullptr) return;
  ToastActivation activation;
  activation.nudge_id = std::move(parsed->id);
  activation.kind = parsed->action ? ToastActivation::Kind::Action : ToastActivation::Kind::Clicked;
  activation.action = parsed->action.value_or("");
  activation.at = now_ms();
  deliver(std::move(activation));
}

void Toasts::dismissed(std::string_view id) {
  {
    // The dismissal subscription lives with the shown entry: a toast pushed out of the list reports nothing.
    auto shown = shown_.lock();
    if (shown.poisoned() || std::find(shown->begin(), shown->end(), id) == shown->end()) return;
  }
  deliver(ToastActivation{std::string(id), ToastActivation::Kind::Dismissed, {}, now_ms()});
}

std::vector<std::string> Toasts::shown_ids() {
  auto shown = shown_.lock();
  if (shown.poisoned()) return {};
  return {shown->begin(), shown->end()};
}

}  // namespace quv::app
