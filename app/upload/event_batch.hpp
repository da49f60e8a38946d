// What goes over the wire for POST /v1/events: the batch body built from pending outbox rows under the size rule,
// and the service's answer read into per-event results.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/json/json.hpp"
#include "quv-core/outbox/operations.hpp"

namespace quv::app {

inline constexpr size_t kMaxBatchEvents = 500;
// The event JSON a batch may hold, counted with its commas from the 16 bytes of a body's frame.
inline constexpr size_t kMaxBatchBytes = 3'145'728;

// One batch being read from the outbox. Each offered row is written in its upload form straight into the body, so
// the size rule is applied to the text that will be sent and the body is finished by closing it.
class EventBatch {
 public:
  EventBatch();

  // Takes the row unless the batch already holds an event and the row's text would take it past kMaxBatchBytes;
  // the first row is always taken. A row the service has refused alone as too large goes alone again: the batch
  // ends before it, and one that begins with it takes nothing more. Else the halving of the batch that a 413 brings
  // has to come down to it again from 500 after every restart of the program, a round and a back-off per halving,
  // before it is refused alone once more and counted towards its setting aside. Usable as the outbox's pending-row
  // visitor.
  bool offer(PendingRow&& row);

  bool empty() const { return rows_.empty(); }
  size_t size() const { return rows_.size(); }
  const std::vector<SentRow>& rows() const { return rows_; }

  // {"events":[ the texts joined by commas ]}
  std::string body() const;

 private:
  size_t running_size_ = 16;
  std::vector<SentRow> rows_;
  std::string open_body_;  // the body without its closing brackets
  bool alone_ = false;     // the first row was refused alone before: nothing joins it
};

struct EventBatchResponse {
  std::string server_time;
  std::vector<EventItemResult> results;
};

// Reads a 200 answer: an object {server_time, results} (other keys skipped) or the array [server_time, results].
// Every result must name a known "status" and carry its fields; one bad result refuses the whole answer.
json::Result<EventBatchResponse> read_event_batch_response(std::string_view body);

}  // namespace quv::app
