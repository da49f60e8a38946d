// Starting a program by its absolute path, detached: the standard handles and the environment are inherited, and
// a waiter thread reaps the child so that it never lingers as a zombie.
#pragma once

#include "app/platform/live_captions.hpp"

namespace quv::app::linux_platform {

class SpawnLauncher final : public ProgramLauncher {
 public:
  PlatformResult<void> start_detached(const std::filesystem::path& program) override;
};

}  // namespace quv::app::linux_platform
