#include "quv-core/settings/file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "quv-core/files/files.hpp"
#include "quv-core/log/log.hpp"

namespace quv::settings {

namespace {

constexpr log::Logger kFileStoreLog{kLogTarget};

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.filename().string() + ": " + std::strerror(error);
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
  auto kept = files::move_aside(path, ".corrupt");
  if (!kept) return unexpected(errno_text("cannot move aside", path, kept.error().value()));
  kFileStoreLog.warn("settings file unreadable: kept as {} and starting empty", kept->filename().string());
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
  if (path_.has_parent_path()) {
    if (auto error = files::create_private_directories(path_.parent_path())) {
      return unexpected(errno_text("cannot create the folder of", path_, error.value()));
    }
  }
  if (auto error = files::replace_file(path_, json::to_text(values_))) {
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
