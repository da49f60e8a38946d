#include "quv-core/events/event_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "quv-core/text/text.hpp"
#include "quv-core/time/time.hpp"

namespace quv {
namespace {

// The record as one object: its keys in the order the upload form lists them, or in ascending byte order (the
// stored form and the recent-events answer).
void write_data(json::Writer& writer, const EventData& data, bool sorted = false) {
  struct Visitor {
    json::Writer& w;
    bool sorted;
    void keywords(const DesktopWindowData& d) const {
      w.key("title_keywords").begin_array();
      for (const auto& keyword : d.title_keywords) w.string(keyword);
      w.end_array();
    }
    void operator()(const DesktopWindowData& d) const {
      w.key("app").string(d.app);
      if (!sorted) keywords(d);
      w.key("domain").optional_string(d.domain).key("monitor").integer(d.monitor);
      if (sorted) keywords(d);
    }
    void operator()(const DesktopAfkData& d) const { w.key("status").string(afk_status_name(d.status)); }
    void operator()(const DesktopCallData& d) const {
      w.key("app").string(d.app);
      if (sorted) {
        w.key("camera").boolean(d.camera).key("mic").boolean(d.mic);
      } else {
        w.key("mic").boolean(d.mic).key("camera").boolean(d.camera);
      }
    }
    void operator()(const PlaceEventData& d) const {
      w.key("place_id").optional_string(d.place_id).key("via").string(place_via_name(d.via));
    }
  };
  writer.begin_object();
  std::visit(Visitor{writer, sorted}, data);
  writer.end_object();
}

json::Result<DesktopWindowData> read_window(const json::Value& data) {
  if (auto keys = json::check_keys(data, {"app", "title_keywords", "domain", "monitor"}); !keys) {
    return unexpected(keys.error());
  }
  auto app = json::get_string(data, "app");
  if (!app) return unexpected(app.error());
  auto keywords = json::get_string_array(data, "title_keywords");
  if (!keywords) return unexpected(keywords.error());
  auto domain = json::get_optional_string(data, "domain");
  if (!domain) return unexpected(domain.error());
  auto monitor = json::get_integer_in(data, "monitor", 0, 255);
  if (!monitor) return unexpected(monitor.error());
  return DesktopWindowData{std::move(*app), std::move(*keywords), std::move(*domain),
                           static_cast<uint8_t>(*monitor)};
}

json::Result<DesktopAfkData> read_afk(const json::Value& data) {
  if (auto keys = json::check_keys(data, {"status"}); !keys) return unexpected(keys.error());
  auto status = json::get_name(data, "status", kAfkStatusNames);
  if (!status) return unexpected(status.error());
  return DesktopAfkData{static_cast<AfkStatus>(*status)};
}

json::Result<DesktopCallData> read_call(const json::Value& data) {
  if (auto keys = json::check_keys(data, {"app", "mic", "camera"}); !keys) return unexpected(keys.error());
  auto app = json::get_string(data, "app");
  if (!app) return unexpected(app.error());
  auto mic = json::get_bool(data, "mic");
  if (!mic) return unexpected(mic.error());
  auto camera = json::get_bool(data, "camera");
  if (!camera) return unexpected(camera.error());
  return DesktopCallData{std::move(*app), *mic, *camera};
}

json::Result<PlaceEventData> read_place(const json::Value& data) {
  if (auto keys = json::check_keys(data, {"place_id", "via"}); !keys) return unexpected(keys.error());
  auto place_id = json::get_optional_string(data, "place_id");
  if (!place_id) return unexpected(place_id.error());
  auto via = json::get_name(data, "via", kPlaceViaNames);
  if (!via) return unexpected(via.error());
  return PlaceEventData{std::move(*place_id), static_cast<PlaceVia>(*via)};
}

template <class Record>
json::Result<EventData> widen(json::Result<Record> record) {
  if (!record) return unexpected(std::move(record).error());
  return EventData{std::move(*record)};
}

}  // namespace

void write_event_json(std::string& out, std::string_view id, std::string_view started_at, int64_t duration_ms,
                      const EventData& data) {
  json::Writer writer(out);
  writer.begin_object()
      .key("id").string(id)
      .key("started_at").string(started_at)
      .key("duration_ms").integer(duration_ms)
      .key("source").string(event_kind_name(data))
      .key("data");
  write_data(writer, data);
  writer.end_object();
}

std::string event_upload_json(const EventItem& event) {
  std::string out;
  write_event_json(out, event.id, format_rfc3339_ms(event.started_at_ms), event.duration_ms, event.data);
  return out;
}

void write_event_data_sorted(json::Writer& writer, const EventData& data) { write_data(writer, data, true); }

std::string_view write_event_data_text(std::string& out, const EventData& data) {
  json::Writer writer(out);
  write_event_data_sorted(writer, data);
  return event_kind_name(data);
}

StoredEventData write_event_data_text(const EventData& data) {
  StoredEventData stored;
  stored.source = write_event_data_text(stored.data, data);
  return stored;
}

namespace {

json::Result<EventData> read_record(size_t kind, const json::Value& record) {
  if (auto object = json::expect_object(record, "data"); !object) return unexpected(object.error());
  switch (kind) {
    case 0: return widen(read_window(record));
    case 1: return widen(read_afk(record));
    case 2: return widen(read_call(record));
    default: return widen(read_place(record));
  }
}

}  // namespace

json::Result<EventData> read_event_data(const json::Value& value) {
  if (auto object = json::expect_object(value, "event"); !object) return unexpected(object.error());
  auto kind = json::get_name(value, "source", kEventKindNames);
  if (!kind) return unexpected(kind.error());
  auto data = json::member(value, "data");
  if (!data) return unexpected(data.error());
  return read_record(*kind, **data);
}

json::Result<EventData> read_event_record(std::string_view source, const json::Value& record) {
  auto kind = json::name_index(source, "source", kEventKindNames);
  if (!kind) return unexpected(kind.error());
  return read_record(*kind, record);
}

namespace {

// The stored form exactly as the writer lays it out: no white space, the keys in byte order, strings holding no
// character the writer escapes (quotes, backslashes, controls), integers in plain decimal. Text of that shape reads
// the same through the strict reader once it is valid UTF-8 (checked over the whole text at the end); anything else
// is refused here and read strictly.
class WrittenText {
 public:
  explicit WrittenText(std::string_view text) : rest_(text) {}

