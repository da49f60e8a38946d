#include "quv-core/json/json.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace quv::json {
namespace {

Value parsed(std::string_view text) {
  auto value = parse(text);
  EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error().message);
  return value ? std::move(*value) : Value();
}

TEST(JsonParse, AcceptsOneValueWithSurroundingWhiteSpace) {
  EXPECT_EQ(parsed(" {\"a\":[1,true,null,\"x\"]} \n"), Value::parse(R"({"a":[1,true,null,"x"]})"));
  EXPECT_EQ(parsed("\"\\u00e9\\ud83d\\ude00\""), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(parsed("0"), 0);
}

TEST(JsonParse, RefusesMalformedTextWithSyntaxError) {
  const char* cases[] = {
      "",
      "   ",
      "{\"a\":1} x",           // text after the value
      "{\"a\":1}{}",
      "[1,]",
      "{'a':1}",
      "01",
      "NaN",
      "// note\n1",            // no comments
      "\"tab\there\"",         // raw control character in a string
      "\"\xFF\"",              // ill-formed UTF-8 in a string
      "\"\xED\xA0\x80\"",      // an encoded surrogate
      "[1",
  };
  for (const char* text : cases) {
    const auto value = parse(text);
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_EQ(value.error().kind, ErrorKind::Syntax) << text;
  }
}

// Edge cases of strings, numbers and structure, read by ours and by nlohmann's own parser: both accept or both
// refuse (ours with a Syntax error), and what they accept reads as the same value of the same number types.
TEST(JsonParse, ReadsEdgeCasesAsTheCommonParserDoes) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {
      // Escapes, and strings that mix escapes with plain and multi-byte text.
      R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u0000")", R"("\u00E9\u00e9")", R"("a\u0041b")",
      "\"\xC3\xA9 then \\n then \xE2\x82\xAC\"", R"("\x")", R"("\')", R"("\u12")", R"("\u12G4")", "\"a\\", "\"abc",
      "\"\x7F\"", "\"\x1F\"", "\"a\nb\"", "\"\\n\xFF\"", "\"\\n\x1F\"",
      // Surrogate escapes: a pair is one character; either half alone is refused.
      R"("\ud83d\ude00")", R"("\uD83D\uDE00x")", R"("x\ud83d")", R"("\ud83dx")", R"("\ud83d\u0041")", R"("\ude00")",
      R"("\ud83d\ud83d")", R"("\ud83d\")",
      // UTF-8 at the edges of each sequence length, then ill-formed: overlong, encoded surrogates, above U+10FFFF,
      // stray continuation bytes, a sequence cut short.
      "\"\xC2\x80\"", "\"\xDF\xBF\"", "\"\xE0\xA0\x80\"", "\"\xEF\xBF\xBF\"", "\"\xEF\xBF\xBD\"", "\"\xF0\x90\x80\x80\"",
      "\"\xF4\x8F\xBF\xBF\"", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x80\x80\"", "\"\xE0\x9F\xBF\"", "\"\xED\xA0\x80\"",
      "\"\xED\xBF\xBF\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\x80\"", "\"\xBF\"",
      "\"\xE2\x82\"", "\"\xFE\"", "\"a\xF0\x9F\x98\"",
      // Numbers at the limits of the integer types and of doubles, and outside the grammar.
      "0", "-0", "-0.0", "1.5", "-1.5e-3", "1E2", "1e+2", "0.1", "123456789.123456789", "9223372036854775807",
      "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
      "18446744073709551616", "1.7976931348623157e308", "4.9e-324", "1e-400", "-1e-400", "1e400", "-1e400",
      "1.7976931348623159e308", "+1", "01", "-01", "1.", ".5", "-", "1e", "1e+", "0x10", "1.e5", "--1", "Infinity",
      "-Infinity", "1 2",
      // Literals.
      "true", "false", "null", "tru", "nul", "True", "nulll",
      // Structure and white space.
      "[]", "{}", "[ ]", "{ }", " [1 , 2 ] ", "[1,,2]", "[,1]", "{,}", R"({"a"})", R"({"a":})", R"({"a" 1})",
      "{1:1}", R"({"a":1,})", "[1}", R"({"a":1])", "\t\r\n1\t\r\n", "\f1", R"({"\u0061b":[{"c":{}}]})",
      // A byte order mark before the text.
      "\xEF\xBB\xBF{}", "\xEF\xBB{}",
  };
  for (const auto text : cases) {
    const auto ours = parse(text);
    const auto reference = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_EQ(ours.has_value(), !reference.is_discarded()) << text;
    if (!ours) {
      EXPECT_EQ(ours.error().kind, ErrorKind::Syntax) << text;
      continue;
    }
    EXPECT_EQ(*ours, reference) << text;
    EXPECT_EQ(ours->dump(), reference.dump()) << text;  // also tells 1 from 1.0 and -0.0 from 0.0
    EXPECT_EQ(ours->type(), reference.type()) << text;
  }
  // That parser stops at a NUL byte as if the text ended there; to ours what follows the value is still there.
  for (const auto text : {"1\0"sv, "{}\0{}"sv, "\"a\"\0\"secret\""sv}) {
    EXPECT_EQ(parse(text).error().kind, ErrorKind::Syntax) << text;
  }
}

