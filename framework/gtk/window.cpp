#include "framework/gtk/window.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "framework/ipc.hpp"

namespace quv::fw::gtk {

std::string origin_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto host_end = uri.find_first_of("/?#", scheme_end + 3);
  return std::string(uri.substr(0, host_end));
}

namespace {

class GtkWebWindow : public NativeWindow {
 public:
  GtkWebWindow(WebKitWebContext* context, std::vector<WebKitWebView*>& views, const WindowConfig& config,
               WindowHost& host);
  ~GtkWebWindow() override;

  Result<> show() override;
  Result<> hide() override;
  Result<> unminimize() override;
  Result<> set_focus() override;
  Result<bool> is_visible() override { return gtk_widget_get_visible(window_) != FALSE; }
  Result<bool> is_focused() override { return gtk_window_is_active(GTK_WINDOW(window_)) != FALSE; }
  Result<bool> is_minimized() override { return minimized_; }
  Result<> set_size(LogicalSize size) override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<> set_position(PhysicalPosition position) override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override { return static_cast<double>(gtk_widget_get_scale_factor(window_)); }
  Result<> set_theme(std::optional<Theme> theme) override;
  Result<Theme> theme() override;
  Result<std::string> title() override;
  Result<> print() override;
  Result<> navigate(std::string_view url) override;
  void deliver(const Json& message) override;

  void watch_download(WebKitDownload* download);

 private:
  // A download of this window's page: where it goes once decided, and why it failed if it did.
  struct Download {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> error;
  };
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
  static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_download_finished(WebKitDownload* download, gpointer self);

  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // A crashed page comes back at its start rather than leaving an empty window.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
  }
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  bool holds_keyboard_now() const;
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  int scale() const { return gtk_widget_get_scale_factor(window_); }

  WindowConfig config_;
  WindowHost& host_;
  std::vector<WebKitWebView*>& views_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* manager_ = nullptr;
  bool minimized_ = false;
  // GTK destroyed the window itself, its native window having gone from under it (another client destroyed it):
  // the widgets are only held, never used again.
  bool destroyed_ = false;
  // Whether the window holds the keyboard as far as its listeners were told. A hidden window has lost it: the
  // display says so only later, maybe after the window was shown again, when that old news would read as the
  // shown window losing the keyboard.
  bool focused_ = false;
  std::optional<Theme> theme_;
  std::map<WebKitDownload*, Download> downloads_;  // each holds a reference
};

std::string full_url(std::string_view url) {
  if (url.find("://") != std::string_view::npos) return std::string(url);
  std::string path(url);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return std::string(kAssetOrigin) + path;
}

