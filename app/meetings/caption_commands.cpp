#include "app/meetings/caption_commands.hpp"

#include "quv-core/json/json.hpp"

namespace quv::app {

std::string switch_on_result_json(const SwitchOnResult& result) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object().key("pressed").begin_array();
  for (captions::PressKind kind : result.pressed) writer.string(captions::press_kind_text(kind));
  writer.end_array().key("live_captions_started").boolean(result.live_captions_started).end_object();
  return out;
}

}  // namespace quv::app
