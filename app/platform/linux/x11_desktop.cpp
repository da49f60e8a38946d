#include "app/platform/linux/x11_desktop.hpp"

#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "quv-core/text/text.hpp"

namespace quv::app::linux_platform {

namespace {

template <class T>
struct Reply {
  T* value = nullptr;
  explicit Reply(T* reply) : value(reply) {}
  ~Reply() { std::free(value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return value; }
  explicit operator bool() const { return value != nullptr; }
};

enum Atom : size_t {
  kNetActiveWindow,
  kNetClientListStacking,
  kNetWmPid,
  kNetWmName,
  kUtf8String,
  kNetWmState,
  kNetWmStateHidden,
  kNetWmStateSkipTaskbar,
  kWmState,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kNetWmWindowTypeDialog,
  kNetWmDesktop,
  kNetCurrentDesktop,
  kNetWorkarea,
  kAtomCount,
};

constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING",  "_NET_WM_PID",      "_NET_WM_NAME",
    "UTF8_STRING",        "_NET_WM_STATE",              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "WM_STATE",           "_NET_WM_WINDOW_TYPE",        "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_DESKTOP",    "_NET_CURRENT_DESKTOP", "_NET_WORKAREA",
};

constexpr uint32_t kMaxTextWords = 8192;  // 32 KiB: more than the 2047 units a title keeps
constexpr uint32_t kMaxListWords = 4096;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kIconicState = 3;

struct Property {
  xcb_atom_t type = XCB_NONE;
  uint8_t format = 0;
  std::string bytes;
};

// A connection to `display` (empty for $DISPLAY) and the root window of its screen; none when either is missing.
std::optional<std::pair<xcb_connection_t*, xcb_window_t>> connect_to_screen(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  if (connection == nullptr) return std::nullopt;
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::nullopt;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return std::nullopt;
  }
  return std::pair{connection, screens.data->root};
}

}  // namespace

// One X connection with the atoms looked up once; XCB connections may be used from several threads.
class X11Connection {
 public:
  static std::shared_ptr<X11Connection> open(const std::string& display) {
    const auto screen = connect_to_screen(display);
    if (!screen) return nullptr;
    xcb_connection_t* connection = screen->first;
    auto x = std::shared_ptr<X11Connection>(new X11Connection(connection, screen->second));
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (size_t i = 0; i < kAtomCount; ++i) {
      cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::string_view(kAtomNames[i]).size()),
                                   kAtomNames[i]);
    }
    for (size_t i = 0; i < kAtomCount; ++i) {
      Reply reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
      x->atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    return x;
  }
  ~X11Connection() { xcb_disconnect(connection); }

  std::optional<Property> property(xcb_window_t window, xcb_atom_t name, uint32_t max_words) const {
    if (window == XCB_NONE || name == XCB_NONE) return std::nullopt;
    return property_of(ask_property(window, name, max_words));
  }

  // The request alone, so that many can be on their way before the first answer is read.
  xcb_get_property_cookie_t ask_property(xcb_window_t window, xcb_atom_t name, uint32_t max_words) const {
    return xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, max_words);
  }

  std::optional<Property> property_of(xcb_get_property_cookie_t cookie) const {
    xcb_generic_error_t* error = nullptr;
    Reply reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->type == XCB_NONE) return std::nullopt;
    Property result{reply->type, reply->format, {}};
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.value));
    result.bytes.assign(value, static_cast<size_t>(xcb_get_property_value_length(reply.value)));
    return result;
  }

  std::vector<uint32_t> words(xcb_window_t window, xcb_atom_t name, uint32_t max_words = kMaxListWords) const {
    return words_of(property(window, name, max_words));
  }

  static std::vector<uint32_t> words_of(const std::optional<Property>& found) {
    std::vector<uint32_t> values;
    if (!found || found->format != 32) return values;
    values.resize(found->bytes.size() / 4);
    std::copy_n(found->bytes.data(), values.size() * 4, reinterpret_cast<char*>(values.data()));
    return values;
  }

  std::optional<uint32_t> word(xcb_window_t window, xcb_atom_t name) const {
    auto values = words(window, name, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
  }

  bool has_atom(xcb_window_t window, xcb_atom_t list, xcb_atom_t wanted) const {
    if (wanted == XCB_NONE) return false;
    auto values = words(window, list);
    return std::find(values.begin(), values.end(), wanted) != values.end();
  }

  struct Monitor {
    Rect bounds;
    bool primary = false;
  };

  std::vector<Monitor> monitors() const {
    std::vector<Monitor> list;
    auto cookie = xcb_randr_get_monitors(connection, root, 1);
    xcb_generic_error_t* error = nullptr;
    Reply reply(xcb_randr_get_monitors_reply(connection, cookie, &error));
    std::free(error);
    if (reply) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.value); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        list.push_back({Rect{it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
      }
    }
    if (list.empty()) {
      // Without RandR monitors the whole screen is the one monitor.
      Reply geometry(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
      if (geometry) list.push_back({Rect{0, 0, geometry->width, geometry->height}, true});
    }
    return list;
  }

  xcb_connection_t* connection;
  xcb_window_t root;
  std::array<xcb_atom_t, kAtomCount> atoms{};

 private:
  X11Connection(xcb_connection_t* c, xcb_window_t r) : connection(c), root(r) {}
};

namespace {

std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  for (unsigned char byte : bytes) append_utf8(text, byte);
  return text;
}

Rect intersection(const Rect& a, const Rect& b) {
  int32_t left = std::max(a.x, b.x);
  int32_t top = std::max(a.y, b.y);
  int32_t right = std::min(a.x + a.width, b.x + b.width);
  int32_t bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::connect(const std::string& display) {
  auto connection = X11Connection::open(display);
  if (!connection) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection), display));
}

