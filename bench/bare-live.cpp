// The bare program's feed (--service URL --token TOKEN): what the least client of the service does while the user
// does nothing. It opens the account's live socket as the desktop does (the token in its query, no extension), takes
// the changes cursor from the timeline of the last day, and for each "timeline_changed" ahead of its cursor asks
// /v1/changes for what changed (one pull at a time; messages during a pull make one more) and hands the answer to its
// page, which writes one line of it. Prints "QUV_BARE_LIVE" once the socket is open and the cursor read.
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

void start_feed(WebKitWebView* view, const char* service, const char* token);

namespace {

struct Feed {
  WebKitWebView* view = nullptr;
  std::string service;
  std::string token;
  SoupSession* http = nullptr;
  SoupWebsocketConnection* socket = nullptr;
  // Made with the first answer, after the page's load (one made before the load kept the load from starting).
  JSCContext* json = nullptr;
  std::string cursor;  // empty until the day's timeline answered
  std::string wanted;  // the furthest cursor a message named
  bool pulling = false;
};

Feed feed;

// Whether cursor `a` is after `b`: decimal texts without leading zeros, as the service writes them.
bool after(const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a > b; }

std::string iso(gint64 ms) {
  GDateTime* time = g_date_time_new_from_unix_utc(ms / 1000);
  gchar* text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%S");
  std::string out = std::string(text) + ".000Z";
  g_free(text);
  g_date_time_unref(time);
  return out;
}

// The text member `name` of a JSON object's text; empty when there is none.
std::string text_member(const char* json, const char* name) {
  if (feed.json == nullptr) feed.json = jsc_context_new();
  JSCValue* value = jsc_value_new_from_json(feed.json, json);
  std::string out;
  if (value != nullptr && jsc_value_is_object(value)) {
    JSCValue* member = jsc_value_object_get_property(value, name);
    if (jsc_value_is_string(member)) {
      char* text = jsc_value_to_string(member);
      out = text;
      g_free(text);
    }
    g_object_unref(member);
  }
  if (value != nullptr) g_object_unref(value);
  return out;
}

using Answered = void (*)(const std::string& body);

struct Request {
  SoupMessage* message;
  Answered done;
};

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  const guint status = soup_message_get_status(request->message);
  if (body == nullptr || status != 200) {
    std::fprintf(stderr, "bare: %s answered %u%s%s\n", g_uri_get_path(soup_message_get_uri(request->message)), status,
                 error != nullptr ? ": " : "", error != nullptr ? error->message : "");
    if (error != nullptr) g_error_free(error);
    feed.pulling = false;
  } else {
    gsize length = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &length));
    request->done(std::string(bytes != nullptr ? bytes : "", length));
  }
  if (body != nullptr) g_bytes_unref(body);
  g_object_unref(request->message);
  delete request;
}

// A request of the account, with the headers every client sends.
void get(const std::string& path, Answered done) {
  SoupMessage* message = soup_message_new("GET", (feed.service + path).c_str());
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  soup_message_headers_append(headers, "Authorization", ("Bearer " + feed.token).c_str());
  soup_message_headers_append(headers, "X-Client-Time", std::to_string(g_get_real_time() / 1000).c_str());
  soup_session_send_and_read_async(feed.http, message, G_PRIORITY_DEFAULT, nullptr, answered, new Request{message, done});
}

void pull();

void pulled(const std::string& body) {
  const std::string cursor = text_member(body.c_str(), "cursor");
  if (after(cursor, feed.cursor)) feed.cursor = cursor;
  // The page takes the answer in: one line of it.
  const std::string script =
      "(answer => { let line = document.getElementById('took'); if (!line) { line = document.createElement('p');"
      " line.id = 'took'; document.body.append(line); }"
      " line.textContent = `${answer.blocks.length} blocks changed, up to ${answer.cursor}`; })(" +
      body + ")";
  webkit_web_view_evaluate_javascript(feed.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  feed.pulling = false;
  if (after(feed.wanted, feed.cursor)) pull();
}

void pull() {
  feed.pulling = true;
  get("/v1/changes?since=" + feed.cursor + "&limit=500", pulled);
}

void on_live_message(SoupWebsocketConnection*, gint type, GBytes* message, gpointer) {
  if (type != SOUP_WEBSOCKET_DATA_TEXT || feed.cursor.empty()) return;
  gsize length = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &length));
  const std::string text(bytes != nullptr ? bytes : "", length);
  if (text_member(text.c_str(), "type") != "timeline_changed") return;
  const std::string cursor = text_member(text.c_str(), "cursor");
  if (after(cursor, feed.wanted)) feed.wanted = cursor;
  if (!feed.pulling && after(feed.wanted, feed.cursor)) pull();
}

void day_read(const std::string& body) {
  feed.cursor = text_member(body.c_str(), "cursor");
  feed.wanted = feed.cursor;
  std::puts("QUV_BARE_LIVE");
  std::fflush(stdout);
}

void connected(GObject* source, GAsyncResult* result, gpointer data) {
  g_object_unref(static_cast<SoupMessage*>(data));
  GError* error = nullptr;
  feed.socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
  if (feed.socket == nullptr) {
    std::fprintf(stderr, "bare: the live socket did not open: %s\n", error->message);
    g_error_free(error);
    return;
  }
  g_signal_connect(feed.socket, "message", G_CALLBACK(on_live_message), nullptr);
  g_signal_connect(feed.socket, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer) {
                     std::fputs("bare: the live socket closed\n", stderr);
                   }),
                   nullptr);
  const gint64 now = g_get_real_time() / 1000;
  get("/v1/timeline?from=" + iso(now - 86'400'000) + "&to=" + iso(now + 3'600'000), day_read);
}

}  // namespace

void start_feed(WebKitWebView* view, const char* service, const char* token) {
  feed.view = view;
  feed.service = service;
  feed.token = token;
  feed.http = soup_session_new();
  // The desktop's socket speaks no extension, and the service refuses a handshake that offers one.
  soup_session_remove_feature_by_type(feed.http, SOUP_TYPE_WEBSOCKET_EXTENSION_MANAGER);
  const std::string url = "ws" + feed.service.substr(feed.service.find(':')) + "/v1/live?token=" + feed.token;
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) {
    std::fprintf(stderr, "bare: not a service address: %s\n", service);
    return;
  }
  soup_session_websocket_connect_async(feed.http, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr, connected,
                                       message);
}
