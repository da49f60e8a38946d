#include "app/commands/command_table.hpp"

#include <exception>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/net/ipc_error.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kCommandTableLog{"quv_desktop_lib::commands"};

// No input may end the program: a body that fails by an exception is that call's rejection and a log line.
Outcome escaped_failure(Family family, std::string_view command, const char* what) {
  kCommandTableLog.error("command {} failed: {}", command, what);
  if (family == Family::Host) {
    return Outcome::failure(host::ipc_error_json_value(
        host::ipc_error(host::IpcErrorKind::Unavailable, "The desktop app couldn't finish this request.")));
  }
  return Outcome::failure("command " + std::string(command) + " failed");
}

Outcome run_guarded(Family family, const InPlaceBody& body, const fw::Invoke& call) {
  try {
    return body(call);
  } catch (const std::exception& error) {
    return escaped_failure(family, call.command, error.what());
  } catch (...) {
    return escaped_failure(family, call.command, "unknown exception");
  }
}

// The task holds the whole call; reading its arguments happens here, after the dispatcher has returned.
boost::asio::awaitable<void> run_task(Family family, TaskBody body, fw::Invoke call) {
  std::optional<Outcome> outcome;
  try {
    outcome.emplace(co_await body(call));
  } catch (const std::exception& error) {
    outcome.emplace(escaped_failure(family, call.command, error.what()));
  } catch (...) {
    outcome.emplace(escaped_failure(family, call.command, "unknown exception"));
  }
  std::move(*outcome).answer(call.resolver);
}

}  // namespace

void Outcome::answer(const fw::Resolver& resolver) && {
  switch (answer_.index()) {
    case 0: resolver.resolve(std::move(std::get<0>(answer_))); break;
    case 1: resolver.resolve_bytes(std::move(std::get<1>(answer_))); break;
    default: resolver.reject(std::move(std::get<2>(answer_))); break;
  }
}

bool dispatch_from(std::span<const NamedEntry> table, Family family, fw::Invoke& call) {
  const CommandEntry* entry = nullptr;
  for (const NamedEntry& named : table) {
    if (named.entry.name == call.command) {
      entry = &named.entry;
      break;
    }
  }
  if (entry == nullptr) return false;

  if (entry->runs == Runs::InPlace) {
    run_guarded(family, entry->in_place, call).answer(call.resolver);
    return true;
  }
  auto runtime = take_state<sync::Runtime>(call, "runtime");
  if (!runtime) {
    std::move(runtime.error()).answer(call.resolver);
    return true;
  }
  (void)(*runtime)->spawn(run_task(family, entry->task, call));
  return true;
}

}  // namespace quv::app
