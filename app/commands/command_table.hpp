// The machinery behind the two dispatchers: what a command body answers, how a table entry names its body and
// where it runs, and the readers of managed states and arguments that fail with the framework's own texts.
//
// Adding a command is one entry in its table (app_commands.cpp or host_commands.cpp):
//
//   {"voice_take", in_place(voice_take_command)},     // Outcome voice_take_command(const fw::Invoke&)
//   {"voice_start", task(voice_start_command)},        // asio::awaitable<Outcome> voice_start_command(fw::Invoke)
//
// A body reads what it declares in the order of its parameters and returns at the first failure:
//
//   auto state = take_state<VoiceState>(call, "voice");
//   if (!state) return state.error();
//   auto id = take_arg<std::string>(call, "id");
//   if (!id) return id.error();
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "framework/ipc.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

using fw::Json;

// What a body answers: a JSON value (null for none), a binary body, or a failure whose JSON value is the page's
// rejection (a code text, an IpcError object, or one of the framework's texts).
class Outcome {
 public:
  Outcome(Json value) : answer_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: the common case
  static Outcome bytes(fw::Bytes body) { return Outcome(Answer(std::in_place_index<1>, std::move(body))); }
  static Outcome failure(Json rejection) { return Outcome(Answer(std::in_place_index<2>, std::move(rejection))); }
  static Outcome null() { return Outcome(Json(nullptr)); }

  bool failed() const { return answer_.index() == 2; }
  // Sends the answer through the call's resolver.
  void answer(const fw::Resolver& resolver) &&;

  // For tests and the table's own checks.
  const Json* value() const { return std::get_if<0>(&answer_); }
  const fw::Bytes* binary() const { return std::get_if<1>(&answer_); }
  const Json* rejection() const { return answer_.index() == 2 ? &std::get<2>(answer_) : nullptr; }

 private:
  using Answer = std::variant<Json, fw::Bytes, Json>;
  explicit Outcome(Answer answer) : answer_(std::move(answer)) {}
  Answer answer_;
};

// A state or argument, or the failure that ends the command (the framework's text).
template <class T>
using Take = quv::Expected<T, Outcome>;

// The managed state of type T, or the framework's text for a state that is not managed under `key`.
template <class T>
Take<std::shared_ptr<T>> take_state(const fw::Invoke& call, std::string_view key) {
  auto state = call.app.state<T>(key, call.command);
  if (!state) return quv::unexpected(Outcome::failure(state.error().message));
  return std::move(*state);
}

// A required argument, with the framework's texts when it is absent, null, raw bytes or of the wrong type.
template <class T>
Take<T> take_arg(const fw::Invoke& call, std::string_view key) {
  auto value = call.arg<T>(key);
  if (!value) return quv::unexpected(Outcome::failure(value.error().message));
  return std::move(*value);
}

// An optional argument: absent or null gives none.
template <class T>
Take<std::optional<T>> take_optional_arg(const fw::Invoke& call, std::string_view key) {
  auto value = call.optional_arg<T>(key);
  if (!value) return quv::unexpected(Outcome::failure(value.error().message));
  return std::move(*value);
}

// An argument read by a reader of its own (an object the command reads field by field): the reader's message
// becomes the reason of the framework's "invalid args" text.
// `read` answers quv::Expected<T, std::string>.
template <class T, class Reader>
Take<T> take_arg_with(const fw::Invoke& call, std::string_view key, const Reader& read) {
  auto raw = call.arg<Json>(key);
  if (!raw) return quv::unexpected(Outcome::failure(raw.error().message));
  auto value = read(*raw);
  if (!value) return quv::unexpected(Outcome::failure(fw::invalid_args_text(key, call.command, value.error())));
  return std::move(*value);
}

// A JSON text the program keeps (a stored answer, a setting) as the value of an answer; null when it does not read.
inline Json parsed_or_null(const std::string& text) {
  auto value = json::parse(text);
  return value ? std::move(*value) : Json(nullptr);
}

enum class Runs { InPlace, Task };

using InPlaceBody = std::function<Outcome(const fw::Invoke&)>;
using TaskBody = std::function<boost::asio::awaitable<Outcome>(fw::Invoke)>;

struct CommandEntry {
  std::string_view name;
  Runs runs = Runs::InPlace;
  InPlaceBody in_place;
  TaskBody task;
};

inline CommandEntry in_place(InPlaceBody body) { return CommandEntry{{}, Runs::InPlace, std::move(body), {}}; }
inline CommandEntry task(TaskBody body) { return CommandEntry{{}, Runs::Task, {}, std::move(body)}; }

// A named entry: {"name", in_place(body)} reads better in a table than a four-member aggregate.
struct NamedEntry {
  NamedEntry(std::string_view name, CommandEntry entry) : entry(std::move(entry)) { this->entry.name = name; }
  CommandEntry entry;
};

// Which family a table belongs to: a failure that escapes a body is answered in that family's form.
enum class Family { Host, Application };

// Runs the entry of `table` named like the call: in place before returning, or as a task of the async runtime (the
// managed `sync::Runtime`). False, with the call left unanswered, when no entry has the name.
bool dispatch_from(std::span<const NamedEntry> table, Family family, fw::Invoke& call);

}  // namespace quv::app
