#include "framework/ipc.hpp"

#include "framework/core.hpp"

namespace quv::fw {

namespace detail {

std::string json_type_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace detail

namespace {

bool answer(const std::shared_ptr<detail::ResolverState>& state, Json message) {
  if (!state || state->answered.exchange(true)) return false;
  if (auto core = state->core.lock()) core->deliver(state->label, state->page, std::move(message));
  return true;
}

}  // namespace

bool Resolver::resolve(Json value) const {
  return state_ && answer(state_, detail::answer_ok(state_->id, std::move(value)));
}

bool Resolver::resolve_bytes(Bytes body) const { return state_ && answer(state_, detail::answer_bytes(state_->id, body)); }

bool Resolver::reject(Json value) const {
  return state_ && answer(state_, detail::answer_error(state_->id, std::move(value)));
}

bool Resolver::answered() const { return !state_ || state_->answered.load(); }

uint64_t Channel::id() const { return target_ ? target_->id : 0; }

bool Channel::send(Json value) const {
  if (!target_) return false;
  auto core = target_->core.lock();
  if (!core) return false;
  // A channel of a document that has gone stays silent.
  if (core->page_of(target_->label) != target_->page) return false;
  core->deliver(target_->label, target_->page, Json{{"t", "ch"}, {"id", target_->id}, {"v", std::move(value)}});
  return true;
}

std::string page_text(const Json& message) { return message.dump(-1, ' ', true, Json::error_handler_t::replace); }

bool is_channel_value(const Json& value) {
  if (!value.is_object() || value.size() != 1) return false;
  auto id = value.find("__channel__");
  return id != value.end() && id->is_number_unsigned();
}

Result<Channel> Invoke::channel(std::string_view key) const {
  auto value = arg<Json>(key);
  if (!value) return quv::unexpected(value.error());
  if (!is_channel_value(*value)) {
    return fail(invalid_args_text(key, command, "invalid type: " + detail::json_type_text(*value) + ", expected a channel"));
  }
  auto target = std::make_shared<detail::ChannelTarget>();
  target->core = app.core();
  target->label = window.label();
  target->page = page;
  target->id = (*value)["__channel__"].get<uint64_t>();
  return Channel(std::move(target));
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string command_not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

std::string command_failed_text(std::string_view command, std::string_view reason) {
  return "Command " + std::string(command) + " failed: " + std::string(reason);
}

std::string unreadable_message_text(std::string_view command, std::string_view reason) {
  return "Command " + std::string(command) + " refused: its message cannot be read (" + std::string(reason) + ")";
}

}  // namespace quv::fw
