#include "quv-core/files/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quv::files {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Closes on every path out; a failed close of a written file is a failed write (NFS reports errors there).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  std::error_code close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : last_error();
  }

 private:
  int fd_;
};

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return {};
}

std::error_code flush_directory(const std::filesystem::path& directory) {
  Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  if (::fsync(fd.get()) != 0) return last_error();
  return fd.close();
}

// Renames without replacing; file systems that cannot do that in one step get a hard link and an unlink.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  return ::unlink(from.c_str());
}

}  // namespace

std::error_code create_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path prefix;
  for (const auto& part : directory) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return last_error();
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error) && !error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  return error;
}

std::error_code create_private_file(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return last_error();
  // Best effort: a file system that keeps no modes (FAT, some network mounts) refuses the change and the file is
  // still usable.
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && (info.st_mode & 077) != 0) (void)::fchmod(fd.get(), info.st_mode & 0700);
  return fd.close();
}

std::error_code make_private(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::error_code{} : last_error();
  if (S_ISLNK(info.st_mode) || (info.st_mode & 077) == 0) return {};
  if (::chmod(path.c_str(), info.st_mode & 0700) != 0) return last_error();
  return {};
}

std::error_code prepare_private_database(const std::filesystem::path& folder, std::string_view file_name) {
  if (auto error = create_private_directories(folder)) return error;
  // The tightening is best effort, as in create_private_file: a store on a file system without modes still opens.
  (void)make_private(folder);
  const std::filesystem::path file = folder / file_name;
  if (auto error = create_private_file(file)) return error;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) (void)make_private(file.string() + suffix);
  return {};
}

std::error_code replace_file(const std::filesystem::path& path, std::string_view bytes) {
  std::string temporary = path.string() + ".tmp-XXXXXX";
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));  // 0600
  if (fd.get() < 0) return last_error();
  std::error_code error = write_all(fd.get(), bytes);
  // The bytes must be on the disk before the rename makes them the file, or a crash could leave it empty.
  if (!error && ::fsync(fd.get()) != 0) error = last_error();
  if (!error) error = fd.close();
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  return flush_directory(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
}

Expected<std::filesystem::path, std::error_code> move_aside(const std::filesystem::path& path,
                                                            std::string_view suffix) {
  for (int number = 1; number <= 1000; ++number) {
    std::filesystem::path kept = path;
    kept += suffix;
    // Two appends, not `"." + std::to_string(number)`, which GCC 12 at -O3 takes for an overlapping copy (a false
    // alarm).
    if (number > 1) {
      kept += ".";
      kept += std::to_string(number);
    }
    if (rename_no_replace(path, kept) == 0) return kept;
    if (errno != EEXIST) return unexpected(last_error());
  }
  return unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace quv::files
