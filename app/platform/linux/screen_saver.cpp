#include "app/platform/linux/screen_saver.hpp"

#include "app/platform/linux/gio.hpp"

namespace quv::app::linux_platform::screen_saver {

bool any_active(GDBusConnection* session) {
  for (const Service& service : kServices) {
    auto reply = gio::call(session, service.name, service.path, service.name, "GetActive", nullptr,
                           G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START);
    if (!reply) continue;
    gboolean active = FALSE;
    g_variant_get(reply->get(), "(b)", &active);
    if (active) return true;
  }
  return false;
}

Subscription::Subscription(GDBusConnection* session, std::function<void(bool active)> changed)
    : session_(G_DBUS_CONNECTION(g_object_ref(session))), changed_(std::move(changed)) {
  for (const Service& service : kServices) {
    // Any object path: KDE also answers on /ScreenSaver, and some lockers on "/".
    ids_.push_back(g_dbus_connection_signal_subscribe(session_, service.name, service.name, "ActiveChanged", nullptr,
                                                      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Subscription::on_signal,
                                                      this, nullptr));
  }
}

Subscription::~Subscription() {
  for (guint id : ids_) g_dbus_connection_signal_unsubscribe(session_, id);
  g_object_unref(session_);
}

void Subscription::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  static_cast<Subscription*>(data)->changed_(active != 0);
}

}  // namespace quv::app::linux_platform::screen_saver
