#include "app/tracking/framework_emitter.hpp"

#include "quv-core/json/json.hpp"

namespace quv::app {

Expected<void, std::string> FrameworkEventEmitter::emit(std::string_view event, std::string payload_json) {
  auto payload = json::parse(payload_json);
  if (!payload) return unexpected(std::move(payload.error().message));
  app_.emit(event, std::move(*payload));
  return {};
}

}  // namespace quv::app
