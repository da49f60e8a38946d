#include "quv-core/text/text.hpp"

#include <gtest/gtest.h>

namespace quv {
namespace {

TEST(Utf16Len, CountsSurrogatePairsAsTwo) {
  struct Case {
    std::string_view text;
    size_t units;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC3\xA9", 1},              // é: two bytes, one unit
      {"\xE2\x80\x94", 1},          // em dash: three bytes, one unit
      {"\xF0\x9F\x98\x80", 2},      // emoji above U+FFFF
      {"a\xF0\x9F\x98\x80z", 4},
      {"\xFF", 1},                  // a stray byte counts as one replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_len(c.text), c.units) << c.text;
}

TEST(ToLowerFull, MapsBeyondAscii) {
  EXPECT_EQ(to_lower_full("Chrome.EXE"), "chrome.exe");
  EXPECT_EQ(to_lower_full("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  // İ lower-cases to i followed by a combining dot: the full mapping, which grows the text.
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");
  EXPECT_EQ(to_lower_full("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3"), "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82");
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("  a b \t\n"), "a b");
  // No-break space, ideographic space and line separator are White_Space; a zero-width space is not.
  EXPECT_EQ(trim_white_space("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace quv
