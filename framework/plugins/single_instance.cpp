#include "framework/plugins/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "framework/plugins/desktop.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/log/log.hpp"

namespace quv::fw {

namespace {

constexpr std::string_view kLogTarget = "quv_fw::single_instance";
constexpr size_t kMaxMessage = 64 * 1024;
// How long a start that finds the lock held keeps trying to reach its holder.
constexpr auto kHandOverWait = std::chrono::seconds(10);

bool make_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Sends the message to a running first instance; false when none listens there.
bool hand_over(const std::filesystem::path& path, const std::string& message) {
  sockaddr_un address;
  if (!make_address(path, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !peer_is_same_user(fd)) {
    ::close(fd);
    return false;
  }
  size_t sent = 0;
  while (sent < message.size()) {
    ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(fd);
  return sent == message.size();
}

// The lock file's descriptor when this process now holds its lock, -1 when another process holds it.
Result<int> try_lock(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("single-instance lock " + path.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return -1;
  return fail("single-instance lock " + path.string() + ": " + std::strerror(error));
}

}  // namespace

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

SingleInstancePlugin::SingleInstancePlugin(Callback on_second_instance, std::function<void()> end_process,
                                           std::optional<std::filesystem::path> socket_path)
    : on_second_instance_(std::move(on_second_instance)),
      end_process_(end_process ? std::move(end_process) : [] { std::exit(0); }),
      socket_path_(std::move(socket_path)) {}

SingleInstancePlugin::~SingleInstancePlugin() {
  if (thread_.joinable()) {
    char byte = 0;
    (void)!::write(wake_fds_[1], &byte, 1);
    thread_.join();
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (bound_) {
    std::error_code ignored;
    std::filesystem::remove(*socket_path_, ignored);
  }
  for (int fd : wake_fds_) {
    if (fd >= 0) ::close(fd);
  }
  // Last: the next start may take over only once the socket is gone. The lock file itself stays; removing it would
  // let two starts lock two different files.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::filesystem::path SingleInstancePlugin::default_socket_path(const AppHandle& app) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path dir = runtime && *runtime == '/' ? std::filesystem::path(runtime) : app.app_data_dir();
  return dir / (app.config().identifier + ".sock");
}

Result<> SingleInstancePlugin::initialize(const AppHandle& app, const Json&) {
  app_ = app;
  if (!socket_path_) socket_path_ = default_socket_path(app);
  std::filesystem::path lock_path = *socket_path_;
  lock_path.replace_extension(".lock");
  std::error_code error;
  std::filesystem::create_directories(socket_path_->parent_path(), error);

  sockaddr_un address;
  if (!make_address(*socket_path_, address)) return fail("single-instance socket path too long");
  char cwd[4096];
  Json message{{"args", app.args()}, {"cwd", ::getcwd(cwd, sizeof cwd) ? cwd : ""}};
  const std::string text = message.dump();
  // Whoever holds the lock owns the socket; every other start only ever talks to the holder, which may still be on
  // its way to listening, so it tries again for a while.
  const auto deadline = std::chrono::steady_clock::now() + kHandOverWait;
  for (;;) {
    auto locked = try_lock(lock_path);
    if (!locked) return quv::unexpected(locked.error());
    if (*locked >= 0) {
      lock_fd_ = *locked;
      break;
    }
    if (hand_over(*socket_path_, text)) {
      end_process_();
      return fail("another instance is running");
    }
    if (std::chrono::steady_clock::now() >= deadline) return fail("another instance holds the lock but does not answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail(std::string("single-instance socket: ") + std::strerror(errno));
  // With the lock held, a socket file left there belongs to an instance that has ended.
  ::unlink(socket_path_->c_str());
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_fd_, 64) != 0) {
    return fail(std::string("single-instance socket could not be bound: ") + std::strerror(errno));
  }
  ::chmod(socket_path_->c_str(), 0600);
  bound_ = true;
  if (::pipe2(wake_fds_, O_CLOEXEC) != 0) return fail(std::string("single-instance wake pipe: ") + std::strerror(errno));
  thread_ = std::thread([this] { serve(); });
  return {};
}

void SingleInstancePlugin::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle_client(client);
    ::close(client);
  }
}

void SingleInstancePlugin::handle_client(int fd) {
  if (!peer_is_same_user(fd)) {
    quv::log::warn(kLogTarget, "a start of another user was ignored");
    return;
  }
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxMessage) return;
  }
  auto message = quv::json::parse(text);
  if (!message || !message->is_object()) return;
  auto args = convert_json<std::vector<std::string>>(message->value("args", Json()));
  auto cwd = convert_json<std::string>(message->value("cwd", Json()));
  if (!args || !cwd) return;
  AppHandle app = *app_;
  app.post([callback = on_second_instance_, app, args = std::move(*args), cwd = std::move(*cwd)]() mutable {
    // Links opened with the program arrive as a second start; the deep-link plugin takes them from its arguments.
    if (auto* links = app.plugin<DeepLinkPlugin>("deep-link")) links->handle_args(args);
    if (callback) callback(app, std::move(args), std::move(cwd));
  });
}

}  // namespace quv::fw
