#include "quv-core/json/json.hpp"

#include "quv-core/text/text.hpp"

#include <boost/container/small_vector.hpp>

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace quv::json {
namespace {

Error make_error(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

std::string quote_key(std::string_view key) {
  std::string text;
  append_string(text, key);
  return text;
}

std::string joined(std::span<const std::string_view> names) {
  std::string text;
  for (const auto name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// Reads JSON text straight into a Value in one pass over the bytes, without recursion: the open arrays and objects
// sit on a small stack of our own, so nesting depth and repeated keys are checked before anything deeper is read.
// Strings without escapes are validated in place and copied once; numbers go through std::from_chars.
class Reader {
 public:
  Reader(std::string_view text, const ParseOptions& options)
      : next_(text.data()),
        begin_(text.data()),
        end_(text.data() + text.size()),
        max_depth_(options.max_depth),
        last_repeated_key_wins_(options.last_repeated_key_wins) {}

  Result<Value> read() {
    if (end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) next_ += 3;
    if (!read_all()) return quv::unexpected(std::move(*error_));
    return std::move(root_);
  }

 private:
  // A large object's keys by position, so that telling a repeated key stays one look-up however many keys it has.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  using KeyIndex = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;
  static constexpr size_t kIndexFrom = 32;

  struct Open {
    Value::object_t* object;  // exactly one of the two is set
    Value::array_t* array;
    std::unique_ptr<KeyIndex> index = {};  // made once the object has kIndexFrom members
  };

  bool read_all() {
    skip_space();
    while (true) {
      // A value starts here: a scalar completes it, an opened container either closes at once or wants its first
      // value.
      if (next_ == end_) return syntax("the text ends where a value should start");
      switch (*next_) {
        case '{':
          if (!open(Value::value_t::object)) return false;
          skip_space();
          if (next_ != end_ && *next_ == '}') {
            ++next_;
            open_.pop_back();
            break;
          }
          if (!read_key()) return false;
          continue;
        case '[':
          if (!open(Value::value_t::array)) return false;
          skip_space();
          if (next_ != end_ && *next_ == ']') {
            ++next_;
            open_.pop_back();
            break;
          }
          continue;
        case '"': {
          std::string_view text;
          if (!read_string(text_buffer_, text) || !place(text)) return false;
          break;
        }
        case 't':
          if (!literal("true") || !place(true)) return false;
          break;
        case 'f':
          if (!literal("false") || !place(false)) return false;
          break;
        case 'n':
          if (!literal("null") || !place(nullptr)) return false;
          break;
        default:
          if (!read_number()) return false;
      }
      // After a value: close what ends here, up to the next value or the end of the text.
      while (true) {
        skip_space();
        if (open_.empty()) return next_ == end_ || syntax("text follows the value");
        if (next_ == end_) return syntax("the text ends inside an array or object");
        const char c = *next_++;
        const bool in_object = open_.back().object != nullptr;
        if (c == ',') {
          skip_space();
          if (in_object && !read_key()) return false;
          break;
        }
        if (c != (in_object ? '}' : ']')) {
          return syntax(in_object ? "expected ',' or '}' after a member" : "expected ',' or ']' after an element");
        }
        open_.pop_back();
      }
    }
  }

  void skip_space() {
    while (next_ != end_ && (*next_ == ' ' || *next_ == '\n' || *next_ == '\r' || *next_ == '\t')) ++next_;
  }

  // Reads `"key" :` and the space after it; the key stays in `key_` until its value is placed.
  bool read_key() {
    if (next_ == end_ || *next_ != '"') return syntax("expected a string key");
    if (!read_string(key_buffer_, key_)) return false;
    skip_space();
    if (next_ == end_ || *next_ != ':') return syntax("expected ':' after a key");
    ++next_;
    skip_space();
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - next_) < word.size() || std::memcmp(next_, word.data(), word.size()) != 0) {
      return syntax("invalid literal");
    }
    next_ += word.size();
    return true;
  }

  // At the opening quote. `text` is a view into the input when the string has no escape, else into `buffer`.
  bool read_string(std::string& buffer, std::string_view& text) {
    const char* start = ++next_;
    while (true) {
      while (next_ != end_ && kPlain[static_cast<unsigned char>(*next_)]) ++next_;
      if (next_ == end_) return syntax("the text ends inside a string");
      const auto byte = static_cast<unsigned char>(*next_);
      if (byte == '"') {
        text = std::string_view(start, static_cast<size_t>(next_ - start));
        ++next_;
        return true;
      }
      if (byte == '\\') {
        buffer.assign(start, next_);
        if (!read_escaped_rest(buffer)) return false;
        text = buffer;
        return true;
      }
      if (byte < 0x20) return syntax("a control character must be escaped in a string");
      if (!skip_utf8_character()) return false;
    }
  }

  // The rest of a string from its first backslash, decoded into `buffer`; past the closing quote.
  bool read_escaped_rest(std::string& buffer) {
    while (true) {
      const char* run = next_;
      while (next_ != end_ && kPlain[static_cast<unsigned char>(*next_)]) ++next_;
      buffer.append(run, next_);
      if (next_ == end_) return syntax("the text ends inside a string");
      const auto byte = static_cast<unsigned char>(*next_);
      if (byte == '"') {
        ++next_;
        return true;
      }
      if (byte < 0x20) return syntax("a control character must be escaped in a string");
      if (byte >= 0x80) {
        const char* character = next_;
        if (!skip_utf8_character()) return false;
        buffer.append(character, next_);
        continue;
      }
      // A backslash.
      if (++next_ == end_) return syntax("the text ends inside a string");
      switch (*next_++) {
        case '"': buffer.push_back('"'); break;
        case '\\': buffer.push_back('\\'); break;
        case '/': buffer.push_back('/'); break;
        case 'b': buffer.push_back('\b'); break;
        case 'f': buffer.push_back('\f'); break;
        case 'n': buffer.push_back('\n'); break;
        case 'r': buffer.push_back('\r'); break;
        case 't': buffer.push_back('\t'); break;
        case 'u': {
          char32_t unit = 0;
          if (!read_hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return syntax("a low surrogate escape without a high one before it");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (end_ - next_ < 2 || next_[0] != '\\' || next_[1] != 'u') {
              return syntax("a high surrogate escape without a low one after it");
            }
            next_ += 2;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return syntax("a high surrogate escape without a low one after it");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(buffer, unit);
          break;
        }
        default:
          return syntax("invalid escape in a string");
      }
    }
  }

  bool read_hex4(char32_t& unit) {
    if (end_ - next_ < 4) return syntax("the text ends inside a \\u escape");
    for (int i = 0; i < 4; ++i) {
      const char c = *next_++;
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<char32_t>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        unit |= static_cast<char32_t>((c | 0x20) - 'a' + 10);
      } else {
        return syntax("a \\u escape needs four hexadecimal digits");
      }
    }
    return true;
  }

  // At a byte of 0x80 or above: one well-formed UTF-8 character, or an error.
  bool skip_utf8_character() {
    const std::string_view rest(next_, static_cast<size_t>(end_ - next_));
    size_t length = 0;
    const char32_t character = next_code_point(rest, length);
    // U+FFFD also stands for an ill-formed sequence; only its own three bytes are the character itself.
    if (character == kReplacementCharacter && !rest.starts_with("\xEF\xBF\xBD")) {
      return syntax("ill-formed UTF-8 in a string");
    }
    next_ += length;
    return true;
  }

  bool read_number() {
    const char* start = next_;
    if (*next_ == '-') ++next_;
    if (next_ == end_ || !is_digit(*next_)) return syntax(start == next_ ? "unexpected character" : "invalid number");
    if (*next_++ != '0') skip_digits();
    bool integer = true;
    if (next_ != end_ && *next_ == '.') {
      integer = false;
      ++next_;
      if (next_ == end_ || !is_digit(*next_)) return syntax("invalid number");
      skip_digits();
    }
    if (next_ != end_ && (*next_ == 'e' || *next_ == 'E')) {
      integer = false;
      ++next_;
      if (next_ != end_ && (*next_ == '+' || *next_ == '-')) ++next_;
      if (next_ == end_ || !is_digit(*next_)) return syntax("invalid number");
      skip_digits();
    }
    if (integer) {
      // Exact when it fits: negative integers as signed, the others as unsigned; wider ones fall back to a double.
      if (*start == '-') {
        int64_t number = 0;
        if (std::from_chars(start, next_, number).ec == std::errc()) return place(number);
      } else {
        uint64_t number = 0;
        if (std::from_chars(start, next_, number).ec == std::errc()) return place(number);
      }
    }
    double number = 0;
    if (std::from_chars(start, next_, number).ec != std::errc()) {
      // Out of range: beyond the largest double is refused, below the smallest reads as zero of its sign.
      number = out_of_range_number(start);
      if (!std::isfinite(number)) return syntax("number out of range");
    }
    return place(number);
  }

  double out_of_range_number(const char* start) const {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(start, next_);
    return strtod_l(text.c_str(), nullptr, c_locale);
  }

  void skip_digits() {
    while (next_ != end_ && is_digit(*next_)) ++next_;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool open(Value::value_t type) {
    ++next_;
    if (open_.size() >= max_depth_) {
      return fail(ErrorKind::TooDeep, "nesting is deeper than " + std::to_string(max_depth_) + " levels");
    }
    Value* container = place(type);
    if (container == nullptr) return false;
    // Only the innermost open container changes while it is open, so these pointers stay valid.
    if (type == Value::value_t::object) {
      open_.push_back(Open{container->get_ptr<Value::object_t*>(), nullptr});
    } else {
      open_.push_back(Open{nullptr, container->get_ptr<Value::array_t*>()});
    }
    return true;
  }

  // Constructs the value from `argument` in the innermost open container (under `key_` for an object), or as the
  // root; nullptr when the key is already taken.
  template <class Argument>
  Value* place(Argument&& argument) {
    if (open_.empty()) {
      root_ = Value(std::forward<Argument>(argument));
      return &root_;
    }
    Open& container = open_.back();
    if (container.array != nullptr) return &container.array->emplace_back(std::forward<Argument>(argument));
    // The members in reading order; the repeated-key check is ours, so they go straight to the end of the list.
    auto& members = static_cast<Value::object_t::Container&>(*container.object);
    if (const auto found = position_of(container, key_)) {
      if (!last_repeated_key_wins_) {
        fail(ErrorKind::RepeatedKey, "repeated key " + quote_key(key_));
        return nullptr;
      }
      members[*found].second = Value(std::forward<Argument>(argument));
      return &members[*found].second;
    }
    if (container.index) container.index->emplace(key_, members.size());
    auto& placed = members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key_),
                                        std::forward_as_tuple(std::forward<Argument>(argument)));
    if (!container.index && members.size() >= kIndexFrom) {
      container.index = std::make_unique<KeyIndex>();
      for (size_t i = 0; i < members.size(); ++i) container.index->emplace(members[i].first, i);
    }
    return &placed.second;
  }

  // Where `key` already is among the open object's members.
  static std::optional<size_t> position_of(const Open& container, std::string_view key) {
    if (container.index) {
      const auto found = container.index->find(key);
      if (found == container.index->end()) return std::nullopt;
      return found->second;
    }
    const auto& members = static_cast<const Value::object_t::Container&>(*container.object);
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key) return i;
    }
    return std::nullopt;
  }

  bool syntax(const char* reason) {
    return fail(ErrorKind::Syntax, std::string(reason) + " (byte " + std::to_string(next_ - begin_) + ")");
  }

  bool fail(ErrorKind kind, std::string message) {
    if (!error_) error_ = make_error(kind, std::move(message));
    return false;
  }

  // Bytes that stand for themselves inside a string: printable ASCII but the quote and the backslash.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
    return plain;
  }();

  const char* next_;
  const char* begin_;
  const char* end_;
  size_t max_depth_;
  bool last_repeated_key_wins_;
  Value root_;
  // Commands and upload batches nest a few levels deep: their stack never leaves the reader's own storage.
  boost::container::small_vector<Open, 16> open_;
  std::string_view key_;  // the key of the member that comes next
  std::string key_buffer_;
  std::string text_buffer_;
  std::optional<Error> error_;
};

