// The public-suffix list installed with the system, asked one question: how long is a host's public suffix, and
// does it come from one of the list's own rules or only from the implicit default rule "*".
#pragma once

#include <cstddef>
#include <string_view>

namespace quv {

struct PublicSuffix {
  size_t length = 0;    // bytes of the host that form its public suffix
  bool listed = false;  // from the list's ICANN or private section, not only the default rule
};

// `host`: a lower-case ASCII host name without a trailing dot.
PublicSuffix public_suffix(std::string_view host);

// A listed suffix with at least one whole label before it.
bool has_registrable_domain(std::string_view host);

}  // namespace quv
