#include "app/platform/linux/program_launcher.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "quv-core/sync/thread.hpp"

extern char** environ;

namespace quv::app::linux_platform {

PlatformResult<void> SpawnLauncher::start_detached(const std::filesystem::path& program) {
  // Never looked up in the search path: only the program at this very path is started.
  if (!program.is_absolute()) return unexpected(PlatformError::unavailable("posix_spawn", "not an absolute path"));
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // The program gets standard input, output and error only, never a descriptor of this one's.
  posix_spawn_file_actions_t only_standard;
  posix_spawn_file_actions_init(&only_standard);
  posix_spawn_file_actions_addclosefrom_np(&only_standard, 3);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, path.c_str(), &only_standard, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&only_standard);
  if (error != 0) return unexpected(PlatformError::unavailable("posix_spawn", std::strerror(error)));
  auto waiter = sync::spawn_named("quv-program-wait", [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  // The program runs either way; without a waiter it is reaped when this process ends.
  if (waiter) waiter->detach();
  return {};
}

}  // namespace quv::app::linux_platform