const char* type_name(const Value& value) {
  if (value.is_number_float()) return "a number with a fraction or exponent";
  if (value.is_number()) return "an integer";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  return "not JSON";
}

Error wrong_type(std::string_view what, const char* expected, const Value& value) {
  return make_error(ErrorKind::WrongType,
                    std::string(what) + " must be " + expected + ", not " + type_name(value));
}

std::string key_label(std::string_view key) { return "key " + quote_key(key); }

// Reads `value` with `read`, naming it by its key only when the read fails: most reads succeed, and the label is
// text built for the message alone.
template <class T>
Result<T> read_labelled(const Value& value, std::string_view key, Result<T> (*read)(const Value&, std::string_view)) {
  auto result = read(value, {});
  if (result) return result;
  return read(value, key_label(key));
}

template <class T>
Result<T> with_member(const Value& object, std::string_view key,
                      Result<T> (*read)(const Value&, std::string_view)) {
  auto found = member(object, key);
  if (!found) return quv::unexpected(std::move(found).error());
  return read_labelled(**found, key, read);
}

void append_scalar(std::string& out, const Value& value) {
  char digits[32];
  switch (value.type()) {
    case Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Value::value_t::number_integer: {
      const auto end = std::to_chars(digits, digits + sizeof digits, value.get<int64_t>()).ptr;
      out.append(digits, end);
      return;
    }
    case Value::value_t::number_unsigned: {
      const auto end = std::to_chars(digits, digits + sizeof digits, value.get<uint64_t>()).ptr;
      out.append(digits, end);
      return;
    }
    case Value::value_t::number_float:
      if (std::isfinite(value.get<double>())) {
        out += value.dump();  // the shortest text that reads back as the same double
      } else {
        out += "null";
      }
      return;
    case Value::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    default:  // null, and the library's binary and discarded values, which have no JSON form
      out += "null";
      return;
  }
}

}  // namespace