X11Desktop::~X11Desktop() = default;

WindowId X11Desktop::foreground_window() {
  return x_->word(x_->root, x_->atoms[kNetActiveWindow]).value_or(XCB_NONE);
}

void X11Desktop::for_each_top_level_window(const std::function<bool(WindowId)>& visit) {
  std::vector<uint32_t> stacking = x_->words(x_->root, x_->atoms[kNetClientListStacking]);
  if (stacking.empty()) {
    Reply tree(xcb_query_tree_reply(x_->connection, xcb_query_tree(x_->connection, x_->root), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.value);
    stacking.assign(children, children + xcb_query_tree_children_length(tree.value));
  }
  // Both lists run from the bottom of the stack to the top.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    if (!visit(*it)) return;
  }
}

std::vector<ShownWindow> X11Desktop::shown_top_level_windows(size_t limit) {
  std::vector<xcb_window_t> windows;
  for_each_top_level_window([&](WindowId window) {
    windows.push_back(static_cast<xcb_window_t>(window));
    return windows.size() < limit;
  });
  if (limit == 0) windows.clear();
  // Every request goes out before the first answer is read: two round trips to the X server for the whole desktop
  // (the stack, then every window's state), where asking window by window took three or four for each.
  xcb_connection_t* connection = x_->connection;
  const auto& atoms = x_->atoms;
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t state, wm_state, pid;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (xcb_window_t window : windows) {
    asked.push_back({xcb_get_window_attributes(connection, window),
                     x_->ask_property(window, atoms[kNetWmState], kMaxListWords),
                     x_->ask_property(window, atoms[kWmState], 1), x_->ask_property(window, atoms[kNetWmPid], 1)});
  }
  std::vector<ShownWindow> shown;
  for (size_t i = 0; i < windows.size(); ++i) {
    // Every answer is read, so that none is left behind on the connection.
    xcb_generic_error_t* error = nullptr;
    Reply attributes(xcb_get_window_attributes_reply(connection, asked[i].attributes, &error));
    std::free(error);
    const std::vector<uint32_t> state = X11Connection::words_of(x_->property_of(asked[i].state));
    const std::vector<uint32_t> wm_state = X11Connection::words_of(x_->property_of(asked[i].wm_state));
    const std::vector<uint32_t> pid = X11Connection::words_of(x_->property_of(asked[i].pid));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    const bool hidden = atoms[kNetWmStateHidden] != XCB_NONE &&
                        std::find(state.begin(), state.end(), atoms[kNetWmStateHidden]) != state.end();
    const bool iconic = !wm_state.empty() && wm_state.front() == kIconicState;
    if (hidden || iconic) continue;
    shown.push_back({windows[i], pid.empty() ? 0 : pid.front()});
  }
  return shown;
}

