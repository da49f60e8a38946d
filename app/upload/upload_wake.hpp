// The upload loop's wake-up: raising it never blocks and wakes the loop once; a raise while the loop is not
// waiting is kept as one pending wake-up. The tracker, the owner claim and the live-message hook raise it.
#pragma once

#include "quv-core/sync/notify.hpp"

namespace quv::app {

using UploadWake = sync::Notify;

}  // namespace quv::app