TEST(JsonParse, SyntaxErrorsDoNotRepeatTheInput) {
  const auto value = parse(R"({"access_token":"secret-token-value)");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error().message.find("secret"), std::string::npos) << value.error().message;
  EXPECT_FALSE(value.error().message.empty());
}

TEST(JsonParse, RefusesRepeatedKeysAtAnyLevel) {
  const char* cases[] = {
      R"({"a":1,"a":1})",
      R"({"a":1,"b":2,"a":null})",
      R"([{"x":{"k":1,"k":2}}])",
      R"({"\u0061":1,"a":2})",  // the same key once escaped
  };
  for (const char* text : cases) {
    const auto value = parse(text);
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_EQ(value.error().kind, ErrorKind::RepeatedKey) << text;
  }
  // The same key in two different objects is no repetition.
  EXPECT_TRUE(parse(R"([{"a":1},{"a":2}])").has_value());
  EXPECT_TRUE(parse(R"({"a":{"a":1}})").has_value());
}

TEST(JsonParse, CanLetTheLastOfARepeatedKeyWin) {
  const ParseOptions last_wins{.last_repeated_key_wins = true};
  const auto value = parse(R"({"a":1,"b":{"k":[1],"k":{"x":2}},"a":3})", last_wins);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(to_text(*value), R"({"a":3,"b":{"k":{"x":2}}})");
  // The other rules stay.
  EXPECT_EQ(parse(R"({"a":1,"a":2} x)", last_wins).error().kind, ErrorKind::Syntax);
}

// A large object's repeated keys are told through an index, not by walking its members, and at any position.
TEST(JsonParse, LargeObjectsKeepTheirOrderAndTheirRepeatedKeysAreFound) {
  std::string text = "{";
  for (int i = 999; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i > 0 ? "," : "");
  const Value large = parsed(text + "}");
  ASSERT_EQ(large.size(), 1000u);
  EXPECT_EQ(large.begin().key(), "k999");
  EXPECT_EQ((--large.end()).key(), "k0");
  EXPECT_EQ(large.at("k500"), 500);
  for (const char* repeated : {"k999", "k31", "k0"}) {
    const auto value = parse(text + ",\"" + repeated + "\":1}");
    ASSERT_FALSE(value.has_value()) << repeated;
    EXPECT_EQ(value.error().kind, ErrorKind::RepeatedKey) << repeated;
  }
  // The last of a repeated key wins in the first one's place.
  const auto last_wins = parse(text + ",\"k998\":\"again\"}", ParseOptions{.last_repeated_key_wins = true});
  ASSERT_TRUE(last_wins.has_value());
  EXPECT_EQ(std::next(last_wins->begin()).key(), "k998");
  EXPECT_EQ(last_wins->at("k998"), "again");
}

