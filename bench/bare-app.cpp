// The bare program's --app mode: the program's built page in one window of the main window's size, served over the
// same scheme with the same headers, with the program's bridge at document start, and the page's commands answered
// as plainly as can be: "api_fetch" straight to the service over HTTP with a bearer token, event subscriptions taken,
// the framework's other plugin commands answered with null, and every other command from a table of answers. What
// the program does beyond this (its proxy's checks, its session, its own start) is what the start benchmark weighs.
//
//   bare-webkit --app DIR --policy FILE --bridge FILE --answers FILE --service URL --token TOKEN --report FILE
//
// On SIGUSR2 it writes what its scheme answered to the report file, as JSON ({"answers": {"main": {path: count}}}),
// and ends.
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

struct App {
  std::string dir;
  std::string policy;
  std::string service;
  std::string token;
  std::string report;
  std::string answers_text;
  JSCContext* json = nullptr;  // made with the first message: made before the page's load, it kept the load from starting
  JSCValue* answers = nullptr;
  SoupSession* http = nullptr;
  WebKitWebView* view = nullptr;
  int listeners = 0;
  std::map<std::string, int> served;
};

App app;

std::string read_file(const char* path) {
  gchar* text = nullptr;
  gsize length = 0;
  if (path == nullptr || !g_file_get_contents(path, &text, &length, nullptr)) return {};
  std::string out(text, length);
  g_free(text);
  return out;
}

const char* content_type(const std::string& path) {
  if (g_str_has_suffix(path.c_str(), ".html")) return "text/html";
  if (g_str_has_suffix(path.c_str(), ".js")) return "text/javascript";
  if (g_str_has_suffix(path.c_str(), ".css")) return "text/css";
  if (g_str_has_suffix(path.c_str(), ".woff2")) return "application/font-woff";
  return "application/octet-stream";
}

// As the program's scheme: a path names its file; any other path (a route of the page) answers the page.
void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* asked = webkit_uri_scheme_request_get_path(request);
  std::string path = asked != nullptr && *asked != '\0' ? asked : "/";
  path = path.substr(0, path.find_first_of("?#"));
  gchar* file = g_build_filename(app.dir.c_str(), path.c_str(), nullptr);
  if (path.find("..") != std::string::npos || !g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    path = "/index.html";
    g_free(file);
    file = g_build_filename(app.dir.c_str(), path.c_str(), nullptr);
  }
  gchar* body = nullptr;
  gsize length = 0;
  const bool read = g_file_get_contents(file, &body, &length, nullptr);
  g_free(file);
  if (!read) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  ++app.served[path];
  GBytes* bytes = g_bytes_new_take(body, length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  const char* type = content_type(path);
  webkit_uri_scheme_response_set_content_type(answer, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  if (std::strcmp(type, "text/html") == 0) soup_message_headers_append(headers, "Content-Security-Policy", app.policy.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "quv://localhost");
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string to_json(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value)) return "null";
  char* text = jsc_value_to_json(value, 0);
  std::string out = text != nullptr ? text : "null";
  g_free(text);
  return out;
}

JSCContext* json_context() {
  if (app.json == nullptr) app.json = jsc_context_new();
  return app.json;
}

std::string json_string(const std::string& text) {
  JSCValue* value = jsc_value_new_string_from_bytes(json_context(), g_bytes_new_static(text.data(), text.size()));
  std::string out = to_json(value);
  g_object_unref(value);
  return out;
}

JSCValue* member(JSCValue* object, const char* name) { return jsc_value_object_get_property(object, name); }

std::string text_of(JSCValue* object, const char* name) {
  JSCValue* value = member(object, name);
  std::string out;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    out = text;
    g_free(text);
  }
  g_object_unref(value);
  return out;
}

