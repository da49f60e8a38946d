// "single-instance": the first process of a user takes an exclusive lock on <socket>.lock and then listens on the
// local socket; a later start, finding the lock held, hands its arguments and working directory to the holder and
// ends. However many start at once, exactly one holds the lock. Only a peer of the same user is heard.
#pragma once

#include <atomic>
#include <thread>

#include "framework/plugin.hpp"

namespace quv::fw {

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

  // `end_process` ends a second instance once it has handed over (std::exit(0) by default).
  explicit SingleInstancePlugin(Callback on_second_instance, std::function<void()> end_process = {},
                                std::optional<std::filesystem::path> socket_path = std::nullopt);
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;

  // $XDG_RUNTIME_DIR/<identifier>.sock, or the application data directory when there is no runtime directory; the
  // lock file sits beside it.
  static std::filesystem::path default_socket_path(const AppHandle& app);

 private:
  void serve();
  void handle_client(int fd);

  Callback on_second_instance_;
  std::function<void()> end_process_;
  std::optional<std::filesystem::path> socket_path_;
  std::optional<AppHandle> app_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  bool bound_ = false;
  int wake_fds_[2] = {-1, -1};
  std::thread thread_;
};

// True when the process at the other end of a connected local socket runs as this process's user.
bool peer_is_same_user(int fd);

}  // namespace quv::fw
