#include "app/shell/stand_ins.hpp"

#include "quv-core/log/log.hpp"

namespace quv::app::stand_in {

Expected<std::shared_ptr<MeetingState>, std::string> open_meeting_capture(sqlite::Database connection,
                                                                          const settings::MeetingWatch&) {
  auto version = connection.user_version();
  if (!version) return unexpected("meeting store database: " + version.error().text());
  if (*version > 1) {
    return unexpected("meeting store schema " + std::to_string(*version) + " is newer than this build's 1");
  }
  // Only after the version: switching to write-ahead logging rewrites the file's header.
  if (auto mode = connection.set_journal_mode("WAL"); !mode) {
    return unexpected("meeting store database: " + mode.error().text());
  }
  return std::make_shared<MeetingState>();
}

Expected<void, std::string> start_caption_thread(const fw::AppHandle&, MeetingState&) { return {}; }

void start_meeting_upload(const fw::AppHandle&, std::shared_ptr<host::ApiClient>, std::shared_ptr<MeetingState>) {}

void meeting_window_create(const fw::AppHandle&) {}

}  // namespace quv::app::stand_in