GtkWebWindow::GtkWebWindow(WebKitWebContext* context, std::vector<WebKitWebView*>& views, const WindowConfig& config,
                           WindowHost& host)
    : config_(config), host_(host), views_(views) {
  manager_ = webkit_user_content_manager_new();
  // The bridge goes into top-level frames of our own origin only, before any script of the page runs.
  const std::string allow_pattern = std::string(kAssetOrigin) + "/*";
  const char* allow_list[] = {allow_pattern.c_str(), nullptr};
  std::string script = host_.bridge_script(config_.label);
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager_, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(manager_, "script-message-received::quv", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(manager_, "quv");

  // The view has its settings from the start: the acceleration policy changed on a living view makes the engine
  // rebuild the page's drawing area, and a load already on its way may then never run the page.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("QUV_WEB_CONSOLE") != nullptr);
  // Drawn without the GPU compositor: the interface needs none of it, and the web process of three windows then
  // takes about a quarter less memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Related views share one web process (and the context); each keeps its own content manager, so its own message
  // handler, bridge and invoke key.
  if (views_.empty()) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager_,
                                         "settings", settings, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", views_.front(), "user-content-manager",
                                         manager_, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  views_.push_back(view_);
  g_object_set_data(G_OBJECT(view_), "quv-host", &host_);
  g_object_set_data_full(G_OBJECT(view_), "quv-label", g_strdup(config_.label.c_str()), g_free);
  g_object_set_data(G_OBJECT(view_), "quv-window", this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, config_.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config_.width), static_cast<int>(config_.height));
  if (config_.min_width || config_.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(config_.min_width.value_or(0));
    hints.min_height = static_cast<int>(config_.min_height.value_or(0));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, config_.decorations);
  gtk_window_set_resizable(window, config_.resizable);
  gtk_window_set_deletable(window, config_.closable);
  gtk_window_set_skip_taskbar_hint(window, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, config_.skip_taskbar);
  gtk_window_set_keep_above(window, config_.always_on_top);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, config_.focus);
  if (config_.visible_on_all_workspaces) gtk_window_stick(window);
  if (config_.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config_.x && config_.y) gtk_window_move(window, static_cast<int>(*config_.x), static_cast<int>(*config_.y));
  if (config_.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Held until this object goes, so that a window GTK destroys on its own leaves no dangling pointer here.
  g_object_ref(window_);
  g_object_ref(view_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  gtk_widget_show(GTK_WIDGET(view_));
}

GtkWebWindow::~GtkWebWindow() {
  std::erase(views_, view_);
  // Downloads still running end with the window: their files go, and the host hears why.
  for (auto& [download, state] : downloads_) {
    g_signal_handlers_disconnect_by_data(download, this);
    webkit_download_cancel(download);
    if (state.path) host_.download_finished(config_.label, *state.path, fail("the window was closed"));
    g_object_unref(download);
  }
  g_object_set_data(G_OBJECT(view_), "quv-window", nullptr);
  g_signal_handlers_disconnect_by_data(manager_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  webkit_user_content_manager_unregister_script_message_handler(manager_, "quv");
  g_object_set_data(G_OBJECT(view_), "quv-host", nullptr);
  if (!destroyed_) gtk_widget_destroy(window_);
  g_object_unref(view_);
  g_object_unref(window_);
  g_object_unref(manager_);
}

void GtkWebWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  // The engine does not say which frame posted; the bridge lives only in top-level frames of our origin and only
  // it knows the invoke key, and the origin checked is the top-level document's.
  const char* uri = webkit_web_view_get_uri(window->view_);
  MessageSource source{true, origin_of(uri ? uri : "")};
  window->host_.on_page_message(window->config_.label, source, text);
  g_free(text);
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    switch (window->host_.navigation_policy(window->config_.label, uri ? uri : "")) {
      case NavigationPolicy::Load:
        break;  // the engine's own decision: a link with a `download` attribute still becomes a download
      case NavigationPolicy::Download:
        webkit_policy_decision_download(decision);
        return TRUE;
      case NavigationPolicy::Refuse:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }
  return FALSE;  // the default decision
}

void GtkWebWindow::watch_download(WebKitDownload* download) {
  downloads_.emplace(WEBKIT_DOWNLOAD(g_object_ref(download)), Download{});
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), this);
}

gboolean GtkWebWindow::on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  auto path = window->host_.download_destination(window->config_.label, suggested_name ? suggested_name : "");
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  window->downloads_[download].path = *path;
  // The host made the file empty and ours alone; the engine writes into it.
  webkit_download_set_allow_overwrite(download, TRUE);
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri ? uri : path->c_str());
  g_free(uri);
  return TRUE;
}

void GtkWebWindow::on_download_failed(WebKitDownload* download, GError* error, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->downloads_[download].error = error && error->message ? error->message : "the download failed";
}

void GtkWebWindow::on_download_finished(WebKitDownload* download, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  auto found = window->downloads_.find(download);
  if (found == window->downloads_.end()) return;
  Download state = std::move(found->second);
  window->downloads_.erase(found);
  g_signal_handlers_disconnect_by_data(download, window);
  if (state.path) {
    Result<> outcome = state.error ? Result<>(fail(*state.error)) : Result<>();
    window->host_.download_finished(window->config_.label, *state.path, outcome);
  }
  g_object_unref(download);
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (event == WEBKIT_LOAD_STARTED) window->host_.on_page_loading(window->config_.label);
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->host_.on_close_requested(window->config_.label);
  return TRUE;  // the core destroys the window when nothing prevented the close
}

// Only a destruction this object did not ask for reaches here: its own destructor disconnects first.
void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->destroyed_ = true;
  // A later window must not be made related to a view that is gone.
  std::erase(window->views_, window->view_);
  window->host_.on_window_destroyed(window->config_.label);
}

gboolean GtkWebWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->focused_ = true;
  window->host_.on_focus_changed(window->config_.label, true);
  return FALSE;
}