TEST(JsonParse, BoundsNestingDepth) {
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(kDefaultMaxDepth)).has_value());
  const auto too_deep = parse(nested(kDefaultMaxDepth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().kind, ErrorKind::TooDeep);

  // Objects count like arrays, and the bound is configurable.
  EXPECT_TRUE(parse(R"({"a":{"b":[]}})", ParseOptions{.max_depth = 3}).has_value());
  EXPECT_EQ(parse(R"({"a":{"b":[[]]}})", ParseOptions{.max_depth = 3}).error().kind, ErrorKind::TooDeep);
  EXPECT_TRUE(parse("7", ParseOptions{.max_depth = 0}).has_value());
  EXPECT_EQ(parse("[]", ParseOptions{.max_depth = 0}).error().kind, ErrorKind::TooDeep);
}

TEST(JsonParse, RefusesAMillionOpenBracketsWithoutExhaustingTheStack) {
  for (const char open : {'[', '{'}) {
    std::string text(1'000'000, open);
    if (open == '{') {
      // {"a":{"a":{... never closed
      text.clear();
      for (int i = 0; i < 1'000'000; ++i) text += "{\"a\":";
    }
    const auto value = parse(text);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().kind, ErrorKind::TooDeep);
  }
}

TEST(JsonParse, KeepsIntegersExactAndApartFromFractions) {
  const Value value = parsed(
      R"({"max":18446744073709551615,"min":-9223372036854775808,"one":1.0,"exp":1e2,"neg":-0,"big":18446744073709551616})");
  EXPECT_EQ(get_u64(value, "max").value(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(get_i64(value, "min").value(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(get_i64(value, "neg").value(), 0);
  for (const char* key : {"one", "exp", "big"}) {
    const auto number = get_i64(value, key);
    ASSERT_FALSE(number.has_value()) << key;
    EXPECT_EQ(number.error().kind, ErrorKind::WrongType) << key;
  }
  // An unsigned value beyond the signed range, and a negative one read as unsigned.
  EXPECT_EQ(get_i64(value, "max").error().kind, ErrorKind::OutOfRange);
  EXPECT_EQ(get_u64(value, "min").error().kind, ErrorKind::OutOfRange);
  EXPECT_EQ(get_i64(parsed(R"({"n":9223372036854775807})"), "n").value(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(get_i64(parsed(R"({"n":9223372036854775808})"), "n").error().kind, ErrorKind::OutOfRange);
}

TEST(JsonFields, ReadTypedMembersWithErrorsNamingTheKey) {
  const Value object = parsed(
      R"({"app":"code","flag":true,"monitor":300,"zero":0,"words":["a","b"],"mixed":["a",1],"none":null,"num":"7"})");
  EXPECT_EQ(get_string(object, "app").value(), "code");
  EXPECT_EQ(get_bool(object, "flag").value(), true);
  EXPECT_EQ(get_string_array(object, "words").value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(get_integer_in(object, "zero", 0, 255).value(), 0);
  EXPECT_EQ(get_optional_string(object, "none").value(), std::nullopt);
  EXPECT_EQ(get_optional_string(object, "absent").value(), std::nullopt);
  EXPECT_EQ(get_optional_string(object, "app").value(), "code");
  EXPECT_EQ(get_optional_i64(object, "none").value(), std::nullopt);
  EXPECT_EQ(get_optional_i64(object, "zero").value(), 0);

  const auto expect_error = [](const auto& result, ErrorKind kind, std::string_view key) {
    ASSERT_FALSE(result.has_value()) << key;
    EXPECT_EQ(result.error().kind, kind) << result.error().message;
    EXPECT_NE(result.error().message.find(std::string("\"") + std::string(key) + "\""), std::string::npos)
        << result.error().message;
  };
  expect_error(get_string(object, "absent"), ErrorKind::MissingKey, "absent");
  expect_error(get_string(object, "flag"), ErrorKind::WrongType, "flag");
  expect_error(get_bool(object, "app"), ErrorKind::WrongType, "app");
  expect_error(get_i64(object, "num"), ErrorKind::WrongType, "num");  // digits in a string are not a number
  expect_error(get_integer_in(object, "monitor", 0, 255), ErrorKind::OutOfRange, "monitor");
  expect_error(get_integer_in(parsed(R"({"m":-1})"), "m", 0, 255), ErrorKind::OutOfRange, "m");
  expect_error(get_integer_in(parsed(R"({"m":1.0})"), "m", 0, 255), ErrorKind::WrongType, "m");
  expect_error(get_string_array(object, "mixed"), ErrorKind::WrongType, "mixed");
  expect_error(get_string_array(object, "app"), ErrorKind::WrongType, "app");
  expect_error(get_optional_string(object, "flag"), ErrorKind::WrongType, "flag");
  expect_error(get_optional_i64(object, "app"), ErrorKind::WrongType, "app");

  // A value that is not an object at all.
  EXPECT_EQ(get_string(parsed("[1]"), "app").error().kind, ErrorKind::WrongType);
  EXPECT_EQ(get_optional_string(parsed("\"x\""), "app").error().kind, ErrorKind::WrongType);
}

TEST(JsonFields, NamesAndKeysAreCheckedAgainstTheirLists) {
  constexpr std::array<std::string_view, 4> statuses = {"afk", "active", "locked", "asleep"};
  EXPECT_EQ(get_name(parsed(R"({"status":"locked"})"), "status", statuses).value(), 2u);
  const auto unknown = get_name(parsed(R"({"status":"AFK"})"), "status", statuses);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().kind, ErrorKind::UnknownName);
  EXPECT_NE(unknown.error().message.find("afk, active, locked, asleep"), std::string::npos);

  EXPECT_TRUE(check_keys(parsed(R"({"status":"afk"})"), {"status"}).has_value());
  EXPECT_TRUE(check_keys(parsed("{}"), {"status"}).has_value());
  const auto extra = check_keys(parsed(R"({"status":"afk","note":"x"})"), {"status"});
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error().kind, ErrorKind::UnknownKey);
  EXPECT_NE(extra.error().message.find("\"note\""), std::string::npos);
  EXPECT_NE(extra.error().message.find("status"), std::string::npos);
  EXPECT_EQ(check_keys(parsed("[]"), {"status"}).error().kind, ErrorKind::WrongType);
}

TEST(JsonWrite, EscapesExactlyTheControlCharactersQuoteAndBackslash) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"/ \x7F", "\"/ \x7F\""},                                          // solidus and DEL as they are
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},  // UTF-8 unescaped
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},                              // line separator too
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},                            // ill-formed bytes mended
  };
  for (const auto& c : cases) {
    std::string out;
    append_string(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
    if (c.text.find('\xFF') == std::string::npos) {
      EXPECT_EQ(parsed(out), c.text);  // and it reads back
    }
  }
}

