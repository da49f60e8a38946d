// A GTK window holding one WebKit webview of our asset origin.
#pragma once

#include <memory>

#include "framework/backend.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace quv::fw::gtk {

std::unique_ptr<NativeWindow> make_window(WebKitWebContext* context, const WindowConfig& config, WindowHost& host);

// The origin of a URI ("quv://localhost/x" → "quv://localhost"); empty when it has none.
std::string origin_of(std::string_view uri);

}  // namespace quv::fw::gtk
