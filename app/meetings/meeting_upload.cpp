#include "app/meetings/meeting_upload.hpp"

#include <algorithm>
#include <chrono>

#include "app/meetings/meeting_queue.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/url/url.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kMeetingUploadLog{"quv_desktop_lib::meeting"};
constexpr size_t kMaxLoggedIds = 20;

using host::HttpMethod;

constexpr std::string_view kLinesOpen = "{\"lines\":[";
constexpr std::string_view kLinesClose = "]}";

std::string meeting_path(std::string_view meeting_id) {
  return "/v1/meetings/" + url::path_segment_encode(meeting_id);
}

MeetingUploadRequest line_batch(std::span<const MeetingOpRow> rows, size_t max_lines) {
  const MeetingOpRow& head = rows.front();
  MeetingUploadRequest request;
  request.meeting_id = head.meeting_id;
  request.method = HttpMethod::Post;
  request.path = meeting_path(head.meeting_id) + "/lines";
  std::string body(kLinesOpen);
  for (const MeetingOpRow& row : rows) {
    if (!row.body || row.kind != "line" || row.meeting_id != head.meeting_id) break;
    const bool first = request.rows.empty();
    // A line the service refused alone goes alone again, also after a restart, which starts the batch size at 500:
    // halving down to it again would take a pass and a back-off per halving before it is counted once more.
    if (!first && (head.lone_refusals > 0 || row.lone_refusals > 0)) break;
    if (!first && request.rows.size() >= max_lines) break;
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
std::optional<MeetingUploadRequest> next_meeting_request(MeetingState& state, const std::string& user,
                                                         size_t max_lines) {
  auto db = state.store->lock();
  if (db.poisoned()) return std::nullopt;
  if (!meeting_store_check_owner(*db, user)) return std::nullopt;
  auto rows = meeting_ops_pending(*db, user, kMeetingRowsPerRead);
  if (!rows) return std::nullopt;
  return build_meeting_request(*rows, max_lines);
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
  if (!deleted) kMeetingUploadLog.error("{}", deleted.error().text());
  return deleted.has_value();
}

bool delete_meeting_rows(MeetingState& state, const std::string& user, const std::string& meeting_id) {
  auto db = state.store->lock();
  if (db.poisoned()) return true;
  auto deleted = meeting_ops_delete_meeting(*db, meeting_id, user);
  if (!deleted) kMeetingUploadLog.error("{}", deleted.error().text());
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

// The head write, refused alone once more, is kept but no longer sent once it has been refused alone for too long,
// counted in the store across restarts; false when it stays (or could not be set aside).
bool set_aside_when_due(MeetingUploadContext& context, const std::string& user, const MeetingUploadRequest& request) {
  const MeetingOpRow& row = request.rows.front();
  const int64_t now = context.clock->now_ms();
  auto db = context.state->store->lock();
  if (db.poisoned()) return false;
  auto counted = meeting_ops_count_lone_refusal(*db, row.seq, user, row.body, now);
  if (!counted) {
    kMeetingUploadLog.error("{}", counted.error().text());
    return false;
  }
  if (!*counted || !set_aside_due(**counted, now)) return false;
  auto changed = meeting_ops_set_aside(*db, row.seq, user, row.body, now);
  if (!changed) {
    kMeetingUploadLog.error("{}", changed.error().text());
    return false;
  }
  kMeetingUploadLog.warn("a meeting write was set aside ({}): {} of meeting {}", kSetAsideWhy, row_ids(request),
                         request.meeting_id);
  return true;
}

struct Counts {
  uint64_t waiting = 0;
  uint64_t set_aside = 0;
};

Counts counts(MeetingState& state, const std::string& user) {
  auto db = state.store->lock();
  if (db.poisoned()) return {};
  return Counts{meeting_ops_count(*db, user).value_or(0), meeting_ops_set_aside_count(*db, user).value_or(0)};
}

void publish(MeetingUploadContext& context, const std::string& user, bool ok, std::optional<MeetingGone> gone) {
  MeetingState& state = *context.state;
  const Counts counted = counts(state, user);
  MeetingUploadStatus status{counted.waiting, !ok, std::move(gone), counted.set_aside};
  {
    auto slot = state.upload.lock();
    if (!slot.poisoned()) *slot = status;
  }
  if (context.meeting_window) (void)context.meeting_window->emit(kMeetingUploadEvent, meeting_upload_status_json(status));
}

// A wake-up during the back-off sends nothing, but the meeting window still learns how many writes wait.
void publish_while_backing_off(MeetingUploadContext& context, const std::string& user) {
  publish(context, user, false, meeting_upload_now(*context.state).gone);
}

}  // namespace

std::optional<MeetingUploadRequest> build_meeting_request(std::span<const MeetingOpRow> rows, size_t max_lines) {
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
  if (head.kind == "line") return line_batch(rows, std::max<size_t>(max_lines, 1));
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
  if (status == 413) return {MeetingAnswer::TooLarge, {}};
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

boost::asio::awaitable<bool> meeting_upload_pass(MeetingUploadContext& context, MeetingUploadState& upload) {
  MeetingState& state = *context.state;
  upload.retry_after_ms.reset();
  const std::optional<std::string> signed_in = meeting_user_now(state);
  if (!signed_in) co_return true;
  const std::string user = *signed_in;
  bool refreshed = false;
  bool ok = true;
  std::optional<MeetingGone> gone;
  for (;;) {
    std::optional<MeetingUploadRequest> request = next_meeting_request(state, user, upload.line_batch_rows);
    if (!request) break;
    if (request->unusable) {
      kMeetingUploadLog.warn("a queued meeting write without usable ids was dropped: {} of meeting {}", row_ids(*request),
                request->meeting_id);
      if (!delete_sent_rows(state, user, *request)) {
        ok = false;
        break;
      }
      continue;
    }
    const size_t body_bytes = request->body ? request->body->size() : 0;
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
        kMeetingUploadLog.warn("the service refused meeting writes ({}): {} of meeting {}", called->answer.status,
                  row_ids(*request), request->meeting_id);
        went_on = delete_sent_rows(state, user, *request);
        break;
      case MeetingAnswer::Delivered:
        upload.line_batch_rows = std::min(upload.line_batch_rows * 2, static_cast<size_t>(kMeetingRowsPerRead));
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
        upload.retry_after_ms = called->answer.retry_after_ms;
        went_on = false;
        break;
      case MeetingAnswer::TooLarge:
        // A refused line batch is split before any line is given up.
        if (request->rows.size() > 1) upload.line_batch_rows = std::max<size_t>(request->rows.size() / 2, 1);
        if (body_bytes <= kBodyEveryServiceTakes) {
          // Every service takes a body this small: the service (or a proxy) is failing, and nothing is dropped,
          // unless this write alone has been refused for too long.
          if (request->rows.size() == 1 && set_aside_when_due(context, user, *request)) break;
          upload.retry_after_ms = called->answer.retry_after_ms;
          went_on = false;
        } else if (request->rows.size() == 1) {
          kMeetingUploadLog.warn(
              "a meeting write too large for the service was dropped (413, {} bytes): {} of meeting {}", body_bytes,
              row_ids(*request), request->meeting_id);
          went_on = delete_sent_rows(state, user, *request);
        }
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
  MeetingUploadState upload;
  sync::Notify& wake = *context.state->upload_wake;
  for (;;) {
    // The back-off runs on the steady clock, so a wall clock set back cannot hold the retry off.
    const std::optional<int64_t> left = upload.backoff.left_ms(*context.clock);
    if (left && *left > 0) {
      const bool woken = co_await sync::async_wait(wake, std::chrono::milliseconds(*left));
      if (woken) {
        // Woken during the back-off: the retry waits for its time, unless the account is no longer the one whose
        // pass failed.
        const std::optional<std::string> user = meeting_user_now(*context.state);
        if (user && user == upload.backoff_user && upload.backoff.left_ms(*context.clock).value_or(0) > 0) {
          publish_while_backing_off(context, *user);
          continue;
        }
      }
    } else {
      (void)co_await sync::async_wait(wake);
    }
    const std::optional<std::string> user = meeting_user_now(*context.state);
    const bool ok = co_await meeting_upload_pass(context, upload);
    if (ok) {
      upload.backoff.clear();
      upload.backoff_user.reset();
      continue;
    }
    upload.backoff.fail(*context.clock, context.jitter(), upload.retry_after_ms);
    upload.backoff_user = user;
  }
}

void start_meeting_upload(sync::Runtime& runtime, MeetingUploadContext context) {
  (void)runtime.spawn(meeting_upload_loop(std::move(context)));
}

}  // namespace quv::app
