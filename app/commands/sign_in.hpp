// Signing in from the interface: by the code the service mails, by a sign-in link's token, or with Google in the
// user's browser, whose answer comes back as a link quv://auth/verify?token=... through the URL scheme (a later
// start of the program hands it to the running one).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/handle.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-core/url/url.hpp"

namespace quv::app {

inline constexpr std::string_view kSignInRefusedEvent = "sign-in://refused";
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// 32 to 128 bytes of ASCII letters, digits, "_" and "-".
bool is_sign_in_token(std::string_view text);

// The PKCE pair of a Google sign-in: a 43-character base64url verifier of 32 random bytes and its S256 challenge.
struct PkcePair {
  std::string verifier;
  std::string challenge;
};
PkcePair make_pkce_pair(RandomSource& random);
std::string pkce_challenge(std::string_view verifier);

// <base>/v1/auth/google/start?return=app&code_challenge=<challenge>
url::Url google_start_url(const url::Url& base_url, std::string_view challenge);

// The token of a sign-in link: scheme quv, host exactly "auth", path exactly "/verify", and a query of exactly one
// pair "token" whose value is a sign-in token. None for any other link.
std::optional<std::string> sign_in_link_token(std::string_view link);

// A later start's arguments reached the running program: the deep-link plugin has already passed on its link; the
// main window comes forward unless a notification click started it ("-ToastActivated"). For the single-instance
// plugin.
void on_second_instance(const fw::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// The listener of "deep-link://new-url": one sign-in link task per link. The application's set-up registers it:
//   app.listen("deep-link://new-url", [app](const fw::Event& event) { on_deep_link_urls(app, event.payload); });
void on_deep_link_urls(const fw::AppHandle& app, const fw::Json& payload);

}  // namespace quv::app
