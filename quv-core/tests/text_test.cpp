#include "quv-core/text/text.hpp"

#include <gtest/gtest.h>

#include "quv-core/events/event.hpp"

#include <string>

namespace quv {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf16Len, CountsUnitsNotBytesOrCharacters) {
  const struct {
    std::string text;
    size_t units;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {kEmoji, 2},
      {"\xC3\xA9", 1},                  // é: two bytes, one unit
      {"\xE2\x80\x94", 1},              // em dash: three bytes, one unit
      {"\xEF\xBF\xBF", 1},              // U+FFFF is the last one-unit character
      {"\xF0\x90\x80\x80", 2},          // U+10000 is the first two-unit character
      {"a" + kEmoji + "b", 4},
      {"\xFF", 1},                      // ill-formed bytes count as U+FFFD
      {"\xF0\x9F\x98", 1},              // a truncated four-byte sequence is one U+FFFD
      {"\xED\xA0\x80", 3},              // an encoded surrogate: three separate ill-formed bytes
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_len(c.text), c.units) << c.text;
}

TEST(ClipUtf16, KeepsWholeCharactersWithinTheLimit) {
  const std::string bmp199(199, 'a');
  // A supplementary character that would straddle the limit is dropped whole.
  EXPECT_EQ(clip_utf16(bmp199 + kEmoji, 200), bmp199);
  EXPECT_EQ(clip_utf16(bmp199 + "b" + kEmoji, 200), bmp199 + "b");
  EXPECT_EQ(clip_utf16(std::string(300, 'x'), 200), std::string(200, 'x'));
  EXPECT_EQ(clip_utf16(std::string(198, 'a') + kEmoji + "z", 200), std::string(198, 'a') + kEmoji);
  EXPECT_EQ(clip_utf16("short", 200), "short");
  EXPECT_EQ(clip_utf16(kEmoji, 1), "");
  EXPECT_EQ(clip_utf16("abc", 0), "");
  // Multi-byte BMP characters are never cut inside their bytes.
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(clip_utf16(accents, 3), "\xC3\xA9\xC3\xA9\xC3\xA9");
  // Ill-formed input comes back well-formed.
  EXPECT_EQ(clip_utf16("a\xFF" "b", 2), "a" + kReplacement);
}

TEST(Utf8Decoding, ReplacesEachMaximalIllFormedSubpartOnce) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"plain", "plain"},
      {"\x80", kReplacement},                                      // lone continuation byte
      {"\xC0\xAF", kReplacement + kReplacement},                   // overlong lead is never valid
      {"\xE0\x80\x80", kReplacement + kReplacement + kReplacement},  // overlong three-byte form
      {"\xE2\x82", kReplacement},                                  // truncated, one replacement
      {"\xE2\x82" "A", kReplacement + "A"},                        // the stray byte is not swallowed
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
      {"\xF0\x9F\x98" "\xF0\x9F\x98\x80", kReplacement + kEmoji},
      {kReplacement, kReplacement},                                // a real U+FFFD stays
      {std::string("a\0b", 3), std::string("a\0b", 3)},             // NUL is a character
      // Long ASCII runs are skipped a word at a time; what follows or sits inside a word is still checked.
      {"0123456789\xE2\x82", "0123456789" + kReplacement},
      {"abc\x80" "defghijklmno", "abc" + kReplacement + "defghijklmno"},
      {"12345678\xC3\xA9" "12345678", "12345678\xC3\xA9" "12345678"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.input), c.expected) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

TEST(Utf16Conversion, PairsSurrogatesAndReplacesUnpairedOnes) {
  EXPECT_EQ(utf16_to_utf8(u"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(utf16_to_utf8(u"\U0001F600"), kEmoji);
  const char16_t high = 0xD83D;
  const char16_t low = 0xDE00;
  EXPECT_EQ(utf16_to_utf8(std::u16string{high}), kReplacement);
  EXPECT_EQ(utf16_to_utf8(std::u16string{low, high}), kReplacement + kReplacement);
  EXPECT_EQ(utf16_to_utf8(std::u16string{high, u'x'}), kReplacement + "x");
  EXPECT_EQ(utf16_to_utf8(std::u16string{high, high, low}), kReplacement + kEmoji);

  EXPECT_EQ(utf8_to_utf16(kEmoji), (std::u16string{high, low}));
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16("x" + kEmoji + "\xC3\xA9")), "x" + kEmoji + "\xC3\xA9");
  EXPECT_EQ(utf8_to_utf16("\xFF"), u"\uFFFD");
}

TEST(ToLowerFull, UsesFullRootLocaleCaseMapping) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"Chrome.EXE", "chrome.exe"},
      {"\xC4\xB0", "i\xCC\x87"},                // İ gives i + combining dot above, not a dotless i
      {"I", "i"},                               // root locale, not Turkish
      {"\xE1\xBA\x9E", "\xC3\x9F"},             // capital sharp s
      {"\xC3\x89" "COLE", "\xC3\xA9" "cole"},   // ÉCOLE
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ: final sigma by context
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82"},  // ΣΟΦΟΣ
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // МИР
      {kEmoji + "A", kEmoji + "a"},
      {"A\xFF" "B", "a" + kReplacement + "b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.input), c.expected) << c.input;
}

