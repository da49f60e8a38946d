// The session's entry in the Secret Service (GNOME Keyring, KWallet and the like) through libsecret. Every call runs
// asynchronously on a private main context of the calling thread and is cancelled when its time-out fires.
#include "quv-host/session/vault.hpp"

#include <libsecret/secret.h>

#include <cstring>
#include <string>

#include "quv-core/version.hpp"

namespace quv::host {
namespace {

const SecretSchema* session_schema() {
  static const SecretSchema schema = [] {
    SecretSchema value;
    std::memset(&value, 0, sizeof value);
    static const std::string name = std::string(kApplicationId) + ".Session";
    value.name = name.c_str();
    value.flags = SECRET_SCHEMA_NONE;
    value.attributes[0].name = "service";
    value.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    value.attributes[1].name = "account";
    value.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return value;
  }();
  return &schema;
}

// Starts one asynchronous call with `start(cancellable, callback, data)`, waits for its result on a private main
// context, and hands the result to `finish`. The call is cancelled once `timeout_ms` have passed.
template <class Start, class Finish>
auto run_bounded(int timeout_ms, Start start, Finish finish) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout_ms));
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        g_cancellable_cancel(static_cast<GCancellable*>(data));
        return G_SOURCE_REMOVE;
      },
      cancellable, nullptr);
  g_source_attach(timer, context);
  GAsyncResult* result = nullptr;
  start(
      cancellable,
      [](GObject*, GAsyncResult* done, gpointer data) {
        *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(done));
      },
      static_cast<gpointer>(&result));
  while (result == nullptr) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  auto outcome = finish(result);
  g_object_unref(result);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return outcome;
}

class SecretServiceVault final : public SessionVault {
 public:
  SecretServiceVault(std::string user_name, int timeout_ms)
      : user_name_(std::move(user_name)),
        label_(user_name_ + "." + std::string(kApplicationId)),
        timeout_ms_(timeout_ms) {}

  VaultRead read() override {
    return run_bounded(
        timeout_ms_,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          secret_password_lookup(session_schema(), cancellable, callback, data, "service", kApplicationId,
                                 "account", user_name_.c_str(), nullptr);
        },
        [](GAsyncResult* result) {
          GError* error = nullptr;
          gchar* text = secret_password_lookup_finish(result, &error);
          if (error != nullptr) {
            g_error_free(error);
            return VaultRead{VaultReadStatus::Failure, {}};
          }
          if (text == nullptr) return VaultRead{VaultReadStatus::Nothing, {}};
          VaultRead read{VaultReadStatus::Text, text};
          secret_password_free(text);
          return read;
        });
  }

  bool write(const std::string& text) override {
    return run_bounded(
        timeout_ms_,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          secret_password_store(session_schema(), SECRET_COLLECTION_DEFAULT, label_.c_str(), text.c_str(),
                                cancellable, callback, data, "service", kApplicationId, "account",
                                user_name_.c_str(), nullptr);
        },
        [](GAsyncResult* result) {
          GError* error = nullptr;
          const gboolean stored = secret_password_store_finish(result, &error);
          if (error != nullptr) g_error_free(error);
          return stored == TRUE;
        });
  }

  bool remove() override {
    return run_bounded(
        timeout_ms_,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          secret_password_clear(session_schema(), cancellable, callback, data, "service", kApplicationId,
                                "account", user_name_.c_str(), nullptr);
        },
        [](GAsyncResult* result) {
          GError* error = nullptr;
          secret_password_clear_finish(result, &error);  // false without an error: there was no entry
          if (error == nullptr) return true;
          g_error_free(error);
          return false;
        });
  }

 private:
  std::string user_name_;
  std::string label_;
  int timeout_ms_;
};

}  // namespace

std::shared_ptr<SessionVault> open_secret_service_vault(std::string_view service_host, int timeout_ms) {
  // Getting the service starts it where the bus knows how (a keyring daemon starts on demand).
  SecretService* service = run_bounded(
      timeout_ms,
      [](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_get(SECRET_SERVICE_NONE, cancellable, callback, data);
      },
      [](GAsyncResult* result) {
        GError* error = nullptr;
        SecretService* got = secret_service_get_finish(result, &error);
        if (error != nullptr) g_error_free(error);
        return got;
      });
  if (service == nullptr) return nullptr;
  // Where nobody owns the name after that, the bus offers no Secret Service; without the list of its collections
  // libsecret's loading of them never calls back, and the wait for it would never end.
  gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
  GVariant* collections = g_dbus_proxy_get_cached_property(G_DBUS_PROXY(service), "Collections");
  const bool offered = owner != nullptr && collections != nullptr;
  g_free(owner);
  if (collections != nullptr) g_variant_unref(collections);
  // The service must answer: loading its collections asks it something rather than only naming it on the bus.
  const bool answered = offered && run_bounded(
      timeout_ms,
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_load_collections(service, cancellable, callback, data);
      },
      [&](GAsyncResult* result) {
        GError* error = nullptr;
        const gboolean loaded = secret_service_load_collections_finish(service, result, &error);
        if (error != nullptr) g_error_free(error);
        return loaded == TRUE;
      });
  g_object_unref(service);
  if (!answered) return nullptr;
  return std::make_shared<SecretServiceVault>(session_user_name(service_host), timeout_ms);
}

}  // namespace quv::host
