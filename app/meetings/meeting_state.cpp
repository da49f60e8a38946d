#include "app/meetings/meeting_state.hpp"

#include "app/upload/backoff.hpp"

namespace quv::app {

namespace {

template <class T>
T copy_or(sync::Mutex<T>& field, T fallback) {
  auto guard = field.lock();
  if (guard.poisoned()) return fallback;
  return *guard;
}

}  // namespace

void caption_command_send(MeetingState& state, CaptionCommand command) {
  auto sender = state.caption_sender.lock();
  if (sender.poisoned()) return;
  (void)sender->send(std::move(command));
}

void write_meeting_watch(json::Writer& writer, const settings::MeetingWatch& watch) {
  writer.begin_object()
      .key("on").boolean(watch.on)
      .key("teams").boolean(watch.teams)
      .key("zoom").boolean(watch.zoom)
      .key("live_captions").boolean(watch.live_captions)
      .key("offered").boolean(watch.offered)
      .end_object();
}

void write_meeting_upload_status(json::Writer& writer, const MeetingUploadStatus& status) {
  writer.begin_object().key("waiting").unsigned_integer(status.waiting).key("offline").boolean(status.offline);
  writer.key("gone");
  if (status.gone) {
    writer.begin_object().key("meeting_id").string(status.gone->meeting_id).key("why").string(status.gone->why)
        .end_object();
  } else {
    writer.null();
  }
  writer.key("set_aside");
  if (status.set_aside > 0) {
    writer.begin_object().key("count").unsigned_integer(status.set_aside).key("why").string(kSetAsideWhy).end_object();
  } else {
    writer.null();
  }
  writer.end_object();
}

std::string meeting_upload_status_json(const MeetingUploadStatus& status) {
  std::string out;
  out.reserve(128);
  json::Writer writer(out);
  write_meeting_upload_status(writer, status);
  return out;
}

settings::MeetingWatch meeting_watch_now(MeetingState& state) { return copy_or(state.watch, settings::MeetingWatch{}); }
std::optional<MeetingStatus> meeting_status_now(MeetingState& state) {
  return copy_or<std::optional<MeetingStatus>>(*state.status, std::nullopt);
}
MeetingUploadStatus meeting_upload_now(MeetingState& state) { return copy_or(state.upload, MeetingUploadStatus{}); }
std::optional<std::string> meeting_user_now(MeetingState& state) {
  return copy_or<std::optional<std::string>>(state.signed_in_user, std::nullopt);
}

}  // namespace quv::app
