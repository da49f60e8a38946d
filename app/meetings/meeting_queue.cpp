#include "app/meetings/meeting_queue.hpp"

#include <array>
#include <atomic>
#include <charconv>

#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {

namespace {

constexpr std::array<std::string_view, 4> kKindNames = {"meeting", "lines", "mark", "note"};
constexpr std::array<std::string_view, 4> kVariantNames = {"Meeting", "Lines", "Mark", "Note"};

std::string type_name(const json::Value& value) {
  if (value.is_object()) return "map";
  if (value.is_array()) return "sequence";
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  if (value.is_null()) return "null";
  return "number";
}

Expected<std::string, std::string> text_field(const json::Value& object, std::string_view key, std::string_view what) {
  const json::Value* value = json::find_member(object, key);
  if (!value) return unexpected("missing field `" + std::string(key) + "` of " + std::string(what));
  if (!value->is_string()) {
    return unexpected("invalid type: " + type_name(*value) + " for `" + std::string(key) + "` of " + std::string(what) +
                      ", expected a string");
  }
  return value->get<std::string>();
}

Expected<LineIn, std::string> read_line_in(const json::Value& value) {
  if (!value.is_object()) return unexpected("invalid type: " + type_name(value) + ", expected struct LineIn");
  auto id = text_field(value, "id", "struct LineIn");
  if (!id) return unexpected(std::move(id).error());
  auto body = text_field(value, "body", "struct LineIn");
  if (!body) return unexpected(std::move(body).error());
  return LineIn{std::move(*id), std::move(*body)};
}

constexpr log::Logger kLog{"quv_desktop_lib::meeting"};

bool body_valid(std::string_view body) { return body.size() <= kMaxMeetingBodyBytes && validate_json_object(body); }

bool lines_valid(const MeetingOp& op) {
  for (const LineIn& line : op.lines) {
    if (!validate_uuid_text(line.id) || !body_valid(line.body)) return false;
  }
  return true;
}

std::optional<uint64_t> pragma_number(sqlite::Database& db, std::string_view name) {
  auto text = db.pragma(name);
  if (!text || !*text) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars((*text)->data(), (*text)->data() + (*text)->size(), value);
  if (error != std::errc() || end != (*text)->data() + (*text)->size()) return std::nullopt;
  return value;
}

// Whether the store's pages in use reach `limit` bytes, read from the file's page counts without looking at a row.
bool store_full(sqlite::Database& db, uint64_t limit) {
  const auto pages = pragma_number(db, "page_count");
  const auto free_pages = pragma_number(db, "freelist_count");
  const auto page_size = pragma_number(db, "page_size");
  if (!pages || !free_pages || !page_size) return false;
  return (*pages - std::min(*pages, *free_pages)) * *page_size >= limit;
}

// Said once each time the store fills up, not for every line refused while it stays full.
std::atomic<bool> full_reported{false};

// The store's text for what the operation breaks, or nothing when it passes every check.
std::optional<std::string_view> refusal(const MeetingOp& op) {
  switch (op.kind) {
    case MeetingOp::Kind::Meeting:
    case MeetingOp::Kind::Note:
      if (!validate_uuid_text(op.meeting_id) || !op.body || !body_valid(*op.body)) return "a meeting write";
      return std::nullopt;
    case MeetingOp::Kind::Lines:
      if (!validate_uuid_text(op.meeting_id) || !lines_valid(op)) return "a line";
      return std::nullopt;
    case MeetingOp::Kind::Mark:
      if (!validate_uuid_text(op.meeting_id) || !validate_uuid_text(op.mark_id) ||
          (op.body && !body_valid(*op.body))) {
        return "a mark";
      }
      return std::nullopt;
  }
  return "a meeting write";
}

MeetingStoreResult<void> store_op(sqlite::Database& db, const std::string& user, const MeetingOp& op) {
  if (auto owner = meeting_store_check_owner(db, user); !owner) return owner;
  auto transaction = db.begin(sqlite::TransactionKind::Deferred);
  if (!transaction) return unexpected(MeetingStoreError::from(transaction.error()));
  if (auto refused = refusal(op)) return unexpected(MeetingStoreError::refused(*refused));
  MeetingStoreResult<int64_t> written = 0;
  switch (op.kind) {
    case MeetingOp::Kind::Meeting:
      written = meeting_ops_upsert(db, user, op.meeting_id, "meeting", op.meeting_id, op.body);
      break;
    case MeetingOp::Kind::Note:
      written = meeting_ops_upsert(db, user, op.meeting_id, "note", op.meeting_id, op.body);
      break;
    case MeetingOp::Kind::Mark:
      written = meeting_ops_upsert(db, user, op.meeting_id, "mark", op.mark_id, op.body);
      break;
    case MeetingOp::Kind::Lines:
      for (const LineIn& line : op.lines) {
        written = meeting_ops_insert_line(db, user, op.meeting_id, ascii_lower(line.id), line.body);
        if (!written) break;
      }
      break;
  }
  if (!written) return unexpected(std::move(written).error());
  if (auto committed = transaction->commit(); !committed) return unexpected(MeetingStoreError::from(committed.error()));
  return {};
}

}  // namespace

