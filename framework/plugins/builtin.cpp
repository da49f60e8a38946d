// The framework's own command groups: event, window, webview and app.
#include <functional>
#include <map>

#include "framework/core.hpp"

namespace quv::fw::detail {

namespace {

using Handler = std::function<void(Invoke&)>;

// A plugin answering from a table of commands.
class TablePlugin : public Plugin {
 public:
  TablePlugin(std::string name, std::map<std::string, Handler> table) : name_(std::move(name)), table_(std::move(table)) {}
  std::string name() const override { return name_; }
  bool on_invoke(const std::string& command, Invoke& call) override {
    auto found = table_.find(command);
    if (found == table_.end()) return false;
    found->second(call);
    return true;
  }

 private:
  std::string name_;
  std::map<std::string, Handler> table_;
};

template <class T>
void answer(Invoke& call, const Result<T>& result, std::function<Json(const T&)> to_json) {
  if (result) {
    call.resolve(to_json(*result));
  } else {
    call.reject(result.error().message);
  }
}

void answer_void(Invoke& call, const Result<>& result) {
  if (result) {
    call.resolve(nullptr);
  } else {
    call.reject(result.error().message);
  }
}

Json size_json(const PhysicalSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }
Json position_json(const PhysicalPosition& position) { return Json{{"x", position.x}, {"y", position.y}}; }
Json monitor_json(const Monitor& monitor) {
  return Json{{"name", monitor.name},
              {"position", position_json(monitor.area.position)},
              {"size", size_json(monitor.area.size)},
              {"workArea", {{"position", position_json(monitor.work_area.position)}, {"size", size_json(monitor.work_area.size)}}},
              {"scaleFactor", monitor.scale_factor}};
}

bool is_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_' || c == '.')) return false;
  }
  return true;
}

Result<std::string> event_name(Invoke& call) {
  auto name = call.arg<std::string>("event");
  if (!name) return name;
  if (!is_event_name(*name)) {
    return fail(invalid_args_text("event", call.command,
                                  "event names may hold letters, digits, '-', '/', ':', '_' and '.' only"));
  }
  return name;
}

Core& core_of(Invoke& call) { return *call.app.core(); }

}  // namespace

std::unique_ptr<Plugin> make_event_plugin() {
  std::map<std::string, Handler> table;
  table["listen"] = [](Invoke& call) {
    auto name = event_name(call);
    if (!name) return call.reject(name.error().message);
    auto target = call.optional_arg<std::string>("target");
    if (!target) return call.reject(target.error().message);
    PageListener listener{*name, call.window.label(), call.page, std::nullopt};
    if (*target && **target != "any") listener.target = **target;
    call.resolve(core_of(call).listen_page(std::move(listener)));
  };
  table["unlisten"] = [](Invoke& call) {
    auto id = call.arg<uint64_t>("eventId");
    if (!id) return call.reject(id.error().message);
    core_of(call).unlisten_page(call.window.label(), *id);
    call.resolve(nullptr);
  };
  table["emit"] = [](Invoke& call) {
    auto name = event_name(call);
    if (!name) return call.reject(name.error().message);
    auto payload = call.optional_arg<Json>("payload");
    core_of(call).emit(std::nullopt, *name, payload && *payload ? **payload : Json(), true);
    call.resolve(nullptr);
  };
  table["emit_to"] = [](Invoke& call) {
    auto name = event_name(call);
    if (!name) return call.reject(name.error().message);
    auto target = call.arg<std::string>("target");
    if (!target) return call.reject(target.error().message);
    auto payload = call.optional_arg<Json>("payload");
    core_of(call).emit(*target, *name, payload && *payload ? **payload : Json(), true);
    call.resolve(nullptr);
  };
  return std::make_unique<TablePlugin>("event", std::move(table));
}

