// The application's managed state as the commands read it. The application's set-up sequence fills it once, after
// the tracker thread and the upload loop have started, and puts it under management with
// `app.manage_shared(std::make_shared<AppState>(...))`; until then every command that needs it answers the
// framework's missing-state text for the key "state".
#pragma once

#include <memory>

#include "app/tracking/status.hpp"
#include "app/tracking/tracker.hpp"
#include "app/upload/upload_status.hpp"
#include "quv-core/os/sources.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::host {
class ApiClient;
}

namespace quv::app {

struct AppState {
  TrackerSender tracker;                               // the tracker thread's command channel
  std::shared_ptr<TrackerStatusSlot> tracker_status;   // written by the tracker thread
  std::shared_ptr<UploadStatusSlot> upload_status;     // written by the upload loop
  Outbox outbox;
  std::shared_ptr<host::ApiClient> api;                // the application's own API caller
  std::shared_ptr<settings::StoreProvider> settings;   // "settings.json"
  std::shared_ptr<WifiSource> wifi;                    // a Wi-Fi source of the commands' own
  std::shared_ptr<Clock> clock = system_clock();       // what "tracking_pause" measures from
};

}  // namespace quv::app
