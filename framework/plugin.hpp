// A plugin: initialised in registration order while the application is built, answers its own "plugin:" commands.
#pragma once

#include <string>

#include "framework/handle.hpp"
#include "framework/ipc.hpp"
#include "framework/types.hpp"

namespace quv::fw {

enum class WindowEventKind { CloseRequested, Focused, Destroyed };

struct WindowEvent {
  WindowEventKind kind;
  bool focused = false;  // Focused: gained (true) or lost (false)

  // CloseRequested only: keeps the window open.
  void prevent_close() { prevented = true; }
  bool prevented = false;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The registered name; its commands are "plugin:<name>|<command>".
  virtual std::string name() const = 0;
  // Called once while the application is built, in registration order, with the plugin's configuration entry.
  virtual Result<> initialize(const AppHandle& app, const Json& config) {
    (void)app;
    (void)config;
    return {};
  }
  // A permitted "plugin:<name>|<command>" call; `command` is the part after '|'. False: not this plugin's.
  virtual bool on_invoke(const std::string& command, Invoke& call) {
    (void)command;
    (void)call;
    return false;
  }
  virtual void on_window_event(const Window& window, WindowEvent& event) {
    (void)window;
    (void)event;
  }
  // A navigation of a window's top-level frame within our origin; false refuses it.
  virtual bool on_navigation(const Window& window, std::string_view url) {
    (void)window;
    (void)url;
    return true;
  }
};

}  // namespace quv::fw
