// Strict JSON over nlohmann/json. Reading refuses repeated keys, bounds the nesting depth before any value is built,
// and keeps integers exact; typed field readers turn a wrong shape into one error value naming the key. A value's
// objects keep their members in the order they were put in or read, so a record built or read in its fields' order
// reaches the page in that order. Writing text is compact, with one fixed escaping, and objects come out either in
// the caller's field order (Writer) or, for a value, in ascending byte order of their keys. Nothing here throws.
#pragma once

#include "quv-core/expected/expected.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quv::json {

// The members of a JSON object in the order they were put in or read. Two objects are equal when they hold the
// same members in any order, as JSON reads them. Looking a member up walks the members: objects here are small,
// and the reader checks a large object's keys through an index of its own.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct Members : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
  using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
  using Base::Base;
  using Base::find;

  // A constant lookup by any text, such as a string_view key (the library's map has it for changeable maps only).
  template <class Text, std::enable_if_t<std::is_convertible_v<const Text&, std::string_view> &&
                                             !std::is_same_v<Text, Key>,
                                         int> = 0>
  typename Base::const_iterator find(const Text& key) const {
    const std::string_view wanted(key);
    for (auto member = this->begin(); member != this->end(); ++member) {
      if (member->first == wanted) return member;
    }
    return this->end();
  }

  friend bool operator==(const Members& left, const Members& right) noexcept {
    if (left.size() != right.size()) return false;
    for (const auto& [key, value] : left) {
      const auto found = right.find(key);
      if (found == right.end() || !(found->second == value)) return false;
    }
    return true;
  }
};

// A parsed or built JSON value; its objects keep their members in the order they were put in or read.
using Value = nlohmann::basic_json<Members>;

enum class ErrorKind {
  Syntax,       // not JSON text, or text after the value
  TooDeep,      // arrays and objects nested deeper than the reader allows
  RepeatedKey,  // a key given twice in one object
  MissingKey,
  UnknownKey,   // a key outside the record's field list
  UnknownName,  // a string outside the accepted names
  WrongType,    // includes a number with a fraction or exponent where an integer is expected
  OutOfRange,   // an integer outside the accepted range
};

