// The one record through which the commands, the tray and the exit hook reach the background parts; managed once
// the tracker thread, the owner claim and the upload loop have started.
#pragma once

#include <memory>
#include <string_view>

#include "app/tracking/tracker.hpp"
#include "app/upload/upload_status.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-host/net/api_client.hpp"

namespace quv::app {

// Set-up, main window, exit and owner claim.
inline constexpr std::string_view kShellLogTarget = "quv_desktop_lib";

struct AppState {
  TrackerHandle tracker;
  std::shared_ptr<UploadStatusSlot> upload;
  Outbox outbox;
  std::shared_ptr<host::ApiClient> api;
};

}  // namespace quv::app
