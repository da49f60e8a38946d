#include "framework/gtk/backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/hotkeys.hpp"
#include "framework/gtk/tray.hpp"
#include "framework/gtk/window.hpp"
#include "framework/gtk/x_errors.hpp"

namespace quv::fw::gtk {

struct GtkBackend::State {
  WebKitWebContext* context = nullptr;  // one for every window, made by the first prepare() or window
  std::vector<WebKitWebView*> views;     // of the windows alive, in the order they were made
  bool running = false;
  std::unique_ptr<XHotkeys> hotkeys;  // opened with the first shortcut
  std::function<void(std::string_view)> end_requested;
};

namespace {

// The scheme handler finds the window's host through its webview.
void serve_scheme(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* host = view ? static_cast<WindowHost*>(g_object_get_data(G_OBJECT(view), "quv-host")) : nullptr;
  const auto* label = view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), "quv-label")) : nullptr;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<AssetResponse> response;
  // Only quv://localhost/ is ours; any other host of the scheme answers nothing.
  if (host && label && origin_of(uri ? uri : "") == kAssetOrigin) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    response = host->serve_asset(label, path && *path ? path : "/");
  }
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream reads the kept bytes themselves and holds a reference to them until the engine is done.
  const std::vector<uint8_t>& plain = *response->body;
  GBytes* bytes = g_bytes_new_with_free_func(plain.data(), plain.size(),
                                             [](gpointer held) { delete static_cast<AssetBytes*>(held); },
                                             new AssetBytes(std::move(response->body)));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(plain.size()));
  webkit_uri_scheme_response_set_status(answer, 200, "OK");
  webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
  if (!response->content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAssetOrigin).c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
}

// The requests to end that the loop hears, by name.
struct EndSignal {
  int number;
  const char* name;
  GtkBackend::State* state;
};

gboolean on_end_signal(gpointer data) {
  auto* signal = static_cast<EndSignal*>(data);
  if (signal->state->end_requested) signal->state->end_requested(signal->name);
  return G_SOURCE_CONTINUE;
}

gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

Monitor read_monitor(GdkMonitor* monitor) {
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // GDK reports application pixels; physical pixels are those times the monitor's scale.
  auto rect = [scale](const GdkRectangle& r) {
    return Rect{{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
  };
  return Monitor{model ? model : "", rect(geometry), rect(work), static_cast<double>(scale)};
}

// The web context of every window: website data under `manager`'s folders, the sandbox on, our asset scheme.
WebKitWebContext* make_context(WebKitWebsiteDataManager* manager) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAssetScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAssetScheme).c_str());
  webkit_web_context_register_uri_scheme(context, std::string(kAssetScheme).c_str(), serve_scheme, nullptr, nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(start_download), nullptr);
  return context;
}

}  // namespace

GtkBackend::GtkBackend() : state_(std::make_unique<State>()) {}

GtkBackend::~GtkBackend() {
  if (state_->context) g_object_unref(state_->context);
}

Result<std::shared_ptr<GtkBackend>> GtkBackend::create() {
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  hold_x_error_trap(gdk_display_get_default());
  hear_display_loss(gdk_display_get_default());
  return std::shared_ptr<GtkBackend>(new GtkBackend());
}

void GtkBackend::prepare(const WebEnvironment& environment) {
  if (state_->context) return;
  // Local storage and IndexedDB outlive the run under the program's data folder, and nothing of the engine's own
  // state goes anywhere else (its caches aside); cookies are kept in memory only.
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", environment.data_dir.c_str(), "base-cache-directory",
                                      environment.cache_dir.c_str(), nullptr);
  state_->context = make_context(manager);
  g_object_unref(manager);
}

void GtkBackend::set_default_icon(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != size_t{icon.width} * icon.height * 4) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void GtkBackend::run(std::function<void()> ready) {
  post(std::move(ready));
  // Heard on the loop rather than in a signal handler, so the request is carried out like any other work of the
  // main thread; while the loop runs these signals no longer end the process at once.
  EndSignal signals[] = {{SIGTERM, "SIGTERM", state_.get()}, {SIGINT, "SIGINT", state_.get()},
                         {SIGHUP, "SIGHUP", state_.get()}};
  std::vector<guint> sources;
  for (EndSignal& signal : signals) sources.push_back(g_unix_signal_add(signal.number, on_end_signal, &signal));
  state_->running = true;
  gtk_main();
  state_->running = false;
  for (guint source : sources) g_source_remove(source);
}

void GtkBackend::on_end_requested(std::function<void(std::string_view request)> end) {
  state_->end_requested = std::move(end);
}

void GtkBackend::on_display_lost(std::function<void(std::string_view reason)> lost) {
  set_display_lost(std::move(lost));
}

void GtkBackend::post(std::function<void()> task) {
  // Idle sources of one priority run in the order they were added: posted work keeps its order.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), free_task);
}

void GtkBackend::quit() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(const WindowConfig& config, WindowHost& host) {
  if (!state_->context) {
    // Windows made without a program's environment keep nothing.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
    state_->context = make_context(manager);
    g_object_unref(manager);
  }
  return make_window(state_->context, state_->views, config, host);
}

std::vector<Monitor> GtkBackend::monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) out.push_back(read_monitor(gdk_display_get_monitor(display, i)));
  return out;
}

std::optional<Monitor> GtkBackend::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return read_monitor(monitor);
}

Result<PhysicalPosition> GtkBackend::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{x * scale, y * scale};
}

Result<> GtkBackend::register_hotkey(const Hotkey& hotkey, std::function<void()> pressed) {
  if (!state_->hotkeys) {
    auto opened = XHotkeys::open();
    if (!opened) return quv::unexpected(opened.error());
    state_->hotkeys = std::move(*opened);
  }
  return state_->hotkeys->add(hotkey, std::move(pressed));
}

Result<> GtkBackend::unregister_hotkey(const Hotkey& hotkey) {
  if (!state_->hotkeys) return fail("the shortcut is not registered");
  return state_->hotkeys->remove(hotkey);
}

}  // namespace quv::fw::gtk

namespace quv::fw::gtk {

Result<std::unique_ptr<NativeTray>> GtkBackend::create_tray(const TrayIconSpec& spec, TrayHost& host) {
  return make_tray(spec, host);
}

}  // namespace quv::fw::gtk