Expected<MeetingOp, std::string> read_meeting_op(const json::Value& value) {
  if (!value.is_object()) return unexpected("invalid type: " + type_name(value) + ", expected internally tagged enum MeetingOp");
  const json::Value* kind = json::find_member(value, "kind");
  if (!kind) return unexpected(std::string("missing field `kind`"));
  if (!kind->is_string()) return unexpected("invalid type: " + type_name(*kind) + " for `kind`, expected a variant name");
  const std::string name = kind->get<std::string>();
  size_t index = 0;
  while (index < kKindNames.size() && kKindNames[index] != name) ++index;
  if (index == kKindNames.size()) {
    return unexpected("unknown variant `" + name + "`, expected one of `meeting`, `lines`, `mark`, `note`");
  }
  const std::string variant = "variant MeetingOp::" + std::string(kVariantNames[index]);
  MeetingOp op;
  op.kind = static_cast<MeetingOp::Kind>(index);
  auto meeting_id = text_field(value, "meeting_id", variant);
  if (!meeting_id) return unexpected(std::move(meeting_id).error());
  op.meeting_id = std::move(*meeting_id);
  switch (op.kind) {
    case MeetingOp::Kind::Meeting:
    case MeetingOp::Kind::Note: {
      auto body = text_field(value, "body", variant);
      if (!body) return unexpected(std::move(body).error());
      op.body = std::move(*body);
      break;
    }
    case MeetingOp::Kind::Mark: {
      auto mark_id = text_field(value, "mark_id", variant);
      if (!mark_id) return unexpected(std::move(mark_id).error());
      op.mark_id = std::move(*mark_id);
      const json::Value* body = json::find_member(value, "body");
      if (body && !body->is_null()) {
        if (!body->is_string()) {
          return unexpected("invalid type: " + type_name(*body) + " for `body` of " + variant +
                            ", expected a string or null");
        }
        op.body = body->get<std::string>();
      }
      break;
    }
    case MeetingOp::Kind::Lines: {
      const json::Value* lines = json::find_member(value, "lines");
      if (!lines) return unexpected("missing field `lines` of " + variant);
      if (!lines->is_array()) {
        return unexpected("invalid type: " + type_name(*lines) + " for `lines` of " + variant + ", expected a sequence");
      }
      for (const json::Value& element : *lines) {
        auto line = read_line_in(element);
        if (!line) return unexpected(std::move(line).error());
        op.lines.push_back(std::move(*line));
      }
      break;
    }
  }
  return op;
}

bool validate_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool validate_json_object(std::string_view text) {
  auto value = json::parse(text, json::ParseOptions{128});
  return value && value->is_object();
}

Expected<uint64_t, std::string_view> meeting_queue(MeetingState& state, const MeetingOp& op) {
  const std::optional<std::string> user = meeting_user_now(state);
  if (!user) return unexpected(kSignedOut);
  uint64_t waiting = 0;
  {
    auto db = state.store->lock();
    if (db.poisoned()) return unexpected(kOutboxUnavailable);
    if (store_full(*db, state.store_limit_bytes)) {
      if (!full_reported.exchange(true)) {
        kLog.warn("the meeting outbox is full ({} bytes the service has not taken): new meeting writes are refused "
                  "until it takes some", state.store_limit_bytes);
      }
      return unexpected(kOutboxUnavailable);
    }
    full_reported.store(false);
    if (auto stored = store_op(*db, *user, op); !stored) {
      switch (stored.error().kind) {
        case MeetingStoreError::Kind::NotOwner: return unexpected(kSignedOut);
        case MeetingStoreError::Kind::Invalid: return unexpected(kInvalid);
        default: return unexpected(kOutboxUnavailable);
      }
    }
    waiting = meeting_ops_count(*db, *user).value_or(0);
  }
  state.upload_wake->notify_one();
  return waiting;
}

}  // namespace quv::app
