#include "quv-core/os/public_suffix.hpp"

#include <libpsl.h>

#include <string>

namespace quv {

namespace {

// Loaded once and only read afterwards, which libpsl allows from any thread.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* list = [] {
    for (const char* file : {"/usr/share/publicsuffix/public_suffix_list.dafsa",
                             "/usr/share/publicsuffix/public_suffix_list.dat"}) {
      if (psl_ctx_t* loaded = psl_load_file(file)) return static_cast<const psl_ctx_t*>(loaded);
    }
    return psl_builtin();
  }();
  return list;
}

}  // namespace

PublicSuffix public_suffix(std::string_view host) {
  const psl_ctx_t* list = suffix_list();
  if (list == nullptr || host.empty()) return {};
  std::string text(host);
  const char* suffix = psl_unregistrable_domain(list, text.c_str());
  if (suffix == nullptr) return {};
  PublicSuffix result;
  result.length = text.size() - static_cast<size_t>(suffix - text.c_str());
  result.listed = psl_is_public_suffix2(list, suffix, PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
  return result;
}

bool has_registrable_domain(std::string_view host) {
  PublicSuffix suffix = public_suffix(host);
  return suffix.listed && host.size() >= suffix.length + 2;
}

}  // namespace quv
