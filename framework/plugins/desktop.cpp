#include "framework/plugins/desktop.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <thread>

extern char** environ;

namespace quv::fw {

// ---- log -----------------------------------------------------------------------------------------------------

std::filesystem::path LogPlugin::log_file(const AppHandle& app) {
  return app.app_data_dir() / "logs" / (app.config().identifier + ".log");
}

Result<> LogPlugin::initialize(const AppHandle& app, const Json&) {
  quv::log::Options options;
  options.level = level_;
  options.to_stdout = true;
  options.file = log_file(app);
  options.max_file_bytes = 40'000;
  options.older_files_kept = 1;
  // A log file that cannot be opened leaves standard output; the program carries on.
  if (auto done = quv::log::init(options); !done) {
    quv::log::warn("quv_fw::log", "the log file is unavailable: {}", done.error());
  }
  return {};
}

// ---- opener --------------------------------------------------------------------------------------------------

Result<> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail("nothing to start");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The handler gets standard input, output and error only, never a descriptor of the program's.
  posix_spawn_file_actions_t only_standard;
  posix_spawn_file_actions_init(&only_standard);
  posix_spawn_file_actions_addclosefrom_np(&only_standard, 3);
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], &only_standard, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&only_standard);
  if (error != 0) return fail("failed to start " + argv[0] + ": " + std::strerror(error));
  // Reap it on a thread of its own so that no zombie stays behind; the program does not wait for the browser.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return {};
}

OpenerPlugin::OpenerPlugin(Launcher launcher) : launcher_(launcher ? std::move(launcher) : Launcher(spawn_detached)) {}

Result<> OpenerPlugin::open_url(const std::string& url) const {
  // A text that begins with '-' would read as an option of the handler; a link has a scheme first.
  auto colon = url.find(':');
  if (url.empty() || url.front() == '-' || colon == std::string::npos || colon == 0) return fail("not a link: refused");
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return fail("not a link: refused");
  }
  // Web pages and mail only: any other scheme could start whatever the desktop has registered for it.
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    quv::log::warn("quv_fw::opener", "a link of the scheme {} was not opened", scheme);
    return fail("only web and mail links are opened");
  }
  return launcher_({"xdg-open", url});
}

// ---- deep links ----------------------------------------------------------------------------------------------

Result<> DeepLinkPlugin::initialize(const AppHandle& app, const Json& config) {
  app_ = app;
  if (config.is_object() && config.contains("desktop") && config["desktop"].is_object()) {
    auto schemes = convert_json<std::vector<std::string>>(config["desktop"].value("schemes", Json::array()));
    if (!schemes) return fail("deep-link schemes: " + schemes.error().message);
    schemes_ = std::move(*schemes);
  }
  start_urls_ = handle_args(app.args());
  return {};
}

std::vector<std::string> DeepLinkPlugin::handle_args(const std::vector<std::string>& args) const {
  std::vector<std::string> urls;
  for (size_t i = 1; i < args.size(); ++i) {
    for (const std::string& scheme : schemes_) {
      const std::string prefix = scheme + ":";
      if (args[i].size() > prefix.size() && args[i].compare(0, prefix.size(), prefix) == 0) urls.push_back(args[i]);
    }
  }
  if (!urls.empty() && app_) app_->emit("deep-link://new-url", urls);
  return urls;
}

}  // namespace quv::fw
