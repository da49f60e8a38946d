// The meeting upload: one long-lived task that sleeps until it is woken (an operation was queued, the signed-in
// account changed) or its retry time comes, then delivers the signed-in account's queued operations one request at
// a time, oldest first, deletes each once the service has answered it for good, and publishes how many still wait.
// After a failed pass it retries on a growing, randomised back-off (longer when the service asks for it), which a
// wake-up does not cut short: lines queued during a call do not each send a request to a failing service.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/meetings/meeting_state.hpp"
#include "app/tracking/emitter.hpp"
#include "app/upload/backoff.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/session/token_provider.hpp"

namespace quv::app {

inline constexpr int64_t kMeetingRowsPerRead = 500;
inline constexpr size_t kMaxLineBatchBytes = 2'097'152;
inline constexpr int64_t kMeetingRequestTimeoutMs = 120'000;

// One request built from the head of the queue: the head row alone, or the run of line rows of one meeting that
// follow it (at most 500 rows and 2 MiB of body; a single longer line goes alone, and so does a line the service
// has refused alone before).
struct MeetingUploadRequest {
  std::vector<MeetingOpRow> rows;  // the rows it carries, in queue order, as they were read
  std::string meeting_id;
  host::HttpMethod method = host::HttpMethod::Put;
  std::string path;
  std::optional<std::string> body;
  // The head's meeting id or mark id is not an id: the row is not sent but dropped.
  bool unusable = false;
};

// Builds the request for the first of `rows` (the queue's head, in seq order), a line batch carrying at most
// `max_lines` lines; none for no rows.
std::optional<MeetingUploadRequest> build_meeting_request(std::span<const MeetingOpRow> rows,
                                                          size_t max_lines = kMeetingRowsPerRead);

// TooLarge (413) is not a refusal of the writes themselves: a batch is split, and a write is given up only when its
// own request is larger than every service takes.
enum class MeetingAnswer { Delivered, Rejected, Gone, Unauthorized, RetryLater, TooLarge };

struct ClassifiedAnswer {
  MeetingAnswer answer = MeetingAnswer::Rejected;
  std::string why;  // Gone: "capture_off" or "deleted"
  bool operator==(const ClassifiedAnswer&) const = default;
};

// By status and, for 403 and 409, the body's "error" code.
ClassifiedAnswer classify_meeting_answer(uint16_t status, std::string_view body);

struct MeetingUploadContext {
  std::shared_ptr<host::ApiClient> api;
  std::shared_ptr<host::TokenProvider> tokens;
  std::shared_ptr<MeetingState> state;
  std::shared_ptr<EventEmitter> meeting_window;  // "meeting://upload" goes there
  std::shared_ptr<Clock> clock = system_clock();
  std::function<double()> jitter = upload_jitter;
};

// What the loop keeps from pass to pass.
struct MeetingUploadState {
  Backoff backoff;
  std::optional<std::string> backoff_user;        // the account whose pass failed; the back-off is theirs
  size_t line_batch_rows = kMeetingRowsPerRead;  // halved by a 413 to a line batch, doubled by each delivery
  std::optional<int64_t> retry_after_ms;         // what the answer that ended the last pass asked for
};

// One pass for the signed-in user: true when it ended as ok (also when nobody is signed in or nothing waits).
boost::asio::awaitable<bool> meeting_upload_pass(MeetingUploadContext& context, MeetingUploadState& upload);

// The task's body; it never returns.
boost::asio::awaitable<void> meeting_upload_loop(MeetingUploadContext context);

// Spawns the loop once on the runtime; nothing is sent before its first wake-up.
void start_meeting_upload(sync::Runtime& runtime, MeetingUploadContext context);

}  // namespace quv::app
