// The pages may not navigate away from the application; `open_external` opens an outside page in the user's
// browser instead, but only the service's own pages and those of a few partners.
#pragma once

#include <string>
#include <string_view>

#include "app/commands/command_table.hpp"
#include "quv-core/url/url.hpp"

namespace quv::app {

// The partners' hosts, set with the build (QUV_PARTNER_* cache variables; see app/CMakeLists.txt).
struct ExternalHosts {
  std::string provider_domain;      // the AI provider: this domain and any subdomain
  std::string account_host;         // the identity provider's sign-in pages
  std::string account_manage_host;  // the identity provider's account pages
  std::string assistant_host;       // the first assistant: its connectors page only
  std::string second_assistant_host;  // the second assistant: its plugins page only
};

ExternalHosts default_partner_hosts();

// True when `host` is the domain itself or ends with "." followed by it.
bool is_partner_provider_host(std::string_view host, std::string_view domain);

// Whether the page may open `url` outside: https, no credentials, no explicit port, a host on the list (for the
// two assistants, only their one page, without query or fragment).
bool is_allowed_external_url(const url::Url& url, std::string_view service_host, const ExternalHosts& partners);

// Hands the link to the framework's opener (the desktop's default program for it); false when it cannot.
bool open_in_browser(const fw::AppHandle& app, const std::string& url);

}  // namespace quv::app
