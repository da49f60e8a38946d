// What the benchmarks that start the real program share: a user's private directories for each start, a started
// program ended with its object, the programs beside the benchmark in the build, and the demo account's session put
// in the keyring where the program looks for it at its start.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/program/spawn.hpp"
#include "quv-host/session/stored_session.hpp"
#include "quv-host/session/vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

extern char** environ;

namespace quv::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <class F>
inline bool eventually(F condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A user's private directories for one start, removed with the object.
class Home {
 public:
  explicit Home(const std::string& tag) {
    base_ = fs::temp_directory_path() / ("quv-bench-idle-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(base_);
    for (const char* dir : {"home", "data", "config", "runtime", "cache"}) fs::create_directories(base_ / dir);
    ::chmod((base_ / "runtime").c_str(), 0700);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  const fs::path& base() const { return base_; }

  // The bench's environment with this user's home and XDG folders, and the service's URL when one is given.
  std::vector<std::string> environment(const std::string& service_url) const {
    std::map<std::string, std::string> replaced = {
        {"HOME", (base_ / "home").string()},          {"XDG_DATA_HOME", (base_ / "data").string()},
        {"XDG_CONFIG_HOME", (base_ / "config").string()}, {"XDG_RUNTIME_DIR", (base_ / "runtime").string()},
        {"XDG_CACHE_HOME", (base_ / "cache").string()},   {"NO_AT_BRIDGE", "1"}};
    if (!service_url.empty()) replaced["QUV_SERVICE_URL"] = service_url;
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (!replaced.contains(text.substr(0, text.find('=')))) out.push_back(text);
    }
    for (const auto& [key, value] : replaced) out.push_back(key + "=" + value);
    return out;
  }

 private:
  fs::path base_;
};

// One started program, its output in files of its home; ended (SIGTERM, then SIGKILL) with the object.
class Started {
 public:
  Started(const Home& home, std::vector<std::string> argv, const std::string& service_url)
      : out_(home.base() / "stdout"), err_(home.base() / "stderr") {
    pid_ = quv::app::program::spawn_process(std::move(argv), home.environment(service_url), out_, err_);
  }
  ~Started() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 10s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string output() const { return read_text(out_); }
  // The end of what it printed on its error output, for a failure's message.
  std::string errors_tail() const {
    const std::string text = read_text(err_);
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
  }

 private:
  pid_t pid_ = -1;
  fs::path out_, err_;
};

// The programs sit beside this benchmark in the build: ../app/quv-desktop and bare-webkit.
inline fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

inline fs::path desktop_program() {
  const char* path = std::getenv("QUV_DESKTOP_PROGRAM");
  return path != nullptr && *path != '\0' ? fs::path(path) : build_dir() / "app" / "quv-desktop";
}

// Puts a fresh session of the demo account in the keyring, where the program looks for it at its start.
inline bool store_demo_session(const quv::testing::StandIn& service) {
  const quv::testing::StandInSession session = service.sign_in();
  quv::host::StoredSession stored{1, session.refresh_token,
                                  session.answer.value("refresh_expires_at", std::string()), session.user_id,
                                  session.device_id};
  auto vault = quv::host::open_secret_service_vault("127.0.0.1", 5'000);
  return vault && vault->write(quv::host::write_stored_session(stored));
}

}  // namespace quv::bench