// A byte order mark before the text is skipped, as common readers do; a NUL byte after the value is text after it.
Result<Value> parse(std::string_view text, const ParseOptions& options) {
  try {
    return Reader(text, options).read();
  } catch (const std::bad_alloc&) {
    return quv::unexpected(make_error(ErrorKind::Syntax, "JSON text could not be read: out of memory"));
  }
}

// --- Typed reading ---

quv::Expected<void, Error> expect_object(const Value& value, std::string_view what) {
  if (!value.is_object()) return quv::unexpected(wrong_type(what, "an object", value));
  return {};
}

const Value* find_member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Result<const Value*> member(const Value& object, std::string_view key) {
  if (auto is_object = expect_object(object, "the value"); !is_object) return quv::unexpected(is_object.error());
  const Value* found = find_member(object, key);
  if (found == nullptr) return quv::unexpected(make_error(ErrorKind::MissingKey, "missing " + key_label(key)));
  return found;
}

Result<std::string> as_string(const Value& value, std::string_view what) {
  if (!value.is_string()) return quv::unexpected(wrong_type(what, "a string", value));
  return value.get<std::string>();
}

Result<int64_t> as_i64(const Value& value, std::string_view what) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(number);
    return quv::unexpected(make_error(ErrorKind::OutOfRange, std::string(what) + " is above the 64-bit signed range"));
  }
  return quv::unexpected(wrong_type(what, "an integer", value));
}

