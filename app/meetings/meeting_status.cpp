#include "app/meetings/meeting_status.hpp"

namespace quv::app {

MeetingStatus build_meeting_status(const CaptionThreadState& state, bool capture_on) {
  MeetingStatus status;
  status.call = state.call_number;
  status.in_call = state.call.has_value();
  if (state.call) {
    status.app = state.call->app;
    status.title = state.call->title;
  }
  status.origin = state.origin();
  status.captions = status.origin.has_value();
  status.gone = state.gone;
  status.ignored = state.ignored;
  status.offer = !capture_on;
  status.live_captions_open = state.live_captions_open;
  return status;
}

void write_meeting_status(json::Writer& writer, const MeetingStatus& status) {
  writer.begin_object().key("call").unsigned_integer(status.call).key("in_call").boolean(status.in_call).key("app");
  if (status.app) {
    writer.string(captions::meeting_app_text(*status.app));
  } else {
    writer.null();
  }
  writer.key("title").optional_string(status.title).key("captions").boolean(status.captions).key("origin");
  if (status.origin) {
    writer.string(captions::caption_origin_text(*status.origin));
  } else {
    writer.null();
  }
  writer.key("gone");
  if (status.gone) {
    writer.string(captions_gone_text(*status.gone));
  } else {
    writer.null();
  }
  writer.key("ignored").boolean(status.ignored)
      .key("offer").boolean(status.offer)
      .key("live_captions_open").boolean(status.live_captions_open)
      .end_object();
}

std::string meeting_status_json(const MeetingStatus& status) {
  std::string out;
  out.reserve(128);
  json::Writer writer(out);
  write_meeting_status(writer, status);
  return out;
}

void emit_meeting_state(MeetingStatusSlot& slot, EventEmitter& meeting_window, const CaptionThreadState& state,
                        bool capture_on) {
  MeetingStatus status = build_meeting_status(state, capture_on);
  {
    auto guard = slot.lock();
    if (!guard.poisoned()) *guard = status;
  }
  (void)meeting_window.emit(kMeetingStateEvent, meeting_status_json(status));
}

}  // namespace quv::app
