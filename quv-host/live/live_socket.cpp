#include "quv-host/live/live_socket.hpp"

#include "quv-host/live/live_connection.hpp"

namespace quv::host::live {
namespace {

std::shared_ptr<LiveTlsConfig> base_tls_config() {
  auto config = std::make_shared<LiveTlsConfig>();
  config->context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                              ssl::context::no_compression);
  SSL_CTX_set_min_proto_version(config->context.native_handle(), TLS1_2_VERSION);
  config->context.set_verify_mode(ssl::verify_peer);
  return config;
}

std::optional<Endpoint> endpoint_of(const url::Url& url) {
  if (url.scheme() != "ws" && url.scheme() != "wss") return std::nullopt;
  const auto port = url.effective_port();
  if (!port || url.hostname().empty()) return std::nullopt;
  Endpoint endpoint;
  endpoint.secure = url.scheme() == "wss";
  endpoint.host = url.hostname();
  if (url.host_kind() == url::HostKind::kIpv6) endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
  endpoint.host_is_domain = url.host_kind() == url::HostKind::kDomain;
  endpoint.port = *port;
  endpoint.host_header = url.host();
  endpoint.target = url.pathname() + url.search();
  return endpoint;
}

}  // namespace

std::shared_ptr<const LiveTlsConfig> make_live_tls_config() {
  try {
    auto config = base_tls_config();
    config->context.set_default_verify_paths();
    return config;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<const LiveTlsConfig> make_live_tls_config_with_roots(std::string_view pem_roots) {
  try {
    auto config = base_tls_config();
    config->context.add_certificate_authority(asio::buffer(pem_roots.data(), pem_roots.size()));
    return config;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void spawn_live_socket(sync::Runtime& runtime, uint64_t generation, url::Url url, EventSender events,
                       std::shared_ptr<const LiveTlsConfig> tls, SocketStop stop, LiveSocketTimeouts timeouts) {
  auto endpoint = endpoint_of(url);
  if (!endpoint) {
    events.send(Closed{generation, kCloseAbnormal});
    return;
  }
  if (endpoint->secure && !tls) tls = make_live_tls_config();
  if (endpoint->secure && !tls) {
    events.send(Closed{generation, kCloseAbnormal});
    return;
  }
  Strand strand = asio::make_strand(runtime.context());
  try {
    if (endpoint->secure) {
      start_secure_connection(runtime, strand, generation, std::move(*endpoint), events, std::move(tls), timeouts,
                              std::move(stop));
    } else {
      std::make_shared<Connection<PlainSocket>>(runtime, strand, generation, std::move(*endpoint), events,
                                                std::move(tls), timeouts)
          ->start(std::move(stop));
    }
  } catch (const std::exception&) {
    events.send(Closed{generation, kCloseAbnormal});  // the TLS layer could not make a connection object
  }
}

}  // namespace quv::host::live