Result<uint64_t> as_u64(const Value& value, std::string_view what) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number >= 0) return static_cast<uint64_t>(number);
    return quv::unexpected(make_error(ErrorKind::OutOfRange, std::string(what) + " is negative"));
  }
  return quv::unexpected(wrong_type(what, "an integer", value));
}

Result<std::string> get_string(const Value& object, std::string_view key) {
  return with_member<std::string>(object, key, &as_string);
}

Result<std::optional<std::string>> get_optional_string(const Value& object, std::string_view key) {
  if (auto is_object = expect_object(object, "the value"); !is_object) return quv::unexpected(is_object.error());
  const Value* found = find_member(object, key);
  if (found == nullptr || found->is_null()) return std::optional<std::string>{};
  auto text = read_labelled<std::string>(*found, key, &as_string);
  if (!text) return quv::unexpected(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

Result<bool> get_bool(const Value& object, std::string_view key) {
  auto found = member(object, key);
  if (!found) return quv::unexpected(std::move(found).error());
  if (!(*found)->is_boolean()) return quv::unexpected(wrong_type(key_label(key), "true or false", **found));
  return (*found)->get<bool>();
}

Result<int64_t> get_i64(const Value& object, std::string_view key) {
  return with_member<int64_t>(object, key, &as_i64);
}

Result<uint64_t> get_u64(const Value& object, std::string_view key) {
  return with_member<uint64_t>(object, key, &as_u64);
}

Result<int64_t> get_integer_in(const Value& object, std::string_view key, int64_t min, int64_t max) {
  auto number = get_i64(object, key);
  if (!number) {
    // A huge positive integer is out of this range too, not of another type.
    if (number.error().kind != ErrorKind::OutOfRange) return number;
  } else if (*number >= min && *number <= max) {
    return number;
  }
  return quv::unexpected(make_error(ErrorKind::OutOfRange, key_label(key) + " is outside " + std::to_string(min) +
                                                               " to " + std::to_string(max)));
}

Result<std::optional<int64_t>> get_optional_i64(const Value& object, std::string_view key) {
  if (auto is_object = expect_object(object, "the value"); !is_object) return quv::unexpected(is_object.error());
  const Value* found = find_member(object, key);
  if (found == nullptr || found->is_null()) return std::optional<int64_t>{};
  auto number = read_labelled<int64_t>(*found, key, &as_i64);
  if (!number) return quv::unexpected(std::move(number).error());
  return std::optional<int64_t>(*number);
}

Result<std::vector<std::string>> get_string_array(const Value& object, std::string_view key) {
  auto found = member(object, key);
  if (!found) return quv::unexpected(std::move(found).error());
  const Value& array = **found;
  if (!array.is_array()) return quv::unexpected(wrong_type(key_label(key), "an array of strings", array));
  std::vector<std::string> texts;
  texts.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) {
      return quv::unexpected(wrong_type("entry " + std::to_string(i) + " of " + key_label(key), "a string", array[i]));
    }
    texts.push_back(array[i].get_ref<const std::string&>());
  }
  return texts;
}