TEST(JsonWrite, ValuesComeOutCompactWithKeysInAscendingByteOrder) {
  Value value = Value::object();
  value["monitor"] = 1;
  value["title_keywords"] = Value::array();
  value["app"] = "zoom";
  value["domain"] = nullptr;
  value["\xC3\xA9"] = false;  // a key above ASCII sorts after every ASCII key
  value["Z"] = -5;
  EXPECT_EQ(to_text(value),
            R"({"Z":-5,"app":"zoom","domain":null,"monitor":1,"title_keywords":[],)"
            "\"\xC3\xA9\":false}");

  const Value numbers = {std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min(), 1.0, 0.5,
                         std::numeric_limits<double>::infinity()};
  EXPECT_EQ(to_text(numbers), "[18446744073709551615,-9223372036854775808,1.0,0.5,null]");
  EXPECT_EQ(to_text(Value()), "null");
  EXPECT_EQ(to_text(parsed(R"( { "b" : [ 1 , { } ] , "a" : "" } )")), R"({"a":"","b":[1,{}]})");
}

std::vector<std::string> member_names(const Value& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// What a value hands on (to the page, through the framework) keeps the order its members were put in or read; only
// its text form sorts them. Equality is JSON's: the same members in any order.
TEST(JsonValue, KeepsItsMembersInTheOrderTheyCameAndComparesThemInAnyOrder) {
  const Value built = {{"status", 200}, {"headers", Value::array()}, {"body", ""}};
  EXPECT_EQ(member_names(built), (std::vector<std::string>{"status", "headers", "body"}));
  Value added = Value::object();
  added["source"] = "place";
  added["started_at"] = "2024-05-01T10:00:00.000Z";
  added["data"] = Value{{"via", "wifi"}, {"place_id", nullptr}};
  EXPECT_EQ(member_names(added), (std::vector<std::string>{"source", "started_at", "data"}));
  EXPECT_EQ(member_names(added["data"]), (std::vector<std::string>{"via", "place_id"}));
  const Value read = parsed(R"({"source":"place","data":{"via":"wifi","place_id":null},"started_at":"x"})");
  EXPECT_EQ(member_names(read), (std::vector<std::string>{"source", "data", "started_at"}));
  EXPECT_EQ(to_text(read), R"({"data":{"place_id":null,"via":"wifi"},"source":"place","started_at":"x"})");

  EXPECT_EQ(parsed(R"({"a":1,"b":{"c":[1,2],"d":null}})"), parsed(R"({"b":{"d":null,"c":[1,2]},"a":1})"));
  EXPECT_NE(parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":1,"c":3})"));
  EXPECT_NE(parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":"1"})"));
  EXPECT_NE(parsed(R"({"b":{"c":[1,2]}})"), parsed(R"({"b":{"c":[2,1]}})"));  // arrays keep their order
  // A constant object is searched by any text.
  EXPECT_EQ(*find_member(read, std::string_view("started_at")), "x");
  EXPECT_EQ(find_member(read, "absent"), nullptr);
}

