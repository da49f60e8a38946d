#include "quv-core/settings/file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "quv-core/log/log.hpp"

namespace quv::settings {

namespace {

constexpr log::Logger kLog{kLogTarget};

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.filename().string() + ": " + std::strerror(error);
}

// Writes all bytes and flushes them to the disk before the rename makes them the store.
Expected<void, std::string> write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(errno_text("cannot create", path, errno));
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return unexpected(errno_text("cannot write", path, error));
    }
    written += static_cast<size_t>(count);
  }
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    return unexpected(errno_text("cannot flush", path, error));
  }
  if (::close(fd) != 0) return unexpected(errno_text("cannot close", path, errno));
  return {};
}

Expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(errno_text("cannot open", path, errno));
  std::string content;
  char buffer[16384];
  while (true) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return unexpected(errno_text("cannot read", path, error));
    }
    content.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace

Expected<std::shared_ptr<JsonFileStore>, std::string> JsonFileStore::open(std::filesystem::path path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    if (error) return unexpected(errno_text("cannot look at", path, error.value()));
    return std::shared_ptr<JsonFileStore>(new JsonFileStore(std::move(path), json::Value::object()));
  }
  auto content = read_file(path);
  if (!content) return unexpected(std::move(content).error());
  auto parsed = json::parse(*content);
  if (parsed && parsed->is_object()) {
    return std::shared_ptr<JsonFileStore>(new JsonFileStore(std::move(path), std::move(*parsed)));
  }
  std::filesystem::path kept = path;
  kept += ".corrupt";
  std::filesystem::rename(path, kept, error);
  if (error) return unexpected(errno_text("cannot move aside", path, error.value()));
  kLog.warn("settings file unreadable: kept as {} and starting empty", kept.filename().string());
  return std::shared_ptr<JsonFileStore>(new JsonFileStore(std::move(path), json::Value::object()));
}

std::optional<json::Value> JsonFileStore::get(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return *found;
}

void JsonFileStore::set(std::string_view key, json::Value value) {
  std::lock_guard lock(mutex_);
  values_[std::string(key)] = std::move(value);
}

Expected<void, std::string> JsonFileStore::save() {
  std::lock_guard lock(mutex_);
  std::error_code error;
  if (path_.has_parent_path()) {
    std::filesystem::create_directories(path_.parent_path(), error);
    if (error) return unexpected(errno_text("cannot create the folder of", path_, error.value()));
  }
  std::filesystem::path temporary = path_;
  temporary += ".tmp";
  if (auto written = write_file_durably(temporary, json::to_text(values_)); !written) {
    ::unlink(temporary.c_str());  // never a folder: unlink leaves those alone
    return written;
  }
  std::filesystem::rename(temporary, path_, error);
  if (error) {
    ::unlink(temporary.c_str());
    return unexpected(errno_text("cannot replace", path_, error.value()));
  }
  return {};
}

Expected<std::shared_ptr<KeyValueStore>, std::string> FileStoreProvider::settings_store() {
  std::lock_guard lock(mutex_);
  if (!store_) {
    auto opened = JsonFileStore::open(directory_ / kStoreFileName);
    if (!opened) return unexpected(std::move(opened).error());
    store_ = std::move(*opened);
  }
  return std::shared_ptr<KeyValueStore>(store_);
}

}  // namespace quv::settings
