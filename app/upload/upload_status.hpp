// The upload loop's shared status: when the last upload succeeded, the last error, when the next try is due and how
// many events wait set aside, never to be sent.
// The loop writes it; the command "tracker_status" reads a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/upload/backoff.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

struct UploadStatus {
  std::optional<int64_t> last_upload_at_ms;
  std::optional<std::string> last_error;
  std::optional<int64_t> retry_at_ms;
  int64_t set_aside = 0;
  bool operator==(const UploadStatus&) const = default;
};

using UploadStatusSlot = sync::Mutex<UploadStatus>;

// A copy; all three fields absent when the slot is poisoned.
inline UploadStatus upload_status_snapshot(UploadStatusSlot& slot) {
  auto guard = slot.lock();
  if (guard.poisoned()) return UploadStatus{};
  return *guard;
}

// {"last_upload_at_ms","last_error","retry_at_ms","set_aside"}, absent values as null; "set_aside" is null or
// {"count","why"}.
inline void write_upload_status_json(const UploadStatus& status, json::Writer& writer) {
  writer.begin_object()
      .key("last_upload_at_ms").optional_integer(status.last_upload_at_ms)
      .key("last_error").optional_string(status.last_error)
      .key("retry_at_ms").optional_integer(status.retry_at_ms)
      .key("set_aside");
  if (status.set_aside > 0) {
    writer.begin_object().key("count").integer(status.set_aside).key("why").string(kSetAsideWhy).end_object();
  } else {
    writer.null();
  }
  writer.end_object();
}

}  // namespace quv::app