// One reading error; `message` names the key or value concerned and never quotes the input's values.
struct Error {
  ErrorKind kind;
  std::string message;
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = quv::Expected<T, Error>;

inline constexpr size_t kDefaultMaxDepth = 128;

struct ParseOptions {
  // Deepest nesting of arrays and objects accepted: "[]" is depth 1, a scalar depth 0.
  size_t max_depth = kDefaultMaxDepth;
  // For peers whose messages follow the common reading (JSON.parse): a key given twice in one object keeps its
  // last value instead of being refused.
  bool last_repeated_key_wins = false;
};

// One JSON value, white space around it allowed, nothing else after it. Strings must be well-formed UTF-8.
Result<Value> parse(std::string_view text, const ParseOptions& options = {});

// --- Typed reading of an object's members. `object` must be a JSON object, else WrongType. ---

// The member's value; MissingKey when absent.
Result<const Value*> member(const Value& object, std::string_view key);
// The member's value, or nullptr when absent.
const Value* find_member(const Value& object, std::string_view key);

Result<std::string> get_string(const Value& object, std::string_view key);
// Nothing when the member is absent or null.
Result<std::optional<std::string>> get_optional_string(const Value& object, std::string_view key);
Result<bool> get_bool(const Value& object, std::string_view key);
// Integers only: 1.0 and 1e2 are WrongType; a value outside the type's range is OutOfRange.
Result<int64_t> get_i64(const Value& object, std::string_view key);
Result<uint64_t> get_u64(const Value& object, std::string_view key);
Result<int64_t> get_integer_in(const Value& object, std::string_view key, int64_t min, int64_t max);
// Nothing when the member is absent or null.
Result<std::optional<int64_t>> get_optional_i64(const Value& object, std::string_view key);
Result<std::vector<std::string>> get_string_array(const Value& object, std::string_view key);
// Position of the member's string in `names`; UnknownName (listing the names) when it is none of them.
Result<size_t> get_name(const Value& object, std::string_view key, std::span<const std::string_view> names);
// The same for a text already read, such as a column beside the JSON: `key` names it in the error.
Result<size_t> name_index(std::string_view text, std::string_view key, std::span<const std::string_view> names);
// UnknownKey (listing `fields`) for the first member whose key is not in `fields`.
quv::Expected<void, Error> check_keys(const Value& object, std::span<const std::string_view> fields);
quv::Expected<void, Error> check_keys(const Value& object, std::initializer_list<std::string_view> fields);

// The same rules for a value that is not an object member; `what` names it in the message.
Result<int64_t> as_i64(const Value& value, std::string_view what);
Result<uint64_t> as_u64(const Value& value, std::string_view what);
Result<std::string> as_string(const Value& value, std::string_view what);
// WrongType unless `value` is an object.
quv::Expected<void, Error> expect_object(const Value& value, std::string_view what);

// --- Reading an object's top level as the common reading (JSON.parse) would, without building it ---

// Visits the top-level members of the object that `text` begins with, in order: each member's name, decoded, and
// the raw text of its value. Nothing is refused that the common reading takes, and more: repeated names, nesting of
// any depth, a lone surrogate, bytes that are not UTF-8; values are skipped without being read or kept, so the
// cost is one pass over the text whatever its size. `visit` returns false to stop. The result is false when the
// text is not an object or stops being one before its end (the members visited until then stand).
using MemberVisitor = bool (*)(void* context, std::string_view name, std::string_view raw_value);
bool visit_top_level_members(std::string_view text, void* context, MemberVisitor visit);

template <class Visit>
bool visit_top_level_members(std::string_view text, Visit&& visit) {
  return visit_top_level_members(text, &visit, [](void* context, std::string_view name, std::string_view raw) {
    return static_cast<bool>((*static_cast<std::remove_reference_t<Visit>*>(context))(name, raw));
  });
}

// Visits the name of every object member that `text` holds, at any depth (objects inside arrays and objects), in
// order, decoded: every string that a colon follows. The text around is not checked, so whatever a reader could
// still take for JSON is searched too: a text after a byte-order mark or other bytes, repeated names, any nesting,
// bytes that are not UTF-8, a lone surrogate, a text that breaks off. One pass, nothing kept. `visit` returns false
// to stop.
using NameVisitor = bool (*)(void* context, std::string_view name);
void visit_member_names(std::string_view text, void* context, NameVisitor visit);

template <class Visit>
void visit_member_names(std::string_view text, Visit&& visit) {
  visit_member_names(text, &visit, [](void* context, std::string_view name) {
    return static_cast<bool>((*static_cast<std::remove_reference_t<Visit>*>(context))(name));
  });
}

// A raw string value (with its quotation marks) as text, escapes decoded leniently: a lone surrogate becomes
// U+FFFD. Nothing when `raw` is not a string.
std::optional<std::string> read_raw_string(std::string_view raw);

// --- Writing ---

// Appends `text` as a JSON string: \" \\ \b \t \n \f \r, \u00xx (lower-case hex) for the other controls below
// 0x20, every other character as its UTF-8 bytes ("/" and 0x7F unescaped); ill-formed UTF-8 becomes U+FFFD.
void append_string(std::string& out, std::string_view text);

// Compact text of a value, the form of a value the program writes itself (request bodies, stored settings): objects
// in ascending byte order of their keys, whatever order they were built in; a non-finite number is written as null.
std::string to_text(const Value& value);
void append_value(std::string& out, const Value& value);

// Writes compact JSON into a buffer in the order of the calls, so objects keep the caller's field order. Commas
// are placed for the caller; inside an object call key() before each value. The buffer is appended to, never
// cleared.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view name);

  Writer& string(std::string_view text);
  Writer& optional_string(const std::optional<std::string>& text);  // null when absent
  Writer& integer(int64_t number);
  Writer& unsigned_integer(uint64_t number);
  Writer& optional_integer(std::optional<int64_t> number);  // null when absent
  Writer& boolean(bool flag);
  Writer& null();
  Writer& value(const Value& value);      // objects inside in ascending key order
  Writer& raw(std::string_view json_text);  // text the caller already wrote as one JSON value

  std::string& out() { return out_; }

 private:
  void before_value();

  std::string& out_;
  // One entry per open array or object: whether it holds no member yet.
  std::vector<bool> empty_;
  bool after_key_ = false;
};

}  // namespace quv::json
