// Native-only plugins the program registers: the log files, opening links in the user's browser, and deep links.
#pragma once

#include <functional>

#include "framework/plugin.hpp"
#include "quv-core/log/log.hpp"

namespace quv::fw {

// "log": records at `level` and above go to standard output and to <data dir>/logs/<identifier>.log (40,000 bytes,
// one older file kept).
class LogPlugin : public Plugin {
 public:
  explicit LogPlugin(quv::log::Level level = quv::log::Level::Info) : level_(level) {}
  std::string name() const override { return "log"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;
  static std::filesystem::path log_file(const AppHandle& app);

 private:
  quv::log::Level level_;
};

// "opener": opens an http, https or mailto link with the desktop's handler (xdg-open), started directly, never
// through a shell; a link of any other scheme is refused with a log line.
class OpenerPlugin : public Plugin {
 public:
  // Starts a program with its arguments; answers whether it could be started.
  using Launcher = std::function<Result<>(const std::vector<std::string>& argv)>;
  explicit OpenerPlugin(Launcher launcher = {});
  std::string name() const override { return "opener"; }
  Result<> open_url(const std::string& url) const;

 private:
  Launcher launcher_;
};

// Starts argv[0] (looked up on PATH) with the arguments, without a shell and without waiting for it.
Result<> spawn_detached(const std::vector<std::string>& argv);

// "deep-link": the links of the configured schemes among a start's arguments reach the program as the event
// "deep-link://new-url" (a list of URL texts), from the first start and from later starts handed over.
class DeepLinkPlugin : public Plugin {
 public:
  std::string name() const override { return "deep-link"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;
  // The links of our schemes among `args`; when there are any, they are sent as the event.
  std::vector<std::string> handle_args(const std::vector<std::string>& args) const;
  const std::vector<std::string>& schemes() const { return schemes_; }
  // The links found in the arguments of the first start, for a listener installed after the plugin started.
  std::vector<std::string> start_urls() const { return start_urls_; }

 private:
  std::optional<AppHandle> app_;
  std::vector<std::string> schemes_;
  std::vector<std::string> start_urls_;
};

}  // namespace quv::fw