Result<size_t> get_name(const Value& object, std::string_view key, std::span<const std::string_view> names) {
  auto found = member(object, key);
  if (!found) return quv::unexpected(std::move(found).error());
  if (!(*found)->is_string()) return quv::unexpected(wrong_type(key_label(key), "a string", **found));
  return name_index((*found)->get_ref<const std::string&>(), key, names);
}

Result<size_t> name_index(std::string_view text, std::string_view key, std::span<const std::string_view> names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return i;
  }
  return quv::unexpected(make_error(ErrorKind::UnknownName,
                                    "unknown name in " + key_label(key) + ", expected one of: " + joined(names)));
}

quv::Expected<void, Error> check_keys(const Value& object, std::span<const std::string_view> fields) {
  if (auto is_object = expect_object(object, "the value"); !is_object) return is_object;
  for (const auto& [name, value] : object.items()) {
    bool known = false;
    for (const auto field : fields) known = known || field == name;
    if (!known) {
      return quv::unexpected(
          make_error(ErrorKind::UnknownKey, "unknown " + key_label(name) + ", expected one of: " + joined(fields)));
    }
  }
  return {};
}

quv::Expected<void, Error> check_keys(const Value& object, std::initializer_list<std::string_view> fields) {
  return check_keys(object, std::span<const std::string_view>(fields.begin(), fields.size()));
}

// --- Writing ---

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    // A run of characters that stand as they are goes in whole.
    size_t plain = pos;
    while (plain < text.size()) {
      const auto next = static_cast<unsigned char>(text[plain]);
      if (next < 0x20 || next >= 0x80 || next == '"' || next == '\\') break;
      ++plain;
    }
    out.append(text.data() + pos, plain - pos);
    pos = plain;
    if (pos == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      append_utf8(out, next_code_point(text, pos));  // also mends ill-formed bytes
      continue;
    }
    ++pos;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0F]);
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
  }
  out.push_back('"');
}

void append_value(std::string& out, const Value& root) {
  using Member = Value::object_t::value_type;
  // An explicit stack, so that a deeply built value cannot exhaust the call stack. An object's members are taken
  // in ascending byte order of their keys, whatever order they were put in.
  struct Frame {
    const Value* container;
    std::vector<const Member*> members;  // of an object, sorted
    Value::const_iterator element;       // of an array
    size_t written = 0;
  };
  std::vector<Frame> open;
  const Value* pending = &root;
  while (true) {
    if (pending != nullptr) {
      const Value& value = *pending;
      pending = nullptr;
      if (value.is_object()) {
        out.push_back('{');
        Frame frame{&value, {}, value.cend()};
        const auto& members = *value.get_ptr<const Value::object_t*>();
        frame.members.reserve(members.size());
        for (const Member& member : members) frame.members.push_back(&member);
        std::sort(frame.members.begin(), frame.members.end(),
                  [](const Member* left, const Member* right) { return left->first < right->first; });
        open.push_back(std::move(frame));
      } else if (value.is_array()) {
        out.push_back('[');
        open.push_back(Frame{&value, {}, value.cbegin()});
      } else {
        append_scalar(out, value);
      }
    }
    if (open.empty()) return;
    Frame& top = open.back();
    const bool object = top.container->is_object();
    if (object ? top.written == top.members.size() : top.element == top.container->cend()) {
      out.push_back(object ? '}' : ']');
      open.pop_back();
      continue;
    }
    if (top.written > 0) out.push_back(',');
    ++top.written;
    if (object) {
      const Member& member = *top.members[top.written - 1];
      append_string(out, member.first);
      out.push_back(':');
      pending = &member.second;
    } else {
      pending = &*top.element;
      ++top.element;
    }
  }
}

