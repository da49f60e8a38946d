// An X display of a test's or a benchmark's own: Xvfb on a free display number, stopped with the object.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quv::app::testing {

class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen = "1280x800x24") {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_fds[0]);
      const std::string fd = std::to_string(pipe_fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // The server writes the number and the newline separately: read up to the newline before closing the pipe.
    std::string number;
    char byte = 0;
    while (::read(pipe_fds[0], &byte, 1) == 1 && byte != '\n') number += byte;
    ::close(pipe_fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  // ":<number>"; empty when Xvfb did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace quv::app::testing
