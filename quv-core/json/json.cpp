#include "quv-core/json/json.hpp"

#include "quv-core/text/text.hpp"

#include <boost/container/small_vector.hpp>

#include <charconv>
#include <cmath>
#include <limits>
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

// Builds the value from the parser's events, so that depth and repeated keys are checked before anything deeper is
// read. The parser itself keeps its nesting on a heap stack, and nothing here recurses. Each value is constructed
// where it belongs: an object member once, under the key the parser gave just before it.
class StrictBuilder {
 public:
  explicit StrictBuilder(const ParseOptions& options)
      : max_depth_(options.max_depth), last_repeated_key_wins_(options.last_repeated_key_wins) {}

  bool null() { return place(nullptr) != nullptr; }
  bool boolean(bool flag) { return place(flag) != nullptr; }
  bool number_integer(Value::number_integer_t number) { return place(number) != nullptr; }
  bool number_unsigned(Value::number_unsigned_t number) { return place(number) != nullptr; }
  bool number_float(Value::number_float_t number, const Value::string_t& /*text*/) { return place(number) != nullptr; }
  // Copied, not moved: the lexer keeps its buffer's capacity for the next token instead of growing a new one.
  bool string(Value::string_t& text) { return place(text) != nullptr; }
  bool binary(Value::binary_t& /*bytes*/) { return fail(ErrorKind::Syntax, "binary values are not JSON"); }

  bool start_object(size_t /*size*/) { return open(Value::value_t::object); }
  bool start_array(size_t /*size*/) { return open(Value::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Value::string_t& name) {
    key_.assign(name);
    return true;
  }

  bool parse_error(size_t /*position*/, const std::string& /*last_token*/, const nlohmann::detail::exception& error) {
    // The library's text ends with the input it last read, which may be part of a secret: keep only its reason.
    std::string_view text = error.what();
    if (const auto end = text.find("] "); text.starts_with("[json.exception.") && end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
    if (const auto last_read = text.find("; last read:"); last_read != std::string_view::npos) {
      text = text.substr(0, last_read);
    }
    return fail(ErrorKind::Syntax, std::string(text));
  }

  Value take() { return std::move(root_); }
  std::optional<Error>& error() { return error_; }

 private:
  bool fail(ErrorKind kind, std::string message) {
    if (!error_) error_ = make_error(kind, std::move(message));
    return false;
  }

  // Constructs the value from `argument` in the innermost open container (under the last key for an object), or
  // as the root; nullptr when the key is already taken.
  template <class Argument>
  Value* place(Argument&& argument) {
    if (open_.empty()) {
      root_ = Value(std::forward<Argument>(argument));
      return &root_;
    }
    Value& container = *open_.back();
    if (container.is_array()) {
      return &container.get_ref<Value::array_t&>().emplace_back(std::forward<Argument>(argument));
    }
    auto [member, inserted] =
        container.get_ref<Value::object_t&>().try_emplace(key_, std::forward<Argument>(argument));
    if (!inserted) {
      if (!last_repeated_key_wins_) {
        fail(ErrorKind::RepeatedKey, "repeated key " + quote_key(key_));
        return nullptr;
      }
      member->second = Value(std::forward<Argument>(argument));
    }
    return &member->second;
  }

  bool open(Value::value_t type) {
    if (open_.size() >= max_depth_) {
      return fail(ErrorKind::TooDeep, "nesting is deeper than " + std::to_string(max_depth_) + " levels");
    }
    Value* container = place(type);
    if (container == nullptr) return false;
    // Only the innermost open container changes while it is open, so these pointers stay valid.
    open_.push_back(container);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  size_t max_depth_;
  bool last_repeated_key_wins_;
  Value root_;
  // Commands and upload batches nest a few levels deep: their stack never leaves the builder's own storage.
  boost::container::small_vector<Value*, 16> open_;
  std::string key_;  // the key of the member that comes next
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

template <class T>
Result<T> with_member(const Value& object, std::string_view key,
                      Result<T> (*read)(const Value&, std::string_view)) {
  auto found = member(object, key);
  if (!found) return quv::unexpected(std::move(found).error());
  return read(**found, key_label(key));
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

Result<Value> parse(std::string_view text, const ParseOptions& options) {
  StrictBuilder builder(options);
  try {
    const bool complete = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                           /*strict=*/true, /*ignore_comments=*/false);
    if (builder.error()) return quv::unexpected(std::move(*builder.error()));
    if (!complete) return quv::unexpected(make_error(ErrorKind::Syntax, "incomplete JSON text"));
  } catch (const std::exception& error) {
    return quv::unexpected(make_error(ErrorKind::Syntax, std::string("JSON text could not be read: ") + error.what()));
  }
  return builder.take();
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
  auto text = as_string(*found, key_label(key));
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
  auto number = as_i64(*found, key_label(key));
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
    auto text = as_string(array[i], "entry " + std::to_string(i) + " of " + key_label(key));
    if (!text) return quv::unexpected(std::move(text).error());
    texts.push_back(std::move(*text));
  }
  return texts;
}

Result<size_t> get_name(const Value& object, std::string_view key, std::span<const std::string_view> names) {
  auto text = get_string(object, key);
  if (!text) return quv::unexpected(std::move(text).error());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *text) return i;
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
  // An explicit stack, so that a deeply built value cannot exhaust the call stack.
  struct Frame {
    const Value* container;
    Value::const_iterator next;
  };
  std::vector<Frame> open;
  const Value* pending = &root;
  while (true) {
    if (pending != nullptr) {
      const Value& value = *pending;
      pending = nullptr;
      if (value.is_object() || value.is_array()) {
        out.push_back(value.is_object() ? '{' : '[');
        open.push_back({&value, value.cbegin()});
      } else {
        append_scalar(out, value);
      }
    }
    if (open.empty()) return;
    Frame& top = open.back();
    if (top.next == top.container->cend()) {
      out.push_back(top.container->is_object() ? '}' : ']');
      open.pop_back();
      continue;
    }
    if (top.next != top.container->cbegin()) out.push_back(',');
    if (top.container->is_object()) {
      append_string(out, top.next.key());
      out.push_back(':');
    }
    pending = &*top.next;
    ++top.next;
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

}  // namespace quv::json
