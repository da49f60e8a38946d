#include "app/meetings/meeting_upload.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "app/meetings/meeting_queue.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/url/url.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kLog{"quv_desktop_lib::meeting"};
constexpr size_t kMaxLoggedIds = 20;

using host::HttpMethod;

constexpr std::string_view kLinesOpen = "{\"lines\":[";
constexpr std::string_view kLinesClose = "]}";

std::string meeting_path(std::string_view meeting_id) {
  return "/v1/meetings/" + url::path_segment_encode(meeting_id);
}

MeetingUploadRequest line_batch(std::span<const MeetingOpRow> rows) {
  const MeetingOpRow& head = rows.front();
  MeetingUploadRequest request;
  request.meeting_id = head.meeting_id;
  request.method = HttpMethod::Post;
  request.path = meeting_path(head.meeting_id) + "/lines";
  std::string body(kLinesOpen);
  for (const MeetingOpRow& row : rows) {
    if (!row.body || row.kind != "line" || row.meeting_id != head.meeting_id) break;
    const bool first = request.rows.empty();
    if (!first && body.size() + 1 + row.body->size() + kLinesClose.size() > kMaxLineBatchBytes) break;
    if (!first) body += ',';
    body += *row.body;
    request.rows.push_back(row);
  }
  body += kLinesClose;
  request.body = std::move(body);
  return request;
}

// The next request, read from the queue's head under the store's lock; none when the lock is poisoned, the store is
// not the user's, nothing waits, or the read fails.
std::optional<MeetingUploadRequest> next_meeting_request(MeetingState& state, const std::string& user) {
  auto db = state.store->lock();
  if (db.poisoned()) return std::nullopt;
  if (!meeting_store_check_owner(*db, user)) return std::nullopt;
  auto rows = meeting_ops_pending(*db, user, kMeetingRowsPerRead);
  if (!rows) return std::nullopt;
  return build_meeting_request(*rows);
}

// Deletes the request's rows in one transaction, each only while it holds the body that was sent. False when the
// deletion failed (logged); a poisoned lock skips it.
bool delete_sent_rows(MeetingState& state, const std::string& user, const MeetingUploadRequest& request) {
  auto db = state.store->lock();
  if (db.poisoned()) return true;
  auto deleted = [&]() -> MeetingStoreResult<void> {
    auto transaction = db->begin(sqlite::TransactionKind::Deferred);
    if (!transaction) return unexpected(MeetingStoreError::from(transaction.error()));
    for (const MeetingOpRow& row : request.rows) {
      if (auto done = meeting_ops_delete_sent(*db, row.seq, user, row.body); !done) return unexpected(done.error());
    }
    if (auto committed = transaction->commit(); !committed) {
      return unexpected(MeetingStoreError::from(committed.error()));
    }
    return {};
  }();
  if (!deleted) kLog.error("{}", deleted.error().text());
  return deleted.has_value();
}

bool delete_meeting_rows(MeetingState& state, const std::string& user, const std::string& meeting_id) {
  auto db = state.store->lock();
  if (db.poisoned()) return true;
  auto deleted = meeting_ops_delete_meeting(*db, meeting_id, user);
  if (!deleted) kLog.error("{}", deleted.error().text());
  return deleted.has_value();
}

// "line 0190…, 0190…" with at most 20 ids, the rest counted.
std::string row_ids(const MeetingUploadRequest& request) {
  std::string ids = request.rows.front().kind;
  for (size_t i = 0; i < request.rows.size() && i < kMaxLoggedIds; ++i) {
    ids += i == 0 ? " " : ", ";
    ids += request.rows[i].key;
  }
  if (request.rows.size() > kMaxLoggedIds) ids += " and " + std::to_string(request.rows.size() - kMaxLoggedIds) + " more";
  return ids;
}

void publish(MeetingUploadContext& context, const std::string& user, bool ok, std::optional<MeetingGone> gone) {
  MeetingState& state = *context.state;
  uint64_t waiting = 0;
  {
    auto db = state.store->lock();
    if (!db.poisoned()) waiting = meeting_ops_count(*db, user).value_or(0);
  }
  MeetingUploadStatus status{waiting, !ok, std::move(gone)};
  {
    auto slot = state.upload.lock();
    if (!slot.poisoned()) *slot = status;
  }
  if (context.meeting_window) (void)context.meeting_window->emit(kMeetingUploadEvent, meeting_upload_status_json(status));
}

}  // namespace

std::optional<MeetingUploadRequest> build_meeting_request(std::span<const MeetingOpRow> rows) {
  if (rows.empty()) return std::nullopt;
  const MeetingOpRow& head = rows.front();
  // Ids reach the path only when they are ids; anything else in the store did not come through meeting_queue.
  const bool mark = head.kind == "mark";
  if (!validate_uuid_text(head.meeting_id) || (mark && !validate_uuid_text(head.key)) ||
      (head.kind != "meeting" && head.kind != "note" && !mark && head.kind != "line") ||
      (head.kind != "mark" && !head.body)) {
    MeetingUploadRequest unusable;
    unusable.rows = {head};
    unusable.meeting_id = head.meeting_id;
    unusable.unusable = true;
    return unusable;
  }
  if (head.kind == "line") return line_batch(rows);
  MeetingUploadRequest request;
  request.rows = {head};
  request.meeting_id = head.meeting_id;
  request.path = meeting_path(head.meeting_id);
  request.body = head.body;
  if (head.kind == "note") {
    request.path += "/note";
  } else if (mark) {
    request.path += "/marks/" + url::path_segment_encode(head.key);
    if (!head.body) request.method = HttpMethod::Delete;
  }
  return request;
}

