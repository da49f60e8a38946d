#include "quv-core/encoding/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quv {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const struct {
    std::string bytes;
    std::string standard;
    std::string url_safe;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {std::string("\xFB\xFF\xBF\x00", 4), "+/+/AA==", "-_-_AA"},  // the two alphabets differ here
      {std::string("\x00\x00\x00", 3), "AAAA", "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.standard);
    EXPECT_EQ(base64url_encode(c.bytes), c.url_safe);
    EXPECT_EQ(base64_decode(c.standard), c.bytes) << c.standard;
    EXPECT_EQ(base64url_decode(c.url_safe), c.bytes) << c.url_safe;
  }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
    bytes.push_back(static_cast<char>(i * 7 + 3));
  }
}

TEST(Base64, StandardDecodingRefusesAnythingButTheOneCanonicalText) {
  const char* refused[] = {
      "Zg",         // padding required
      "Zg=",        // padding incomplete
      "Zg===",      // too much padding
      "Zm9v====",
      "Z===",
      "====",
      "Zh==",       // unused bits set: only "Zg==" stands for "f"
      "Zm9=",       // likewise for "fo"
      "Zm=v",       // padding inside the text
      "Zg==Zg==",   // padding before the end
      "Zm9v\n",     // no white space
      " Zm9v",
      "Zm 9v",
      "-_-_AA==",   // the URL-safe alphabet
      "Zm9\xC3\xA9",
      "A",
  };
  for (const char* text : refused) EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

TEST(Base64, UrlSafeDecodingRefusesPaddingAndTheStandardAlphabet) {
  const char* refused[] = {
      "Zg==",     // no padding accepted
      "Zm8=",
      "Zh",       // unused bits set
      "Zm9",
      "A",        // one character cannot stand for a byte
      "Zm9vY",
      "+/+/AA",   // the standard alphabet
      "Zm9v\n",
      "Zm9 v",
  };
  for (const char* text : refused) EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace quv
