// Starting a program as a test or a benchmark starts one: no input, its output in files. Kept apart from the program
// tests' fixture so that a benchmark can start programs without linking a test framework.
#pragma once

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quv::app::program {

// Starts `argv` (its first found on the PATH) with the environment `env`, its output in `out` and `err`, no input;
// -1 when it cannot start.
inline pid_t spawn_process(std::vector<std::string> argv, std::vector<std::string> env,
                           const std::filesystem::path& out, const std::filesystem::path& err) {
  std::vector<char*> argv_c, env_c;
  for (std::string& arg : argv) argv_c.push_back(arg.data());
  argv_c.push_back(nullptr);
  for (std::string& entry : env) env_c.push_back(entry.data());
  env_c.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv_c[0], &actions, nullptr, argv_c.data(), env_c.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace quv::app::program
