#include <gtest/gtest.h>

#include "quv-core/os/identify.hpp"

namespace quv {
namespace {

TEST(DomainFromAddress, RecognisesSitesAsTheListsSay) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> domain;
  };
  const std::optional<std::string> none;
  const std::string long_label(63, 'a');
  const std::string host_253 = long_label + "." + long_label + "." + long_label + "." + std::string(57, 'b') + ".com";
  const std::string host_254 = "c" + host_253;
  const Case cases[] = {
      {"bracketed bare token with final dot", "Shop (www.Example.co.uk). - Browser", "example.co.uk"},
      {"www kept when the rest is a bare suffix", "Welcome to www.com", "www.com"},
      {"sub-domains kept", "docs.example.com - Google Chrome", "docs.example.com"},
      {"capitals", "HTTPS://MAIL.Example.COM/inbox", "mail.example.com"},
      {"port on an address", "https://example.com:8443/x", "example.com"},
      {"port on a bare host", "example.org:8080/status", "example.org"},
      {"invalid port", "https://example.com:99999/", none},
      {"user info", "https://user:secret@example.com/", none},
      {"mail address", "Mail from bob@example.com", none},
      {"internationalised host", "b\xC3\xBC" "cher.de \xE2\x80\x94 Shop", "xn--bcher-kva.de"},
      {"internationalised suffix", "https://\xE4\xBE\x8B\xE5\xAD\x90.\xE4\xB8\xAD\xE5\x9B\xBD/", "xn--fsqu00a.xn--fiqs8s"},
      {"ideographic full stop maps to a dot in an address", "https://example\xE3\x80\x82" "com/", "example.com"},
      {"a bare token needs an ASCII dot", "example\xE3\x80\x82" "com", none},
      {"IPv4 address", "http://192.168.1.10/admin", none},
      {"bare IPv4 address", "192.168.1.10", none},
      {"IPv6 address", "http://[2001:db8::1]/", none},
      {"suffix not listed", "intranet.corp", none},
      {"default rule only", "https://server.invalidtld/", none},
      {"bare word", "Inbox", none},
      {"other scheme", "ftp://files.example.com", none},
      {"other scheme, capitals", "FILE://host.example.com/x", none},
      {"label begins with hyphen", "-bad.example.com", none},
      {"label ends with hyphen", "bad-.example.com", none},
      {"underscore", "my_site.example.com", none},
      {"just a suffix", "co.uk", none},
      {"later bare host wins", "first.com and then second.org", "second.org"},
      {"address wins over an earlier bare host", "bare.com | https://address.org/", "address.org"},
      {"address first ends the scan", "https://address.org/ then bare.com", "address.org"},
      {"a failing address does not end the scan", "https://localhost/ bare.com", "bare.com"},
      {"curly quotes", "\xE2\x80\x9C" "quoted.com\xE2\x80\x9D said", "quoted.com"},
      {"single curly quotes", "\xE2\x80\x98single.com\xE2\x80\x99", "single.com"},
      {"guillemets", "\xC2\xAB" "guillemet.fr\xC2\xBB", "guillemet.fr"},
      {"ellipsis", "Loading example.net\xE2\x80\xA6", "example.net"},
      {"middle dot separates", "Title\xC2\xB7" "dot.io\xC2\xB7rest", "dot.io"},
      {"en dash separates", "Page\xE2\x80\x93" "dash.dev", "dash.dev"},
      {"hyphen does not separate", "Page-dash.dev", "page-dash.dev"},
      {"no-break space separates", "a\xC2\xA0nbsp.org\xC2\xA0z", "nbsp.org"},
      {"253 bytes", host_253, host_253},
      {"254 bytes", host_254, none},
      {"254 bytes before trailing dots", "https://" + host_253 + "./", host_253},
      {"empty", "", none},
  };
  for (const auto& c : cases) EXPECT_EQ(domain_from_address(c.text), c.domain) << c.what << ": " << c.text;
}

}  // namespace
}  // namespace quv