void answer(const std::string& id, bool ok, const std::string& value) {
  const std::string script = std::string("window.__QUV_IN__&&window.__QUV_IN__({\"t\":\"") + (ok ? "ok" : "err") +
                             "\",\"id\":" + id + ",\"v\":" + value + "})";
  webkit_web_view_evaluate_javascript(app.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

struct Fetch {
  std::string id;
  SoupMessage* message;
};

void fetched(GObject* source, GAsyncResult* result, gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  if (body == nullptr) {
    answer(fetch->id, false, R"({"kind":"network","message":"The api can't be reached.","status":null,"code":null})");
    g_error_free(error);
  } else {
    // As the proxy: the status, the headers the page may read, the body as text.
    std::string headers = "[";
    SoupMessageHeaders* received = soup_message_get_response_headers(fetch->message);
    for (const char* name : {"content-type", "content-disposition", "retry-after"}) {
      const char* value = soup_message_headers_get_one(received, name);
      if (value == nullptr) continue;
      if (headers.size() > 1) headers += ",";
      // Appended piece by piece: GCC 12 at -O3 takes `"[" + json_string(name)` for an overlapping copy, a false alarm.
      headers.append("[").append(json_string(name)).append(",").append(json_string(value)).append("]");
    }
    headers += "]";
    gsize length = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &length));
    answer(fetch->id, true,
           "{\"status\":" + std::to_string(soup_message_get_status(fetch->message)) + ",\"headers\":" + headers +
               ",\"body\":" + json_string(std::string(bytes != nullptr ? bytes : "", length)) + "}");
    g_bytes_unref(body);
  }
  g_object_unref(fetch->message);
  delete fetch;
}

void api_fetch(const std::string& id, JSCValue* args) {
  JSCValue* request = member(args, "request");
  const std::string method = text_of(request, "method");
  const std::string url = text_of(request, "url");
  SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
  if (message == nullptr || !g_str_has_prefix(url.c_str(), app.service.c_str())) {
    if (message != nullptr) g_object_unref(message);
    g_object_unref(request);
    answer(id, false, R"({"kind":"refused","message":"Only the QUV api is reachable.","status":null,"code":null})");
    return;
  }
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  JSCValue* list = member(request, "headers");
  for (guint index = 0; jsc_value_is_array(list); ++index) {
    JSCValue* pair = jsc_value_object_get_property_at_index(list, index);
    const bool more = jsc_value_is_array(pair);
    if (more) {
      JSCValue* name = jsc_value_object_get_property_at_index(pair, 0);
      JSCValue* value = jsc_value_object_get_property_at_index(pair, 1);
      char* name_text = jsc_value_to_string(name);
      char* value_text = jsc_value_to_string(value);
      soup_message_headers_append(headers, name_text, value_text);
      g_free(name_text);
      g_free(value_text);
      g_object_unref(name);
      g_object_unref(value);
    }
    g_object_unref(pair);
    if (!more) break;
  }
  g_object_unref(list);
  soup_message_headers_replace(headers, "Authorization", ("Bearer " + app.token).c_str());
  JSCValue* body = member(request, "body");
  if (jsc_value_is_object(body)) {
    const std::string text = text_of(body, "text");
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  g_object_unref(body);
  g_object_unref(request);
  soup_session_send_and_read_async(app.http, message, G_PRIORITY_DEFAULT, nullptr, fetched, new Fetch{id, message});
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  if (app.answers == nullptr) app.answers = jsc_value_new_from_json(json_context(), app.answers_text.c_str());
  char* text = jsc_value_to_string(value);
  JSCValue* message = jsc_value_new_from_json(json_context(), text);
  g_free(text);
  if (message == nullptr || !jsc_value_is_object(message)) return;
  const std::string command = text_of(message, "cmd");
  JSCValue* id_value = member(message, "id");
  const std::string id = to_json(id_value);
  g_object_unref(id_value);
  JSCValue* args = member(message, "args");
  if (command == "api_fetch") {
    api_fetch(id, args);
  } else if (command == "plugin:event|listen") {
    answer(id, true, std::to_string(++app.listeners));
  } else if (g_str_has_prefix(command.c_str(), "plugin:")) {
    answer(id, true, "null");
  } else if (jsc_value_object_has_property(app.answers, command.c_str())) {
    JSCValue* known = member(app.answers, command.c_str());
    answer(id, true, to_json(known));
    g_object_unref(known);
  } else {
    answer(id, false, json_string("the bare program does not answer " + command));
  }
  g_object_unref(args);
  g_object_unref(message);
}

gboolean report_and_end(gpointer) {
  std::string out = "{\"answers\":{\"main\":{";
  bool first = true;
  for (const auto& [path, count] : app.served) {
    // Appended piece by piece, as in fetched.
    out.append(first ? "" : ",").append(json_string(path)).append(":").append(std::to_string(count));
    first = false;
  }
  out += "}},\"decompressed_bytes\":0}";
  if (!g_file_set_contents(app.report.c_str(), out.data(), static_cast<gssize>(out.size()), nullptr)) {
    std::perror("report");
  }
  std::fflush(nullptr);
  ::_exit(0);
}

const char* option(int argc, char** argv, const char* name) {
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::strcmp(argv[index], name) == 0) return argv[index + 1];
  }
  return nullptr;
}

}  // namespace

int run_app(int argc, char** argv) {
  const char* dir = option(argc, argv, "--app");
  const char* service = option(argc, argv, "--service");
  const char* token = option(argc, argv, "--token");
  const char* report = option(argc, argv, "--report");
  const std::string bridge = read_file(option(argc, argv, "--bridge"));
  const std::string answers = read_file(option(argc, argv, "--answers"));
  app.policy = read_file(option(argc, argv, "--policy"));
  if (dir == nullptr || service == nullptr || token == nullptr || report == nullptr || bridge.empty() ||
      answers.empty()) {
    std::fputs("bare-webkit --app: needs --app, --policy, --bridge, --answers, --service, --token and --report\n",
               stderr);
    return 2;
  }
  app.dir = dir;
  app.service = service;
  app.token = token;
  app.report = report;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("bare-webkit: no display\n", stderr);
    return 1;
  }
  app.answers_text = answers;
  app.http = soup_session_new();
  // SIGUSR1 is the script engine's own (its collector stops threads with it).
  g_unix_signal_add(SIGUSR2, report_and_end, nullptr);

  // As the program's web context and view: kept website data, the sandbox, the cache model, the scheme, the settings.
  const char* data_home = g_getenv("XDG_DATA_HOME");
  const char* cache_home = g_getenv("XDG_CACHE_HOME");
  gchar* data_dir = g_build_filename(data_home != nullptr ? data_home : "/tmp", "bare", "webview", nullptr);
  gchar* cache_dir = g_build_filename(cache_home != nullptr ? cache_home : "/tmp", "bare", "webview", nullptr);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quv");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quv");
  webkit_web_context_register_uri_scheme(context, "quv", serve, nullptr, nullptr);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const char* allow_list[] = {"quv://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-received::quv", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "quv");
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("QUV_WEB_CONSOLE") != nullptr);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                          manager, "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "QUV");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app.view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_signal_connect(app.view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) {
    std::fprintf(stderr, "bare: %s failed to load: %s\n", uri, error->message);
    return FALSE;
  }), nullptr);
  webkit_web_view_load_uri(app.view, "quv://localhost/index.html");
  gtk_main();
  return 0;
}
