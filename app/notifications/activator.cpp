#include "app/notifications/activator.hpp"

#include <memory>

#include "app/platform/notification_center.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kActivatorLog{kToastLogTarget};
constexpr size_t kMaxActionIdLength = 32;

PlatformResult<void> write_registration(ActivatorRegistry& registry) {
  auto path = registry.program_path();
  if (!path) return unexpected(std::move(path.error()));
  const std::string server_key = "Software\\Classes\\CLSID\\" + std::string(kActivatorClsid) + "\\LocalServer32";
  if (auto written = registry.set_string(server_key, "", "\"" + *path + "\" -ToastActivated"); !written) {
    return written;
  }
  const std::string app_key = "Software\\Classes\\AppUserModelId\\" + std::string(kAppUserModelId);
  if (auto written = registry.set_string(app_key, "DisplayName", "QUV"); !written) return written;
  return registry.set_string(app_key, "CustomActivator", kActivatorClsid);
}

}  // namespace

bool is_action_id(std::string_view text) {
  if (text.empty() || text.size() > kMaxActionIdLength) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::optional<ToastArguments> parse_toast_arguments(std::string_view text) {
  std::optional<std::string> id;
  std::optional<std::string> action;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('&', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                    : end - start);
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value = piece.substr(equals + 1);
    if (key == "a" && is_action_id(value)) {
      action = std::string(value);
    } else if (key == "nid" && has_uuid_shape(value)) {
      id = ascii_lower(value);
    } else {
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!id) return std::nullopt;
  return ToastArguments{std::move(*id), std::move(action)};
}

void register_toast_activator(Toasts& toasts, ActivationHandler handler, ActivatorRegistry& registry) {
  (void)toasts.fill_sink(std::move(handler));
  if (auto written = write_registration(registry); !written) {
    kActivatorLog.warn("toast activator not registered in the registry: {}", written.error().message());
  }
  NotificationListener listener{[&toasts](std::string_view arguments) { toasts.activate(arguments); },
                                [&toasts](std::string_view id) { toasts.dismissed(id); }};
  if (auto listening = toasts.center().listen(std::move(listener)); !listening) {
    kActivatorLog.warn("toast activator: class object not registered");
  }
}

}  // namespace quv::app
