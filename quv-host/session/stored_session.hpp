// What outlives the program in the credential store: enough to get a new access token, never the access token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

struct StoredSession {
  int v = 1;
  std::string refresh_token;
  std::string refresh_expires_at;
  std::string user_id;
  std::string device_id;

  bool operator==(const StoredSession&) const = default;
};

// The compact JSON object {"v","refresh_token","refresh_expires_at","user_id","device_id"} in that order. The limits
// that reading checks are not checked here: a record that breaks them is written and refused at the next load.
std::string write_stored_session(const StoredSession& session);

// The object above (white space around it allowed) or the same five values as an array in that order; anything
// else, a missing, repeated or extra key, a wrong type, a "v" other than the integer 1 or a value outside its
// limits gives nothing.
std::optional<StoredSession> read_stored_session(std::string_view text);

}  // namespace quv::host
