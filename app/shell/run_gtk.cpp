// `run` on the GTK backend: the program proper. Kept apart from the rest of the shell so that the tests, which run
// the shell on the headless backend, need no display library.
#include <iostream>

#include "app/config/context.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/run.hpp"
#include "framework/gtk/backend.hpp"

namespace quv::app {

namespace {

constexpr int kCannotStart = 101;

}  // namespace

int run(std::vector<std::string> args) {
  auto backend = fw::gtk::GtkBackend::create();
  if (!backend) {
    std::cerr << "QUV desktop cannot start: " << backend.error().message << std::endl;
    return kCannotStart;
  }
  auto runtime = std::make_shared<sync::Runtime>();
  auto context = build_context_on_large_stack();
  if (!context) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    return kCannotStart;
  }
  create_main_window_hidden_when_quiet(*context, args);
  fw::Builder builder = make_builder(*backend, std::move(args), runtime);
  auto app = builder.build(std::move(*context));
  if (!app) {
    std::cerr << "error while building the QUV desktop app: " << app.error().message << std::endl;
    return kCannotStart;
  }
  return app->run(exit_hook);
}

}  // namespace quv::app