namespace {

class X11WindowListWatch final : public WindowListWatch {
 public:
  explicit X11WindowListWatch(xcb_connection_t* connection) : connection_(connection) {}
  ~X11WindowListWatch() override { xcb_disconnect(connection_); }
  X11WindowListWatch(const X11WindowListWatch&) = delete;
  X11WindowListWatch& operator=(const X11WindowListWatch&) = delete;

  bool changed() override {
    bool changed = false;
    // Only what has arrived is read: the call never waits.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:  // also for a window destroyed while shown
        case XCB_REPARENT_NOTIFY:
          changed = true;
          break;
        default:  // created while hidden, moved, restacked: no window shown or hidden
          break;
      }
      std::free(event);
    }
    // A connection the display dropped hears nothing more: everything may have changed.
    return changed || xcb_connection_has_error(connection_) != 0;
  }

 private:
  xcb_connection_t* connection_;
};

}  // namespace

std::unique_ptr<WindowListWatch> X11Desktop::watch_top_level_windows() {
  const auto screen = connect_to_screen(display_);
  if (!screen) return nullptr;
  auto [connection, root] = *screen;
  auto watch = std::make_unique<X11WindowListWatch>(connection);
  // Waited for, so that the watch hears everything after the scan that follows its start on another connection.
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &events));
  if (error != nullptr) {
    std::free(error);
    return nullptr;
  }
  return watch;
}

