// Small stand-ins for the parts of the program that are built beside the shell: meeting capture. Each keeps the
// place and the shape of the real call in the set-up sequence; the real part replaces its stand-in here.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/tracking/tracker_thread.hpp"
#include "app/upload/upload_status.hpp"
#include "app/upload/upload_wake.hpp"
#include "framework/app.hpp"
#include "framework/menu.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/session/client.hpp"

namespace quv::app::stand_in {

// ---- meeting capture ----
struct MeetingState {};
// Brings "meetings.sqlite3" (already in write-ahead logging) to its schema; a newer one is refused.
Expected<std::shared_ptr<MeetingState>, std::string> open_meeting_capture(sqlite::Database connection,
                                                                          const settings::MeetingWatch& watch);
// "quv-captions"; its failure to start.
Expected<void, std::string> start_caption_thread(const fw::AppHandle& app, MeetingState& meeting);
void start_meeting_upload(const fw::AppHandle& app, std::shared_ptr<host::ApiClient> api,
                          std::shared_ptr<MeetingState> meeting);
void meeting_window_create(const fw::AppHandle& app);

}  // namespace quv::app::stand_in
