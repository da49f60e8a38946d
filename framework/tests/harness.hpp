// A headless application running its event loop on a thread of its own, for the framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "framework/app.hpp"
#include "framework/headless/backend.hpp"

namespace quv::generated {
const quv::fw::AssetTable& framework_test_assets();
}

namespace quv::fw::testing {

inline WindowConfig window_entry(std::string label, bool create, bool visible, double width, double height) {
  WindowConfig entry;
  entry.label = std::move(label);
  entry.title = "QUV";
  entry.create = create;
  entry.visible = visible;
  entry.focus = visible;
  entry.width = width;
  entry.height = height;
  return entry;
}

// The shape of the program's context: "main" made at start, "tray" only on demand, a few grants.
inline Context test_context() {
  Context context;
  context.config.identifier = "com.example.framework-test";
  context.config.windows = {window_entry("main", true, true, 1100, 720), window_entry("tray", false, false, 388, 480)};
  context.config.windows[0].min_width = 800;
  context.config.windows[0].min_height = 560;
  context.config.csp.directives = {{"default-src", "'self' customprotocol: asset:"},
                                   {"connect-src", "'none'"},
                                   {"img-src", "'self' asset: blob: data:"},
                                   {"style-src", "'self' 'unsafe-inline'"}};
  context.package = {"QUV", "1.1.1", "test", "quv-desktop"};
  context.assets = &quv::generated::framework_test_assets();
  const std::vector<std::string> all = {"capture", "main", "meeting", "quick-log", "tray"};
  for (const char* command : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
                              "plugin:window|is_visible", "plugin:window|set_theme", "plugin:window|theme",
                              "plugin:window|current_monitor", "plugin:app|version"}) {
    context.permissions.allow(command, Grant{all, {}, true});
  }
  for (const char* command : {"plugin:window|hide", "plugin:window|set_size", "plugin:window|no_such"}) {
    context.permissions.allow(command, Grant{{"capture", "quick-log", "tray"}, {}, true});
  }
  context.permissions.allow("plugin:webview|print", Grant{{"main"}, {}, true});
  return context;
}

class Harness {
 public:
  Harness() : backend(std::make_shared<headless::HeadlessBackend>()), builder(backend) {}
  ~Harness() { stop(); }

  // Builds and runs the application on its own thread; returns once the set-up hook has run.
  void start(Context context = test_context()) {
    auto built = builder.build(std::move(context));
    ASSERT_TRUE(built) << built.error().message;
    app.emplace(std::move(*built));
    std::promise<void> ready;
    auto ready_future = ready.get_future();
    loop = std::thread([this, &ready] {
      exit_code = app->run([this, &ready](const AppHandle&, const RunEvent& event) {
        {
          std::lock_guard lock(mutex);
          run_events.push_back(event.kind);
        }
        if (event.kind == RunEventKind::Ready) ready.set_value();
      });
      if (!ready_seen()) ready.set_value();
    });
    ready_future.wait();
  }

  bool ready_seen() {
    std::lock_guard lock(mutex);
    return !run_events.empty() && run_events.front() == RunEventKind::Ready;
  }

  int stop() {
    if (loop.joinable()) {
      app->handle().exit(0);
      loop.join();
    }
    return exit_code;
  }

  AppHandle handle() { return app->handle(); }
  std::shared_ptr<headless::HeadlessWindow> window(std::string_view label) { return backend->window(label); }

  std::shared_ptr<headless::HeadlessBackend> backend;
  Builder builder;
  std::optional<App> app;
  std::thread loop;
  int exit_code = -1;
  std::mutex mutex;
  std::vector<RunEventKind> run_events;
};

// The value of an answer message, or the rejection value; fails the test on anything else.
inline Json ok_value(const std::optional<Json>& answer) {
  EXPECT_TRUE(answer.has_value());
  if (!answer) return Json();
  EXPECT_EQ((*answer)["t"], "ok") << answer->dump();
  return answer->value("v", Json());
}

inline Json error_value(const std::optional<Json>& answer) {
  EXPECT_TRUE(answer.has_value());
  if (!answer) return Json();
  EXPECT_EQ((*answer)["t"], "err") << answer->dump();
  return answer->value("v", Json());
}

}  // namespace quv::fw::testing
