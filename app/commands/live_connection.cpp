#include "app/commands/live_connection.hpp"

namespace quv::app {

StartLiveConnection live_connection_starter(std::shared_ptr<sync::Runtime> runtime) {
  return [runtime](const fw::AppHandle& app, std::shared_ptr<host::ServiceClient> client,
                   sync::Receiver<LiveCommand> commands, std::shared_ptr<MessageHookSlot> hook, uint64_t seed) {
    host::live::LiveSupervisorSetup setup{std::move(client),
                                          std::make_shared<FrameworkLiveEmitter>(app),
                                          std::move(hook),
                                          std::move(commands),
                                          host::live::make_live_tls_config(),
                                          seed,
                                          {}};
    (void)host::live::spawn_live_supervisor(*runtime, std::move(setup));
  };
}

}  // namespace quv::app
