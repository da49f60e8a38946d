#include "quv-core/events/event.hpp"

#include "quv-core/text/text.hpp"

namespace quv {

std::string_view event_kind_name(const EventData& data) { return kEventKindNames[data.index()]; }

std::string_view afk_status_name(AfkStatus status) { return kAfkStatusNames[static_cast<size_t>(status)]; }

std::string_view place_via_name(PlaceVia via) { return kPlaceViaNames[static_cast<size_t>(via)]; }

std::string_view invalid_event_text(InvalidEvent reason) {
  switch (reason) {
    case InvalidEvent::AppEmpty: return "app is empty";
    case InvalidEvent::AppTooLong: return "app is longer than 200 characters";
    case InvalidEvent::TooManyKeywords: return "more than 50 keywords";
    case InvalidEvent::KeywordEmpty: return "a keyword is empty";
    case InvalidEvent::KeywordTooLong: return "a keyword is longer than 100 characters";
    case InvalidEvent::DomainTooLong: return "domain is longer than 253 characters";
    case InvalidEvent::MonitorOutOfRange: return "monitor is outside 1-16";
    case InvalidEvent::DurationOutOfRange: return "duration is outside 0-24 h";
    case InvalidEvent::PlaceIdInvalid: return "place id is not a UUID";
  }
  return "invalid event";
}

std::string_view invalid_event_name(InvalidEvent reason) {
  switch (reason) {
    case InvalidEvent::AppEmpty: return "AppEmpty";
    case InvalidEvent::AppTooLong: return "AppTooLong";
    case InvalidEvent::TooManyKeywords: return "TooManyKeywords";
    case InvalidEvent::KeywordEmpty: return "KeywordEmpty";
    case InvalidEvent::KeywordTooLong: return "KeywordTooLong";
    case InvalidEvent::DomainTooLong: return "DomainTooLong";
    case InvalidEvent::MonitorOutOfRange: return "MonitorOutOfRange";
    case InvalidEvent::DurationOutOfRange: return "DurationOutOfRange";
    case InvalidEvent::PlaceIdInvalid: return "PlaceIdInvalid";
  }
  return "InvalidEvent";
}

namespace {

std::optional<InvalidEvent> check_app(const std::string& app) {
  const size_t units = utf16_len(app);
  if (units == 0) return InvalidEvent::AppEmpty;
  if (units > kMaxAppUnits) return InvalidEvent::AppTooLong;
  return std::nullopt;
}

std::optional<InvalidEvent> check_window(const DesktopWindowData& data) {
  if (auto reason = check_app(data.app)) return reason;
  // The count is checked before any keyword's content, so 51 keywords are refused as too many even if one is empty.
  if (data.title_keywords.size() > kMaxKeywords) return InvalidEvent::TooManyKeywords;
  for (const auto& keyword : data.title_keywords) {
    const size_t units = utf16_len(keyword);
    if (units == 0) return InvalidEvent::KeywordEmpty;
    if (units > kMaxKeywordUnits) return InvalidEvent::KeywordTooLong;
  }
  if (data.domain && utf16_len(*data.domain) > kMaxDomainUnits) return InvalidEvent::DomainTooLong;
  if (data.monitor < 1 || data.monitor > 16) return InvalidEvent::MonitorOutOfRange;
  return std::nullopt;
}

std::optional<InvalidEvent> check_kind(const EventData& data) {
  struct Visitor {
    std::optional<InvalidEvent> operator()(const DesktopWindowData& d) const { return check_window(d); }
    std::optional<InvalidEvent> operator()(const DesktopAfkData&) const { return std::nullopt; }
    std::optional<InvalidEvent> operator()(const DesktopCallData& d) const { return check_app(d.app); }
    std::optional<InvalidEvent> operator()(const PlaceEventData& d) const {
      if (d.place_id && !is_uuid_text(*d.place_id)) return InvalidEvent::PlaceIdInvalid;
      return std::nullopt;
    }
  };
  return std::visit(Visitor{}, data);
}

}  // namespace

std::optional<InvalidEvent> validate_event(const NewEvent& event) {
  if (auto reason = check_kind(event.data)) return reason;
  if (event.duration_ms < 0 || event.duration_ms > kMaxEventDurationMs) return InvalidEvent::DurationOutOfRange;
  return std::nullopt;
}

bool is_uuid_text(std::string_view text) {
  if (!has_uuid_shape(text)) return false;
  if (text == "00000000-0000-0000-0000-000000000000" || text == "ffffffff-ffff-ffff-ffff-ffffffffffff") return true;
  if (text[14] < '1' || text[14] > '8') return false;
  const char variant = text[19];
  return variant == '8' || variant == '9' || variant == 'a' || variant == 'b' || variant == 'A' || variant == 'B';
}

}  // namespace quv
