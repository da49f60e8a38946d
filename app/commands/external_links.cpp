#include "app/commands/external_links.hpp"

#include "app/commands/host_commands.hpp"
#include "app/commands/partners.hpp"
#include "app/commands/ui_host.hpp"
#include "framework/plugins/desktop.hpp"

namespace quv::app {

ExternalHosts default_partner_hosts() {
  return ExternalHosts{kPartnerProviderDomain, kPartnerAccountHost, kPartnerAccountManageHost, kPartnerAssistantHost,
                       kPartnerSecondAssistantHost};
}

bool is_partner_provider_host(std::string_view host, std::string_view domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool is_allowed_external_url(const url::Url& url, std::string_view service_host, const ExternalHosts& partners) {
  if (url.scheme() != "https" || url.has_credentials() || url.port()) return false;
  // Only names: an address is nobody's page on the list.
  if (url.host_kind() != url::HostKind::kDomain) return false;
  const std::string& host = url.hostname();
  if (host.empty()) return false;
  // The assistants' pages are fixed pages: nothing may be added to them.
  bool assistant_page = false;
  if (!url.query() && !url.fragment()) {
    const std::string path = url.pathname();
    assistant_page = (host == partners.assistant_host && path == "/customize/connectors") ||
                     (host == partners.second_assistant_host && path == "/plugins");
  }
  return host == service_host || is_partner_provider_host(host, partners.provider_domain) ||
         host == partners.account_host || host == partners.account_manage_host || assistant_page;
}

bool open_in_browser(const fw::AppHandle& app, const std::string& url) {
  auto* opener = app.plugin<fw::OpenerPlugin>("opener");
  return opener != nullptr && opener->open_url(url).has_value();
}

boost::asio::awaitable<Outcome> open_external_command(fw::Invoke call) {
  auto host = take_state<UiHost>(call, "host");
  if (!host) co_return host.error();
  auto text = take_arg<std::string>(call, "url");
  if (!text) co_return text.error();
  auto parsed = url::parse(*text);
  if (!parsed || !is_allowed_external_url(*parsed, (*host)->client->base_url().hostname(), (*host)->partners)) {
    co_return host_failure(host::ipc_error_refused("QUV opens only its own and its partners' pages."));
  }
  // The parser's serialisation, never the raw text, goes to the browser.
  if (!open_in_browser(call.app, parsed->href())) {
    co_return host_failure(host::ipc_error(host::IpcErrorKind::Unavailable, "The browser couldn't be opened."));
  }
  co_return Outcome::null();
}

}  // namespace quv::app