// Asked of the display itself rather than read from its queued events, which may be older than a show since.
bool GtkWebWindow::holds_keyboard_now() const {
  GdkWindow* native = gtk_widget_get_window(window_);
  if (native == nullptr || !gtk_widget_get_visible(window_)) return false;
  GdkDisplay* display = gdk_window_get_display(native);
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(GDK_DISPLAY_XDISPLAY(display), &focus, &revert);
  return focus == GDK_WINDOW_XID(native);
}

gboolean GtkWebWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  // A loss the display reports after the window was shown again and took the keyboard back is old news.
  if (window->holds_keyboard_now()) return FALSE;
  if (!std::exchange(window->focused_, false)) return FALSE;  // told already, when it hid
  window->host_.on_focus_changed(window->config_.label, false);
  return FALSE;
}

gboolean GtkWebWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkWebWindow*>(self)->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

Result<> GtkWebWindow::show() {
  gtk_widget_show(window_);
  if (config_.focus) gtk_window_present(GTK_WINDOW(window_));
  return {};
}

Result<> GtkWebWindow::hide() {
  gtk_widget_hide(window_);
  if (std::exchange(focused_, false)) host_.on_focus_changed(config_.label, false);
  return {};
}

Result<> GtkWebWindow::unminimize() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Result<> GtkWebWindow::set_focus() {
  gtk_window_present(GTK_WINDOW(window_));
  return {};
}

Result<> GtkWebWindow::set_size(LogicalSize size) {
  gtk_window_resize(GTK_WINDOW(window_), static_cast<int>(size.width), static_cast<int>(size.height));
  return {};
}

Result<PhysicalSize> GtkWebWindow::inner_size() {
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  return PhysicalSize{width * scale(), height * scale()};
}

Result<PhysicalSize> GtkWebWindow::outer_size() {
  GdkWindow* native = gtk_widget_get_window(window_);
  if (!native) return inner_size();
  GdkRectangle frame;
  gdk_window_get_frame_extents(native, &frame);
  return PhysicalSize{frame.width * scale(), frame.height * scale()};
}

Result<> GtkWebWindow::set_position(PhysicalPosition position) {
  gtk_window_move(GTK_WINDOW(window_), position.x / scale(), position.y / scale());
  return {};
}

Result<PhysicalPosition> GtkWebWindow::outer_position() {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}

Result<> GtkWebWindow::set_theme(std::optional<Theme> theme) {
  // GTK 3 keeps one preference per process; the page asks every window for the same look.
  theme_ = theme;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return fail("no GTK settings");
  if (theme) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", *theme == Theme::Dark ? TRUE : FALSE, nullptr);
  } else {
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  }
  return {};
}

Result<Theme> GtkWebWindow::theme() {
  if (theme_) return *theme_;
  gboolean dark = FALSE;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  }
  return dark ? Theme::Dark : Theme::Light;
}

Result<std::string> GtkWebWindow::title() {
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  return std::string(title ? title : "");
}

Result<> GtkWebWindow::print() {
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_run_dialog(operation, GTK_WINDOW(window_));
  g_object_unref(operation);
  return {};
}

Result<> GtkWebWindow::navigate(std::string_view url) {
  std::string target = full_url(url);
  if (origin_of(target) != kAssetOrigin) return fail("navigation refused: " + target);
  webkit_web_view_load_uri(view_, target.c_str());
  return {};
}

void GtkWebWindow::deliver(const Json& message) {
  std::string script = "window.__QUV_IN__&&window.__QUV_IN__(" + page_text(message) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

void start_download(WebKitWebContext*, WebKitDownload* download, void*) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* window = view ? static_cast<GtkWebWindow*>(g_object_get_data(G_OBJECT(view), "quv-window")) : nullptr;
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string_view source = uri ? uri : "";
  const std::string own = std::string(kAssetOrigin) + "/";
  // Only what the page holds already: its object URLs, data URLs and our own documents; never a network fetch.
  bool ours = source.starts_with(own) || source.starts_with("blob:" + own) || source.starts_with("data:");
  if (!window || !ours) {
    webkit_download_cancel(download);
    return;
  }
  window->watch_download(download);
}

std::unique_ptr<NativeWindow> make_window(WebKitWebContext* context, std::vector<WebKitWebView*>& views,
                                          const WindowConfig& config, WindowHost& host) {
  auto window = std::make_unique<GtkWebWindow>(context, views, config, host);
  host.on_page_loading(config.label);
  (void)window->navigate(config.url);
  if (config.visible) (void)window->show();
  return window;
}

}  // namespace quv::fw::gtk
