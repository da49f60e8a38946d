#include "app/upload/event_batch.hpp"

#include <array>

#include "quv-core/events/event_json.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {
constexpr std::string_view kBodyStart = R"({"events":[)";
constexpr std::string_view kBodyEnd = "]}";
}  // namespace

EventBatch::EventBatch() : open_body_(kBodyStart) {}

bool EventBatch::offer(PendingRow&& row) {
  if (!rows_.empty() && (alone_ || row.lone_refusals > 0)) return false;
  alone_ = row.lone_refusals > 0;
  const size_t before = open_body_.size();
  const size_t comma = rows_.empty() ? 0 : 1;
  if (comma != 0) open_body_.push_back(',');
  const EventItem& event = row.item;
  write_event_json(open_body_, event.id, format_rfc3339_ms(event.started_at_ms), event.duration_ms, event.data);
  const size_t grown = running_size_ + (open_body_.size() - before);
  if (!rows_.empty() && grown > kMaxBatchBytes) {
    open_body_.resize(before);
    return false;
  }
  running_size_ = grown;
  rows_.push_back(SentRow{row.seq, std::move(row.item.id)});
  return true;
}

std::string EventBatch::body() const {
  std::string body;
  body.reserve(open_body_.size() + kBodyEnd.size());
  body.append(open_body_).append(kBodyEnd);
  return body;
}

namespace {

using json::Error;
using json::ErrorKind;

constexpr std::array<std::string_view, 3> kStatuses = {"created", "duplicate", "rejected"};

RejectReason reject_reason(std::string_view name) {
  if (name == "invalid") return RejectReason::Invalid;
  if (name == "id_conflict") return RejectReason::IdConflict;
  if (name == "in_future") return RejectReason::InFuture;
  if (name == "too_old") return RejectReason::TooOld;
  return RejectReason::Unknown;
}

json::Result<EventItemResult> read_result(const json::Value& element) {
  if (auto is_object = json::expect_object(element, "an event result"); !is_object) return unexpected(is_object.error());
  auto status = json::get_name(element, "status", kStatuses);
  if (!status) return unexpected(status.error());
  EventItemResult result;
  result.status = static_cast<EventResultStatus>(*status);
  if (result.status == EventResultStatus::Rejected) {
    auto id = json::get_optional_string(element, "id");
    if (!id) return unexpected(id.error());
    auto error = json::get_string(element, "error");
    if (!error) return unexpected(error.error());
    result.id = std::move(*id);
    result.error = reject_reason(*error);
    return result;
  }
  auto id = json::get_string(element, "id");
  if (!id) return unexpected(id.error());
  auto seq = json::get_string(element, "seq");
  if (!seq) return unexpected(seq.error());
  result.id = std::move(*id);
  result.seq = std::move(*seq);
  return result;
}

json::Result<EventBatchResponse> read_parts(const json::Value& server_time, const json::Value& results) {
  auto time = json::as_string(server_time, "server_time");
  if (!time) return unexpected(time.error());
  if (!results.is_array()) return unexpected(Error{ErrorKind::WrongType, "results: expected an array"});
  EventBatchResponse response{std::move(*time), {}};
  response.results.reserve(results.size());
  for (const auto& element : results) {
    auto result = read_result(element);
    if (!result) return unexpected(result.error());
    response.results.push_back(std::move(*result));
  }
  return response;
}

}  // namespace

json::Result<EventBatchResponse> read_event_batch_response(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return unexpected(value.error());
  if (value->is_array()) {
    if (value->size() != 2) return unexpected(Error{ErrorKind::WrongType, "an event batch answer: expected two elements"});
    return read_parts((*value)[0], (*value)[1]);
  }
  auto server_time = json::member(*value, "server_time");
  if (!server_time) return unexpected(server_time.error());
  auto results = json::member(*value, "results");
  if (!results) return unexpected(results.error());
  return read_parts(**server_time, **results);
}

}  // namespace quv::app
