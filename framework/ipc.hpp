// Commands from a page: the call, its one-shot answer, argument reading with the framework's failure texts, and
// channels that stream values back to the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/handle.hpp"
#include "framework/types.hpp"

namespace quv::fw {

using Bytes = std::vector<uint8_t>;

// A command's arguments: a JSON object, or raw bytes.
using Payload = std::variant<Json, Bytes>;

namespace detail {
struct ResolverState;
struct ChannelTarget;
}  // namespace detail

// The one answer of a call. Copies share it; the first answer wins and later ones are ignored. Safe from any
// thread. When every copy is gone without an answer, the page's call fails instead of hanging.
class Resolver {
 public:
  explicit Resolver(std::shared_ptr<detail::ResolverState> state) : state_(std::move(state)) {}
  bool resolve(Json value) const;
  bool resolve_bytes(Bytes body) const;
  bool reject(Json value) const;
  bool answered() const;

 private:
  std::shared_ptr<detail::ResolverState> state_;
};

// A stream of values from the native side to one page.
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::shared_ptr<detail::ChannelTarget> target) : target_(std::move(target)) {}
  uint64_t id() const;
  // False once the page that opened the channel is gone (its window closed or its document reloaded).
  bool send(Json value) const;

 private:
  std::shared_ptr<detail::ChannelTarget> target_;
};

// What the page sent a channel as inside the arguments: {"__channel__": id}.
bool is_channel_value(const Json& value);

// The text a message reaches the page as: compact, each object's members in the order they were put in, every
// character beyond ASCII escaped (so the text is a valid script expression whatever it holds), and text that is not
// UTF-8 passed with replacement characters rather than failing the message.
std::string page_text(const Json& message);

struct Invoke {
  std::string command;
  Payload payload;
  Window window;  // the calling window
  AppHandle app;
  Resolver resolver;
  uint64_t page = 0;  // the document of the calling window that made the call

  // A required argument: present and not null, converted to T.
  template <class T>
  Result<T> arg(std::string_view key) const;
  // An optional argument: absent or null gives none.
  template <class T>
  Result<std::optional<T>> optional_arg(std::string_view key) const;
  // Reads `key` as a channel opened by the calling page.
  Result<Channel> channel(std::string_view key) const;

  // Helpers for the answer.
  void resolve(Json value) const { resolver.resolve(std::move(value)); }
  void reject(Json value) const { resolver.reject(std::move(value)); }
};

// The framework's failure texts of argument reading.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string bytes_payload_text(std::string_view command, std::string_view key);
std::string command_not_found_text(std::string_view command);
// A handler that failed by throwing: the call is rejected with this text.
std::string command_failed_text(std::string_view command, std::string_view reason);
// A call whose message cannot be read (over kMaxPageMessageBytes, nested too deep, not JSON the reader takes).
std::string unreadable_message_text(std::string_view command, std::string_view reason);

// The largest message a page may send; a larger one is refused unread. The largest a command takes is a proxy body
// of 4 MiB, which as escaped JSON text stays below 8 MiB.
inline constexpr size_t kMaxPageMessageBytes = 16 * 1024 * 1024;

// The page's side of the command channel for one window: the bridge script with its label and invoke key in place.
std::string bridge_script_for(std::string_view label, std::string_view key);

// Converts a JSON value to T, or describes why it cannot be.
template <class T>
Result<T> convert_json(const Json& value);

}  // namespace quv::fw

#include "framework/ipc_args.hpp"
