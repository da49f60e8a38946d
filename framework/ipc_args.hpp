// Conversions of argument values; included by ipc.hpp.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace quv::fw {

namespace detail {
std::string json_type_text(const Json& value);

template <class T>
struct is_vector : std::false_type {};
template <class U>
struct is_vector<std::vector<U>> : std::true_type {
  using element = U;
};
}  // namespace detail

template <class T>
Result<T> convert_json(const Json& value) {
  auto wrong = [&](const char* expected) {
    return fail("invalid type: " + detail::json_type_text(value) + ", expected " + expected);
  };
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return wrong("a string");
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return wrong("a boolean");
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (value.is_number_float()) {
      return fail("invalid type: floating point `" + value.dump() + "`, expected an integer");
    }
    if (!value.is_number_integer()) return wrong("an integer");
    if (value.is_number_unsigned()) {
      auto number = value.get<uint64_t>();
      if (number > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        return fail("invalid value: integer `" + value.dump() + "`, out of range");
      }
      return static_cast<T>(number);
    }
    auto number = value.get<int64_t>();
    if (number < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(std::numeric_limits<T>::max()))) {
      return fail("invalid value: integer `" + value.dump() + "`, out of range");
    }
    return static_cast<T>(number);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return wrong("a number");
    return value.get<T>();
  } else if constexpr (detail::is_vector<T>::value) {
    if (!value.is_array()) return wrong("a sequence");
    T out;
    for (const Json& item : value) {
      auto element = convert_json<typename detail::is_vector<T>::element>(item);
      if (!element) return quv::unexpected(element.error());
      out.push_back(std::move(*element));
    }
    return out;
  } else {
    static_assert(sizeof(T) == 0, "no conversion for this argument type");
  }
}

template <class T>
Result<std::optional<T>> Invoke::optional_arg(std::string_view key) const {
  if (const Bytes* bytes = std::get_if<Bytes>(&payload)) {
    (void)bytes;
    return std::optional<T>{};
  }
  const Json& object = std::get<Json>(payload);
  if (!object.is_object()) return std::optional<T>{};
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<T>{};
  auto converted = convert_json<T>(*found);
  if (!converted) return fail(invalid_args_text(key, command, converted.error().message));
  return std::optional<T>(std::move(*converted));
}

template <class T>
Result<T> Invoke::arg(std::string_view key) const {
  if (std::holds_alternative<Bytes>(payload)) {
    return fail(invalid_args_text(key, command, bytes_payload_text(command, key)));
  }
  const Json& object = std::get<Json>(payload);
  auto found = object.is_object() ? object.find(key) : object.end();
  if (!object.is_object() || found == object.end() || found->is_null()) {
    return fail(invalid_args_text(key, command, missing_key_text(command, key)));
  }
  auto converted = convert_json<T>(*found);
  if (!converted) return fail(invalid_args_text(key, command, converted.error().message));
  return std::move(*converted);
}

}  // namespace quv::fw