ClassifiedAnswer classify_meeting_answer(uint16_t status, std::string_view body) {
  if (status >= 200 && status <= 299) return {MeetingAnswer::Delivered, {}};
  if (status == 401) return {MeetingAnswer::Unauthorized, {}};
  if (status == 404) return {MeetingAnswer::Gone, "deleted"};
  if (status == 408 || status == 429 || (status >= 500 && status <= 599)) return {MeetingAnswer::RetryLater, {}};
  if (status == 403 || status == 409) {
    std::optional<std::string> code;
    if (auto parsed = json::parse(body); parsed && parsed->is_object()) {
      if (auto error = json::get_optional_string(*parsed, "error")) code = *error;
    }
    if (status == 403 && code == "capture_off") return {MeetingAnswer::Gone, "capture_off"};
    if (status == 409 && code == "meeting_deleted") return {MeetingAnswer::Gone, "deleted"};
  }
  return {MeetingAnswer::Rejected, {}};
}

boost::asio::awaitable<bool> meeting_upload_pass(MeetingUploadContext& context) {
  MeetingState& state = *context.state;
  const std::optional<std::string> signed_in = meeting_user_now(state);
  if (!signed_in) co_return true;
  const std::string user = *signed_in;
  bool refreshed = false;
  bool ok = true;
  std::optional<MeetingGone> gone;
  for (;;) {
    std::optional<MeetingUploadRequest> request = next_meeting_request(state, user);
    if (!request) break;
    if (request->unusable) {
      kLog.warn("a queued meeting write without usable ids was dropped: {} of meeting {}", row_ids(*request),
                request->meeting_id);
      if (!delete_sent_rows(state, user, *request)) {
        ok = false;
        break;
      }
      continue;
    }
    host::ApiRequest api_request{request->method, request->path, request->body, kMeetingRequestTimeoutMs};
    auto called = co_await host::api_call(context.api, std::move(api_request));
    // An answer to another account's session (the account changed meanwhile) is not acted on.
    if (!called || called->token.user_id != user) {
      ok = false;
      break;
    }
    const ClassifiedAnswer classified = classify_meeting_answer(called->answer.status, called->answer.body);
    bool went_on = true;
    switch (classified.answer) {
      case MeetingAnswer::Rejected:
        kLog.warn("the service refused meeting writes ({}): {} of meeting {}", called->answer.status,
                  row_ids(*request), request->meeting_id);
        went_on = delete_sent_rows(state, user, *request);
        break;
      case MeetingAnswer::Delivered:
        went_on = delete_sent_rows(state, user, *request);
        break;
      case MeetingAnswer::Gone:
        gone = MeetingGone{request->meeting_id, classified.why};
        went_on = delete_meeting_rows(state, user, request->meeting_id);
        break;
      case MeetingAnswer::Unauthorized:
        if (refreshed) {
          went_on = false;
        } else {
          refreshed = true;
          std::string token = called->token.token;
          went_on = co_await context.tokens->refresh_after_unauthorized(std::move(token));
        }
        break;
      case MeetingAnswer::RetryLater:
        went_on = false;
        break;
    }
    if (!went_on) {
      ok = false;
      break;
    }
  }
  publish(context, user, ok, std::move(gone));
  co_return ok;
}

boost::asio::awaitable<void> meeting_upload_loop(MeetingUploadContext context) {
  uint32_t failures = 0;
  std::optional<int64_t> retry_at;
  int64_t delay = 0;
  sync::Notify& wake = *context.state->upload_wake;
  for (;;) {
    if (retry_at) {
      const int64_t now = context.clock->now_ms();
      // The wait never exceeds the delay it was set with, so a clock set back cannot hold the retry off; a retry
      // already due runs at once.
      if (*retry_at > now) (void)co_await sync::async_wait(wake, std::chrono::milliseconds(std::min(*retry_at - now, delay)));
    } else {
      (void)co_await sync::async_wait(wake);
    }
    const bool ok = co_await meeting_upload_pass(context);
    if (ok) {
      failures = 0;
      retry_at.reset();
      continue;
    }
    delay = backoff_delay_ms(failures, context.jitter());
    if (failures != std::numeric_limits<uint32_t>::max()) ++failures;
    const int64_t now = std::max<int64_t>(context.clock->now_ms(), 0);
    retry_at = now > std::numeric_limits<int64_t>::max() - delay ? std::numeric_limits<int64_t>::max() : now + delay;
  }
}

void start_meeting_upload(sync::Runtime& runtime, MeetingUploadContext context) {
  (void)runtime.spawn(meeting_upload_loop(std::move(context)));
}

}  // namespace quv::app