TEST(AsciiCase, ChangesOnlyAsciiLettersAndLeavesEveryOtherByte) {
  const struct {
    std::string input;
    std::string lower;
  } cases[] = {
      {"Content-Length", "content-length"},
      {"XN--BCHER-KVA", "xn--bcher-kva"},
      {"I", "i"},                          // no locale's dotless i
      {"\xC4\xB0" "X", "\xC4\xB0" "x"},    // İ stays as it is: only ASCII changes
      {"\xC9" "A\xFF", "\xC9" "a\xFF"},    // bytes a single-byte locale would map, and ill-formed ones, stay
      {"@[`{", "@[`{"},                    // the neighbours of A-Z and a-z
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_lower(c.input), c.lower) << c.input;
    EXPECT_TRUE(ascii_iequals(c.input, c.lower)) << c.input;
  }
  EXPECT_FALSE(ascii_iequals("date", "dat"));
  EXPECT_FALSE(ascii_iequals("[", "{"));   // 0x5B and 0x7B differ by the case bit but are not letters
  EXPECT_FALSE(ascii_iequals("\xC9", "\xE9"));  // É and é in Latin-1 are not ASCII
  EXPECT_EQ(ascii_upper('z'), 'Z');
  EXPECT_EQ(ascii_upper('{'), '{');
}

// The shape alone is what a notification's id needs (any version or variant the service makes); event records
// also need a known version and the RFC variant.
TEST(UuidShape, TakesAnyVersionAndVariantWhereUuidTextNeedsKnownOnes) {
  const struct {
    std::string text;
    bool shape;
    bool uuid_text;
  } cases[] = {
      {"0190f5d2-8b7a-7c3e-9f00-1234567890ab", true, true},
      {"0190F5D2-8B7A-7C3E-9F00-1234567890AB", true, true},
      {"0190f5d2-8b7a-0c3e-9f00-1234567890ab", true, false},  // version 0
      {"0190f5d2-8b7a-9c3e-9f00-1234567890ab", true, false},  // version 9
      {"0190f5d2-8b7a-fc3e-9f00-1234567890ab", true, false},  // version f
      {"0190f5d2-8b7a-7c3e-cf00-1234567890ab", true, false},  // Microsoft's variant
      {"0190f5d2-8b7a-7c3e-7f00-1234567890ab", true, false},  // the old NCS variant
      {"00000000-0000-0000-0000-000000000000", true, true},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true, true},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true, false},
      {"0190f5d2-8b7a-7c3e-9f00-1234567890ag", false, false},
      {"0190f5d2-8b7a-7c3e-9f00-1234567890a", false, false},
      {"0190f5d2-8b7a-7c3e-9f00-1234567890abc", false, false},
      {"0190f5d28-b7a-7c3e-9f00-1234567890ab", false, false},  // a hyphen one place late
      {"0190f5d2-8b7a-7c3e-9f00+1234567890ab", false, false},
      {"{190f5d2-8b7a-7c3e-9f00-1234567890a}", false, false},
      {std::string("0190f5d2-8b7a-7c3e-9f00-1234567890a\0", 36), false, false},
      {"\xef\xbc\x90" "190f5d2-8b7a-7c3e-9f00-1234567890", false, false},  // a full-width digit, 36 bytes
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_uuid_shape(c.text), c.shape) << c.text;
    EXPECT_EQ(is_uuid_text(c.text), c.uuid_text) << c.text;
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"  Chrome.EXE \t\r\n", "Chrome.EXE"},
      {"\xC2\xA0" "a b" "\xE3\x80\x80", "a b"},           // no-break space and ideographic space
      {"\xE2\x80\xA8x\xC2\x85", "x"},                     // line separator, next line
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},           // zero width space is not White_Space
      {"\x1C" "x", "\x1C" "x"},                           // nor is the file separator
      {" \t ", ""},
      {"", ""},
      {" a\xFF ", "a\xFF"},                             // ill-formed bytes are kept, not trimmed
      {"\xFF ", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\uFEFF'));
  EXPECT_FALSE(is_white_space(0x110000));
}

TEST(NextCodePoint, WalksCharactersAndAppendRoundTrips) {
  const std::string text = "a\xC3\xA9" + kEmoji;
  size_t pos = 0;
  EXPECT_EQ(next_code_point(text, pos), U'a');
  EXPECT_EQ(next_code_point(text, pos), U'\u00e9');
  EXPECT_EQ(next_code_point(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, text.size());

  std::string out;
  for (char32_t c : {U'a', U'\u00e9', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}}) append_utf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9" + kEmoji + kReplacement + kReplacement);
}

}  // namespace
}  // namespace quv