std::string to_text(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
  }
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  empty_.push_back(true);
  return *this;
}

Writer& Writer::end_object() {
  out_.push_back('}');
  if (!empty_.empty()) empty_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  empty_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_.push_back(']');
  if (!empty_.empty()) empty_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view name) {
  if (!empty_.empty()) {
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
  }
  append_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
  return *this;
}

Writer& Writer::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

Writer& Writer::integer(int64_t number) {
  before_value();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  return *this;
}

Writer& Writer::unsigned_integer(uint64_t number) {
  before_value();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  return *this;
}

Writer& Writer::optional_integer(std::optional<int64_t> number) { return number ? integer(*number) : null(); }

Writer& Writer::boolean(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::value(const Value& value) {
  before_value();
  append_value(out_, value);
  return *this;
}

Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  return *this;
}

// ---- the lenient top-level reading ----

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_blanks(std::string_view text, size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// The end of the string that opens at `at` (just past its closing quotation mark); npos when it never closes.
size_t skip_string(std::string_view text, size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at `at`: a string, an array or object by its brackets (strings inside taken
// whole), or a bare word up to the next separator. Nothing inside is checked. npos when the text ends first.
size_t skip_value(std::string_view text, size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  const char first = text[at];
  if (first == '"') return skip_string(text, at);
  if (first == '{' || first == '[') {
    size_t depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        at = skip_string(text, at);
        if (at == std::string_view::npos) return at;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return at + 1;
      ++at;
    }
    return std::string_view::npos;
  }
  const size_t start = at;
  while (at < text.size() && !is_blank(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
  return at == start ? std::string_view::npos : at;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<char32_t> read_unit(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  char32_t unit = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int digit = hex_digit(text[at + i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

}  // namespace

std::optional<std::string> read_raw_string(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return std::nullopt;
  const std::string_view inner = raw.substr(1, raw.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (size_t at = 0; at < inner.size(); ++at) {
    if (inner[at] != '\\') {
      out += inner[at];
      continue;
    }
    if (++at >= inner.size()) return std::nullopt;
    switch (inner[at]) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto unit = read_unit(inner, at + 1);
        if (!unit) return std::nullopt;
        at += 4;
        char32_t code_point = *unit;
        if (code_point >= 0xD800 && code_point <= 0xDBFF && at + 6 < inner.size() && inner[at + 1] == '\\' &&
            inner[at + 2] == 'u') {
          if (auto low = read_unit(inner, at + 3); low && *low >= 0xDC00 && *low <= 0xDFFF) {
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
            at += 6;
          }
        }
        if (code_point >= 0xD800 && code_point <= 0xDFFF) code_point = 0xFFFD;  // a lone surrogate
        append_utf8(out, code_point);
        break;
      }
      default: out += inner[at]; break;  // \" \\ \/, and any other character as itself
    }
  }
  return out;
}

bool visit_top_level_members(std::string_view text, void* context, MemberVisitor visit) {
  size_t at = skip_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return false;
  at = skip_blanks(text, at + 1);
  if (at < text.size() && text[at] == '}') return true;
  for (;;) {
    if (at >= text.size() || text[at] != '"') return false;
    const size_t name_end = skip_string(text, at);
    if (name_end == std::string_view::npos) return false;
    const auto name = read_raw_string(text.substr(at, name_end - at));
    if (!name) return false;
    at = skip_blanks(text, name_end);
    if (at >= text.size() || text[at] != ':') return false;
    at = skip_blanks(text, at + 1);
    const size_t value_end = skip_value(text, at);
    if (value_end == std::string_view::npos) return false;
    if (!visit(context, *name, text.substr(at, value_end - at))) return true;
    at = skip_blanks(text, value_end);
    if (at >= text.size()) return false;
    if (text[at] == '}') return true;
    if (text[at] != ',') return false;
    at = skip_blanks(text, at + 1);
  }
}

void visit_member_names(std::string_view text, void* context, NameVisitor visit) {
  // Outside a string a quotation mark can only open one, so the strings are found without reading the structure.
  for (size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at)) {
    const size_t end = skip_string(text, at);
    if (end == std::string_view::npos) return;
    const size_t after = skip_blanks(text, end);
    if (after < text.size() && text[after] == ':') {
      if (auto name = read_raw_string(text.substr(at, end - at)); name && !visit(context, *name)) return;
    }
    at = end;
  }
}

}  // namespace quv::json