TEST(JsonWrite, DeeplyBuiltValuesAreWrittenWithoutRecursion) {
  Value value = Value::array();
  Value* inner = &value;
  for (int i = 0; i < 100'000; ++i) {
    inner->push_back(Value::array());
    inner = &inner->back();
  }
  const std::string text = to_text(value);
  EXPECT_EQ(text, std::string(100'001, '[') + std::string(100'001, ']'));
}

TEST(JsonWriter, KeepsTheCallersFieldOrderAndPlacesCommas) {
  std::string out = "prefix:";
  Writer writer(out);
  writer.begin_object()
      .key("id").string("x")
      .key("duration_ms").integer(-60000)
      .key("source").string("desktop_window")
      .key("data").begin_object()
          .key("app").string("a\"\t\xC3\xA9")
          .key("title_keywords").begin_array().end_array()
          .key("domain").optional_string(std::nullopt)
          .key("monitor").unsigned_integer(1)
      .end_object()
      .key("list").begin_array().boolean(true).null().optional_integer(3).value(Value{{"b", 1}, {"a", 2}})
          .raw(R"({"z":0})").begin_object().end_object().end_array()
      .end_object();
  EXPECT_EQ(out,
            "prefix:{\"id\":\"x\",\"duration_ms\":-60000,\"source\":\"desktop_window\",\"data\":{\"app\":\"a\\\"\\t"
            "\xC3\xA9\",\"title_keywords\":[],\"domain\":null,\"monitor\":1},\"list\":[true,null,3,{\"a\":2,\"b\":1},"
            "{\"z\":0},{}]}");
  EXPECT_TRUE(parse(out.substr(7)).has_value());
}

// The lenient top-level reading: what JSON.parse would find at the top of an object, whatever the strict reader
// makes of the rest.
TEST(JsonTopLevel, VisitsTheMembersTheCommonReadingWouldSee) {
  const std::string deep = std::string(1'000, '[') + std::string(1'000, ']');
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    bool whole;
  } cases[] = {
      {"an object", R"( {"a":1,"b":{"c":[1,"]}"]},"d":"x\"y"} )", {"a", "b", "d"}, true},
      {"the empty object", "{}", {}, true},
      {"a repeated name", R"({"a":1,"a":2})", {"a", "a"}, true},
      {"nesting of any depth", R"({"deep":)" + deep + R"(,"after":true})", {"deep", "after"}, true},
      {"a byte that is not UTF-8", "{\"n\":\"\xC3(\",\"m\":0}", {"n", "m"}, true},
      {"escaped names", R"({"\u0061\u0062":1,"\ud800x":2})", {"ab", "\xEF\xBF\xBDx"}, true},
      {"a text cut off inside a value", R"({"a":1,"b":{"c":)", {"a"}, false},
      {"a missing colon", R"({"a" 1})", {}, false},
      {"an array", R"([{"a":1}])", {}, false},
      {"plain text", "access_token", {}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    const bool whole = visit_top_level_members(c.text, [&](std::string_view name, std::string_view) {
      names.emplace_back(name);
      return true;
    });
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(whole, c.whole) << c.what;
  }
  // The raw value text of each member, and a visit that stops early.
  std::vector<std::string> values;
  visit_top_level_members(R"({"a": [1, {"b":2}] ,"c":"d","e":3})", [&](std::string_view, std::string_view raw) {
    values.emplace_back(raw);
    return values.size() < 2;
  });
  EXPECT_EQ(values, (std::vector<std::string>{R"([1, {"b":2}])", R"("d")"}));
}

