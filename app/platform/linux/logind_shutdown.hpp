// The system announcing that it shuts down or restarts, from systemd-logind: a delay lock taken at start holds the
// shutdown back until the program has stored what it holds (at most logind's InhibitDelayMaxSec), and
// PrepareForShutdown tells the program to end. The lock is released when the process ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/platform/linux/bus_thread.hpp"
#include "app/platform/shutdown.hpp"

namespace quv::app::linux_platform {

class LogindShutdownWatch : public ShutdownWatch {
 public:
  // `shutting_down` runs on the watch's own thread, once per announcement. Fails where logind cannot be reached or
  // refuses the lock. `bus_address`: empty for the system bus.
  static PlatformResult<std::unique_ptr<LogindShutdownWatch>> start(std::function<void()> shutting_down,
                                                                   std::string bus_address = {});
  ~LogindShutdownWatch() override;

  struct State;

 private:
  LogindShutdownWatch(std::shared_ptr<State> state, std::unique_ptr<BusThread> thread);
  std::shared_ptr<State> state_;
  std::unique_ptr<BusThread> thread_;
};

}  // namespace quv::app::linux_platform
