// A thread of its own for what a program serves or hears on a bus: a connection of its own and a GLib main context
// that is the thread's default, so that what is registered or subscribed there is called there. `open` runs first
// on the thread and says whether the thread is of use, which the starter waits for; the loop then runs until the
// object goes, `close` runs there, and the connection is closed (giving back the names it held).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "quv-core/os/sources.hpp"

namespace quv::app::linux_platform {

class BusThread {
 public:
  using Open = std::function<PlatformResult<void>(GDBusConnection* connection)>;
  using Close = std::function<void(GDBusConnection* connection)>;

  // On the session bus, or the bus at `bus_address` when it is not empty.
  static PlatformResult<std::unique_ptr<BusThread>> start(std::string name, const std::string& bus_address, Open open,
                                                          Close close);
  ~BusThread();
  BusThread(const BusThread&) = delete;
  BusThread& operator=(const BusThread&) = delete;

  struct State;

 private:
  explicit BusThread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quv::app::linux_platform