// Every member name a reader of JSON could find, at any depth and whatever surrounds the text.
TEST(JsonMemberNames, VisitsEveryNameAtAnyDepth) {
  const std::string deep = std::string(1'000, '[') + R"({"inner":1})" + std::string(1'000, ']');
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"nested objects and arrays", R"({"a":{"b":[1,{"c":"]}"}]},"d" : "x\"e\":y"})", {"a", "b", "c", "d"}},
      {"a top-level array", R"([{"a":1},[{"b":2}]])", {"a", "b"}},
      {"nesting of any depth", deep, {"inner"}},
      {"a byte-order mark first", "\xEF\xBB\xBF{\"a\":1}", {"a"}},
      {"a byte that is not UTF-8", "{\"n\":\"\xC3(\",\"m\":0}", {"n", "m"}},
      {"escaped names", R"({"\u0061\u0062":1,"\ud800x":2})", {"ab", "\xEF\xBF\xBDx"}},
      {"a text cut off", R"({"a":{"b":)", {"a", "b"}},
      {"a string left open", R"({"a":1,"b)", {"a"}},
      {"string values only", R"(["a","b"])", {}},
      {"plain text", "access_token", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    visit_member_names(c.text, [&](std::string_view name) {
      names.emplace_back(name);
      return true;
    });
    EXPECT_EQ(names, c.names) << c.what;
  }
  std::vector<std::string> first;
  visit_member_names(R"({"a":{"b":1},"c":2})", [&](std::string_view name) {
    first.emplace_back(name);
    return false;
  });
  EXPECT_EQ(first, std::vector<std::string>{"a"});
}

TEST(JsonTopLevel, RawStringsAreDecodedLeniently) {
  EXPECT_EQ(read_raw_string(R"("a\"b\\c\/\n\u00e9\ud83d\ude00")"), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(read_raw_string(R"("\udc00")"), "\xEF\xBF\xBD");
  EXPECT_EQ(read_raw_string(R"("\ud800\u0041")"), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(read_raw_string("12"), std::nullopt);
  EXPECT_EQ(read_raw_string(R"("\u12")"), std::nullopt);
}

}  // namespace
}  // namespace quv::json