void X11Desktop::for_each_child_window(WindowId window, const std::function<bool(WindowId)>& visit) {
  auto id = static_cast<xcb_window_t>(window);
  Reply tree(xcb_query_tree_reply(x_->connection, xcb_query_tree(x_->connection, id), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  int count = xcb_query_tree_children_length(tree.value);
  for (int i = 0; i < count; ++i) {
    if (!visit(children[i])) return;
  }
}

uint32_t X11Desktop::window_process_id(WindowId window) {
  return x_->word(static_cast<xcb_window_t>(window), x_->atoms[kNetWmPid]).value_or(0);
}

std::optional<std::string> X11Desktop::window_text(WindowId window) {
  auto id = static_cast<xcb_window_t>(window);
  if (auto name = x_->property(id, x_->atoms[kNetWmName], kMaxTextWords); name && name->format == 8) {
    return to_valid_utf8(name->bytes);
  }
  auto name = x_->property(id, XCB_ATOM_WM_NAME, kMaxTextWords);
  if (!name || name->format != 8) return std::nullopt;
  if (name->type == x_->atoms[kUtf8String]) return to_valid_utf8(name->bytes);
  return latin1_to_utf8(name->bytes);
}

std::string X11Desktop::window_class(WindowId window) {
  // "instance\0class\0"
  auto found = x_->property(static_cast<xcb_window_t>(window), XCB_ATOM_WM_CLASS, 256);
  if (!found || found->format != 8) return {};
  size_t end_of_instance = found->bytes.find('\0');
  if (end_of_instance == std::string::npos) return to_valid_utf8(found->bytes);
  std::string class_name = found->bytes.substr(end_of_instance + 1);
  if (size_t end = class_name.find('\0'); end != std::string::npos) class_name.resize(end);
  return to_valid_utf8(class_name);
}

bool X11Desktop::is_visible(WindowId window) {
  auto id = static_cast<xcb_window_t>(window);
  Reply attributes(
      xcb_get_window_attributes_reply(x_->connection, xcb_get_window_attributes(x_->connection, id), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11Desktop::is_minimized(WindowId window) {
  auto id = static_cast<xcb_window_t>(window);
  if (x_->has_atom(id, x_->atoms[kNetWmState], x_->atoms[kNetWmStateHidden])) return true;
  return x_->word(id, x_->atoms[kWmState]) == kIconicState;
}

WindowId X11Desktop::root_owner(WindowId window) {
  auto current = static_cast<xcb_window_t>(window);
  for (int depth = 0; depth < 64; ++depth) {
    auto owner = x_->word(current, XCB_ATOM_WM_TRANSIENT_FOR);
    if (!owner || *owner == XCB_NONE || *owner == x_->root || *owner == current) return current;
    current = *owner;
  }
  return current;
}

bool X11Desktop::is_tool_window(WindowId window) {
  auto id = static_cast<xcb_window_t>(window);
  if (x_->has_atom(id, x_->atoms[kNetWmState], x_->atoms[kNetWmStateSkipTaskbar])) return true;
  std::vector<uint32_t> types = x_->words(id, x_->atoms[kNetWmWindowType]);
  if (types.empty()) return false;
  bool application = std::any_of(types.begin(), types.end(), [&](uint32_t type) {
    return type == x_->atoms[kNetWmWindowTypeNormal] || type == x_->atoms[kNetWmWindowTypeDialog];
  });
  return !application;
}

std::optional<bool> X11Desktop::is_cloaked(WindowId window) {
  // A window on another virtual desktop is out of sight the way a cloaked one is.
  auto desktop = x_->word(static_cast<xcb_window_t>(window), x_->atoms[kNetWmDesktop]);
  auto current = x_->word(x_->root, x_->atoms[kNetCurrentDesktop]);
  if (!desktop || !current) return std::nullopt;
  return *desktop != kAllDesktops && *desktop != *current;
}

void X11Desktop::for_each_monitor(const std::function<bool(MonitorId)>& visit) {
  size_t count = x_->monitors().size();
  for (size_t i = 0; i < count; ++i) {
    if (!visit(i + 1)) return;
  }
}

std::optional<MonitorInfo> X11Desktop::monitor_info(MonitorId monitor) {
  auto monitors = x_->monitors();
  if (monitor == 0 || monitor > monitors.size()) return std::nullopt;
  const auto& found = monitors[monitor - 1];
  MonitorInfo info{found.bounds, found.bounds, found.primary};
  std::vector<uint32_t> areas = x_->words(x_->root, x_->atoms[kNetWorkarea]);
  size_t desktop = x_->word(x_->root, x_->atoms[kNetCurrentDesktop]).value_or(0);
  if (areas.size() >= (desktop + 1) * 4) {
    Rect area{static_cast<int32_t>(areas[desktop * 4]), static_cast<int32_t>(areas[desktop * 4 + 1]),
              static_cast<int32_t>(areas[desktop * 4 + 2]), static_cast<int32_t>(areas[desktop * 4 + 3])};
    Rect inside = intersection(area, found.bounds);
    if (inside.width > 0) info.work_area = inside;
  }
  return info;
}

MonitorId X11Desktop::monitor_of_window(WindowId window) {
  auto id = static_cast<xcb_window_t>(window);
  Reply geometry(xcb_get_geometry_reply(x_->connection, xcb_get_geometry(x_->connection, id), nullptr));
  if (!geometry) return 0;
  Reply origin(xcb_translate_coordinates_reply(
      x_->connection, xcb_translate_coordinates(x_->connection, id, x_->root, 0, 0), nullptr));
  if (!origin) return 0;
  Rect bounds{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  auto monitors = x_->monitors();
  MonitorId best = 0;
  int64_t best_area = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    Rect shared = intersection(bounds, monitors[i].bounds);
    int64_t area = static_cast<int64_t>(shared.width) * shared.height;
    if (area > best_area) {
      best_area = area;
      best = i + 1;
    }
  }
  return best;
}

std::unique_ptr<X11IdleReader> X11IdleReader::connect(const std::string& display) {
  auto connection = X11Connection::open(display);
  if (!connection) return nullptr;
  return std::unique_ptr<X11IdleReader>(new X11IdleReader(std::move(connection)));
}

X11IdleReader::~X11IdleReader() = default;

PlatformResult<uint64_t> X11IdleReader::idle_ms() {
  auto cookie = xcb_screensaver_query_info(x_->connection, x_->root);
  xcb_generic_error_t* error = nullptr;
  Reply info(xcb_screensaver_query_info_reply(x_->connection, cookie, &error));
  std::free(error);
  if (!info) return unexpected(PlatformError::unavailable("XScreenSaverQueryInfo"));
  return uint64_t{info->ms_since_user_input};
}

}  // namespace quv::app::linux_platform
