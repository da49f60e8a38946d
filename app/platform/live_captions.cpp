#include "app/platform/live_captions.hpp"

namespace quv::app {

bool start_live_captions(const LiveCaptionsStarter& starter) {
  if (starter.program && starter.program->is_absolute() && starter.programs &&
      starter.programs->start_detached(*starter.program)) {
    return true;
  }
  if (!starter.keyboard) return false;
  auto inserted = starter.keyboard->send(kLiveCaptionsChord);
  return inserted && *inserted == std::size(kLiveCaptionsChord);
}

}  // namespace quv::app
