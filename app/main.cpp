// The executable: its main only runs the program, and the process ends with the program's exit code without
// waiting for the background threads, which hold nothing that is not stored already.
#include <fcntl.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/run.hpp"

namespace {

// What the program was started with beyond standard input, output and error (a terminal's or a test runner's open
// files) is not for the processes it starts in turn: the web engine hands its children every descriptor it did not
// mark.
void keep_inherited_descriptors_here() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd <= 2) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

int main(int argc, char** argv) {
  keep_inherited_descriptors_here();
  const int code = quv::app::run(std::vector<std::string>(argv, argv + argc));
  std::fflush(nullptr);
  std::_Exit(code);
}
