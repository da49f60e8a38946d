// The web engine's floor: a bare WebKitGTK program with one window and one webview on a static page, and nothing
// else. The idle benchmark measures it beside the real program in the same run. Prints "QUV_BARE_LOADED" once the
// page has loaded; with --hidden its window is never shown, as the program's main window is after an autostart;
// with --tick its page shows a running clock that a script moves on each second, drawn as the program draws its own
// (a box of fixed size with size and layout containment): the engine's floor for a page that changes each second;
// with --page FILE it shows that file's page in place of its own (to try what a piece of a page costs the engine);
// with --app it shows the program's own page as the program would (bench/bare-app.cpp); with --service URL --token
// TOKEN it follows the account's changes as the least client of the service does (bench/bare-live.cpp).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

int run_app(int argc, char** argv);
void start_feed(WebKitWebView* view, const char* service, const char* token);

namespace {

// A page of words and a list, without script: what the engine costs while a page just sits there.
constexpr const char* kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Today</title>
<style>
body { font: 15px/1.5 sans-serif; margin: 32px; color: #1d1d1f; background: #fafafa; }
li { padding: 6px 0; border-bottom: 1px solid #e4e4e7; }
</style></head>
<body><h1>Today</h1><p>Nothing is running. The day so far:</p>
<ul><li>09:00 Planning</li><li>10:30 Writing</li><li>12:00 Lunch</li><li>13:00 Review</li></ul></body></html>)";

// The same page with a running clock: one text written each second on the whole second, no other script.
constexpr const char* kTickingPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Today</title>
<style>
body { font: 15px/1.5 sans-serif; margin: 32px; color: #1d1d1f; background: #fafafa; }
li { padding: 6px 0; border-bottom: 1px solid #e4e4e7; }
.ticking { display: inline-grid; font-size: 28px; font-variant-numeric: tabular-nums lining-nums; }
.ticking::before { content: attr(data-shape); grid-area: 1 / 1; visibility: hidden; }
.ticking__box { grid-area: 1 / 1; contain: size layout; }
.ticking__text { display: block; }
</style></head>
<body><h1>Today</h1><p>Writing since 10:30:</p>
<p><span class="ticking" data-shape="0:00:00"><span class="ticking__box">
<span class="ticking__text">0:00:00</span></span></span></p>
<ul><li>09:00 Planning</li><li>10:30 Writing</li><li>12:00 Lunch</li><li>13:00 Review</li></ul>
<script>
const since = Date.now();
const text = document.querySelector(".ticking__text").firstChild;
const two = (n) => String(n).padStart(2, "0");
function tick() {
  const s = Math.floor((Date.now() - since) / 1000);
  text.data = `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
  setTimeout(tick, 1000 - ((Date.now() - since) % 1000));
}
tick();
</script></body></html>)";

// The service to follow once the page is there (--service, --token); none without them.
const char* service = nullptr;
const char* token = nullptr;

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::puts("QUV_BARE_LOADED");
  std::fflush(stdout);
  if (service != nullptr && token != nullptr) start_feed(view, service, token);
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--app") == 0) return run_app(argc, argv);
  }
  bool hidden = false;
  bool ticking = false;
  const char* page_file = nullptr;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--hidden") == 0) hidden = true;
    if (std::strcmp(argv[index], "--tick") == 0) ticking = true;
    if (std::strcmp(argv[index], "--page") == 0 && index + 1 < argc) page_file = argv[++index];
    if (std::strcmp(argv[index], "--service") == 0 && index + 1 < argc) service = argv[++index];
    if (std::strcmp(argv[index], "--token") == 0 && index + 1 < argc) token = argv[++index];
  }
  gchar* page = nullptr;
  if (page_file != nullptr && !g_file_get_contents(page_file, &page, nullptr, nullptr)) {
    std::fprintf(stderr, "bare-webkit: cannot read %s\n", page_file);
    return 1;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("bare-webkit: no display\n", stderr);
    return 1;
  }
  // As the program's web context: the sandbox on, no hardware acceleration.
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  if (hidden) {
    gtk_widget_show(view);
  } else {
    gtk_widget_show_all(window);
  }
  const char* shown = page != nullptr ? page : (ticking ? kTickingPage : kPage);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), shown, "about:blank");
  gtk_main();
  g_free(page);
  return 0;
}