  bool skip(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }
  bool string_view(std::string_view& out) {
    if (!skip("\"")) return false;
    size_t end = 0;
    while (end < rest_.size() && kPlain[static_cast<unsigned char>(rest_[end])]) ++end;
    if (end == rest_.size() || rest_[end] != '"') return false;
    out = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return true;
  }
  bool string(std::string& out) {
    std::string_view text;
    if (!string_view(text)) return false;
    out.assign(text);
    return true;
  }
  bool optional_string(std::optional<std::string>& out) {
    if (skip("null")) return true;
    return string(out.emplace());
  }
  bool boolean(bool& out) {
    out = skip("true");
    return out || skip("false");
  }
  // A count: "0", or digits without a leading zero.
  bool count_up_to(int64_t max, int64_t& out) {
    if (rest_.empty() || rest_[0] < '0' || rest_[0] > '9' || (rest_[0] == '0' && rest_.size() > 1 &&
                                                                 rest_[1] >= '0' && rest_[1] <= '9')) {
      return false;
    }
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
    if (error != std::errc{} || out > max) return false;
    rest_.remove_prefix(static_cast<size_t>(end - rest_.data()));
    return true;
  }
  template <size_t N>
  bool name(const std::array<std::string_view, N>& names, size_t& index) {
    std::string_view text;
    if (!string_view(text)) return false;
    index = static_cast<size_t>(std::find(names.begin(), names.end(), text) - names.begin());
    return index < N;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  // The bytes the writer leaves as they stand: all but controls, quotes and backslashes.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (size_t byte = 0x20; byte < plain.size(); ++byte) plain[byte] = byte != '"' && byte != '\\';
    return plain;
  }();

  std::string_view rest_;
};

bool scan(WrittenText& text, DesktopWindowData& data) {
  int64_t monitor = 0;
  if (!(text.skip(R"({"app":)") && text.string(data.app) && text.skip(R"(,"domain":)") &&
        text.optional_string(data.domain) && text.skip(R"(,"monitor":)") && text.count_up_to(255, monitor) &&
        text.skip(R"(,"title_keywords":[)"))) {
    return false;
  }
  data.monitor = static_cast<uint8_t>(monitor);
  if (!text.skip("]")) {
    do {
      if (!text.string(data.title_keywords.emplace_back())) return false;
    } while (text.skip(","));
    if (!text.skip("]")) return false;
  }
  return text.skip("}");
}

bool scan(WrittenText& text, DesktopAfkData& data) {
  size_t status = 0;
  if (!(text.skip(R"({"status":)") && text.name(kAfkStatusNames, status) && text.skip("}"))) return false;
  data.status = static_cast<AfkStatus>(status);
  return true;
}

bool scan(WrittenText& text, DesktopCallData& data) {
  return text.skip(R"({"app":)") && text.string(data.app) && text.skip(R"(,"camera":)") &&
         text.boolean(data.camera) && text.skip(R"(,"mic":)") && text.boolean(data.mic) && text.skip("}");
}

bool scan(WrittenText& text, PlaceEventData& data) {
  size_t via = 0;
  if (!(text.skip(R"({"place_id":)") && text.optional_string(data.place_id) && text.skip(R"(,"via":)") &&
        text.name(kPlaceViaNames, via) && text.skip("}"))) {
    return false;
  }
  data.via = static_cast<PlaceVia>(via);
  return true;
}

template <class Record>
std::optional<EventData> scanned(std::string_view data) {
  WrittenText text(data);
  Record record;
  if (!scan(text, record) || !text.at_end()) return std::nullopt;
  return EventData{std::move(record)};
}

}  // namespace

std::optional<EventData> read_written_event_data(std::string_view source, std::string_view data) {
  std::optional<EventData> read;
  if (source == kEventKindNames[0]) {
    read = scanned<DesktopWindowData>(data);
  } else if (source == kEventKindNames[1]) {
    read = scanned<DesktopAfkData>(data);
  } else if (source == kEventKindNames[2]) {
    read = scanned<DesktopCallData>(data);
  } else if (source == kEventKindNames[3]) {
    read = scanned<PlaceEventData>(data);
  }
  if (!read || !is_valid_utf8(data)) return std::nullopt;
  return read;
}

}  // namespace quv
