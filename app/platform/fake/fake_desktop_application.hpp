// The desktop reaching the program by its identifier, played by a test: it keeps the routes the program serves and
// calls them as a launcher, a link or a notification's click would; it can refuse to serve.
#pragma once

#include <mutex>
#include <optional>

#include "app/platform/desktop_application.hpp"

namespace quv::app::fake {

class FakeDesktopApplication : public DesktopApplication {
 public:
  PlatformResult<void> serve(ApplicationRoutes routes) override {
    std::lock_guard lock(mutex_);
    if (serve_error) return unexpected(*serve_error);
    routes_ = std::move(routes);
    served_ = true;
    return {};
  }

  bool served() {
    std::lock_guard lock(mutex_);
    return served_;
  }
  void activate() {
    if (auto route = current().activate) route();
  }
  void open(std::vector<std::string> links) {
    if (auto route = current().open) route(std::move(links));
  }
  void click(std::string_view arguments) {
    if (auto route = current().notification_clicked) route(arguments);
  }

  // Set before the set-up runs.
  std::optional<PlatformError> serve_error;

 private:
  ApplicationRoutes current() {
    std::lock_guard lock(mutex_);
    return routes_;
  }
  std::mutex mutex_;
  ApplicationRoutes routes_;
  bool served_ = false;
};

}  // namespace quv::app::fake