std::unique_ptr<Plugin> make_window_plugin() {
  std::map<std::string, Handler> table;
  // Every window command acts on the calling window.
  table["hide"] = [](Invoke& call) { answer_void(call, call.window.hide()); };
  table["set_size"] = [](Invoke& call) {
    auto value = call.arg<Json>("value");
    if (!value) return call.reject(value.error().message);
    auto width = value->is_object() && value->contains("width") ? convert_json<double>((*value)["width"]) : fail("missing field `width`");
    auto height = value->is_object() && value->contains("height") ? convert_json<double>((*value)["height"]) : fail("missing field `height`");
    if (!width) return call.reject(invalid_args_text("value", call.command, width.error().message));
    if (!height) return call.reject(invalid_args_text("value", call.command, height.error().message));
    if (!(*width > 0) || !(*height > 0) || *width > 100000 || *height > 100000) {
      return call.reject(invalid_args_text("value", call.command, "a window size must be positive"));
    }
    answer_void(call, call.window.set_size(LogicalSize{*width, *height}));
  };
  table["set_theme"] = [](Invoke& call) {
    auto value = call.optional_arg<std::string>("value");
    if (!value) return call.reject(value.error().message);
    std::optional<Theme> theme;
    if (*value) {
      if (**value == "light") {
        theme = Theme::Light;
      } else if (**value == "dark") {
        theme = Theme::Dark;
      } else {
        return call.reject(invalid_args_text("value", call.command,
                                             "unknown variant `" + **value + "`, expected `light` or `dark`"));
      }
    }
    answer_void(call, call.window.set_theme(theme));
  };
  table["is_visible"] = [](Invoke& call) { answer<bool>(call, call.window.is_visible(), [](bool v) { return Json(v); }); };
  table["is_focused"] = [](Invoke& call) { answer<bool>(call, call.window.is_focused(), [](bool v) { return Json(v); }); };
  table["is_minimized"] = [](Invoke& call) {
    answer<bool>(call, call.window.is_minimized(), [](bool v) { return Json(v); });
  };
  table["theme"] = [](Invoke& call) {
    answer<Theme>(call, call.window.theme(), [](Theme theme) { return Json(theme_name(theme)); });
  };
  table["inner_size"] = [](Invoke& call) { answer<PhysicalSize>(call, call.window.inner_size(), size_json); };
  table["outer_size"] = [](Invoke& call) { answer<PhysicalSize>(call, call.window.outer_size(), size_json); };
  table["outer_position"] = [](Invoke& call) {
    answer<PhysicalPosition>(call, call.window.outer_position(), position_json);
  };
  table["inner_position"] = table["outer_position"];
  table["scale_factor"] = [](Invoke& call) { answer<double>(call, call.window.scale_factor(), [](double v) { return Json(v); }); };
  table["title"] = [](Invoke& call) {
    answer<std::string>(call, call.window.title(), [](const std::string& v) { return Json(v); });
  };
  table["current_monitor"] = [](Invoke& call) { answer<Monitor>(call, call.window.current_monitor(), monitor_json); };
  table["primary_monitor"] = [](Invoke& call) {
    auto monitor = call.app.primary_monitor();
    call.resolve(monitor ? monitor_json(*monitor) : Json());
  };
  table["available_monitors"] = [](Invoke& call) {
    Json list = Json::array();
    for (const Monitor& monitor : call.app.monitors()) list.push_back(monitor_json(monitor));
    call.resolve(std::move(list));
  };
  table["cursor_position"] = [](Invoke& call) {
    answer<PhysicalPosition>(call, call.app.cursor_position(), position_json);
  };
  table["get_all_windows"] = [](Invoke& call) {
    Json list = Json::array();
    for (const Window& window : call.app.windows()) list.push_back(window.label());
    call.resolve(std::move(list));
  };
  return std::make_unique<TablePlugin>("window", std::move(table));
}

std::unique_ptr<Plugin> make_webview_plugin() {
  std::map<std::string, Handler> table;
  table["print"] = [](Invoke& call) { answer_void(call, call.window.print()); };
  table["get_all_webviews"] = [](Invoke& call) {
    Json list = Json::array();
    for (const Window& window : call.app.windows()) list.push_back(Json{{"label", window.label()}, {"windowLabel", window.label()}});
    call.resolve(std::move(list));
  };
  return std::make_unique<TablePlugin>("webview", std::move(table));
}

std::unique_ptr<Plugin> make_app_plugin() {
  std::map<std::string, Handler> table;
  table["version"] = [](Invoke& call) { call.resolve(call.app.context().package.version); };
  table["name"] = [](Invoke& call) { call.resolve(call.app.context().package.product_name); };
  table["identifier"] = [](Invoke& call) { call.resolve(call.app.config().identifier); };
  table["supports_multiple_windows"] = [](Invoke& call) { call.resolve(true); };
  return std::make_unique<TablePlugin>("app", std::move(table));
}

}  // namespace quv::fw::detail
