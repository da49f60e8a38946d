// The secure connection, instantiated here alone (see live_connection.hpp).
#include "quv-host/live/live_connection.hpp"

#include <boost/beast/websocket/ssl.hpp>

namespace quv::host::live {

void start_secure_connection(sync::Runtime& runtime, Strand strand, uint64_t generation, Endpoint endpoint,
                             EventSender events, std::shared_ptr<const LiveTlsConfig> tls, LiveSocketTimeouts timeouts,
                             SocketStop stop) {
  std::make_shared<Connection<SecureSocket>>(runtime, strand, generation, std::move(endpoint), std::move(events),
                                             std::move(tls), timeouts)
      ->start(std::move(stop));
}

}  // namespace quv::host::live
