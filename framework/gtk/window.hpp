// A GTK window holding one WebKit webview of our asset origin.
#pragma once

#include <memory>
#include <vector>

#include "framework/backend.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitDownload WebKitDownload;

namespace quv::fw::gtk {

// `views` lists the webviews alive: a new window's view is related to the first of them, so that every window's
// page runs in one web process; the window adds its own view and takes it off again when it goes.
std::unique_ptr<NativeWindow> make_window(WebKitWebContext* context, std::vector<WebKitWebView*>& views,
                                          const WindowConfig& config, WindowHost& host);

// The context's "download-started": a download of one of our windows' pages is saved where its window's host says;
// any other is cancelled.
void start_download(WebKitWebContext* context, WebKitDownload* download, void* unused);

// The origin of a URI ("quv://localhost/x" → "quv://localhost"); empty when it has none.
std::string origin_of(std::string_view uri);

}  // namespace quv::fw::gtk
