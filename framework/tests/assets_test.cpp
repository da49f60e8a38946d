// The embedded asset table: lookup, fallback order, content types, the policy header and damaged streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>

#include "framework/tests/harness.hpp"
#include "quv-core/testing/source_dir.hpp"

namespace quv::fw {
namespace {

using ::testing::HasSubstr;

std::string source_file(const std::string& relative) {
  std::ifstream in(quv::testing::source_dir().string() + "/framework/tests/page" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AssetTable, ServesEveryPathWithTheFallbackOrder) {
  const AssetTable& table = quv::generated::framework_test_assets();
  const std::string page = source_file("/index.html");
  struct Case {
    std::string path;
    std::string key;
    std::string content_type;
  };
  const Case cases[] = {
      {"/index.html", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/settings/devices", "/index.html", "text/html"},
      {"/assets/test-page.js", "/assets/test-page.js", "text/javascript"},
      {"/assets/missing.css", "/index.html", "text/html"},
      {"/guide", "/guide.html", "text/html"},
      {"/nested", "/nested/index.html", "text/html"},
      {"/nested/", "/nested/index.html", "text/html"},
      {"/assets/font.woff2", "/assets/font.woff2", "application/font-woff"},
      {"/assets/data.bin", "/assets/data.bin", "application/octet-stream"},
      // A query or fragment names no other asset.
      {"/assets/test-page.js?v=1", "/assets/test-page.js", "text/javascript"},
      {"/assets/test-page.js#top", "/assets/test-page.js", "text/javascript"},
      {"/guide?x=/index.html#y", "/guide.html", "text/html"},
      {"/nested/?", "/nested/index.html", "text/html"},
      {"?/assets/test-page.js", "/index.html", "text/html"},
  };
  for (const Case& item : cases) {
    auto response = serve_asset(table, item.path, [](const std::string&) { return std::string("policy"); });
    ASSERT_TRUE(response) << item.path;
    EXPECT_EQ(response->key, item.key) << item.path;
    EXPECT_EQ(response->content_type, item.content_type) << item.path;
    EXPECT_EQ(response->content_security_policy, item.content_type == "text/html" ? "policy" : "") << item.path;
    EXPECT_EQ(std::string(response->body->begin(), response->body->end()), source_file(item.key)) << item.path;
  }
}

TEST(AssetTable, DecompressesEachAssetOnceAndCountsEveryAnswerPerWindow) {
  testing::Harness harness;
  harness.start();
  const auto answered = [](const AssetCounts& counts, const std::string& label) {
    auto window = counts.answers.find(label);
    if (window == counts.answers.end()) return 0;
    auto found = window->second.find("/assets/test-page.js");
    return found == window->second.end() ? 0 : found->second;
  };
  const AssetCounts before = asset_counts();
  auto first = harness.window("main")->fetch("/assets/test-page.js");
  auto again = harness.window("main")->fetch("/assets/test-page.js?v=2");
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->body, again->body);  // the same kept bytes, not a second copy
  const AssetCounts after = asset_counts();
  EXPECT_EQ(answered(after, "main") - answered(before, "main"), 2);
  // Only a first lookup decompresses: another test may have asked for the script before this one.
  EXPECT_LE(after.decompressed_bytes - before.decompressed_bytes, first->body->size());
}

TEST(AssetTable, HashesEachScriptsPlainBytes) {
  const AssetTable& table = quv::generated::framework_test_assets();
  std::vector<std::string> expected;
  for (const char* script : {"/assets/test-page.js", "/assets/inline-free.js"}) {
    std::string text = source_file(script);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    expected.push_back("'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(std::vector<std::string>(table.script_hashes.begin(), table.script_hashes.end()), expected);
  EXPECT_TRUE(table.inline_script_hashes("/index.html").empty());
  EXPECT_EQ(table.inline_script_hashes("/guide.html").size(), 1u);  // its one inline script
}

TEST(AssetTable, DamagedStreamsFailTheLookup) {
  const AssetTable& table = quv::generated::framework_test_assets();
  const AssetEntry* entry = table.find("/index.html");
  ASSERT_TRUE(entry);
  std::vector<unsigned char> stream(entry->data, entry->data + entry->size);
  EXPECT_TRUE(brotli_decompress(stream));
  EXPECT_FALSE(brotli_decompress(std::span(stream).first(stream.size() / 2)));  // truncated
  auto trailing = stream;
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing));
  auto flipped = stream;
  flipped[0] ^= 0xff;
  EXPECT_FALSE(brotli_decompress(flipped));
  EXPECT_FALSE(table.get("/absent"));
}

TEST(AssetTable, TheApplicationServesHtmlWithThePolicyAndTheHashes) {
  testing::Harness harness;
  harness.start();
  auto response = harness.window("main")->fetch("/settings/devices");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->key, "/index.html");
  const AssetTable& table = quv::generated::framework_test_assets();
  EXPECT_THAT(response->content_security_policy, HasSubstr("connect-src 'none';"));
  for (std::string_view hash : table.script_hashes) {
    EXPECT_THAT(response->content_security_policy, HasSubstr(std::string(hash)));
  }
  auto script = harness.window("main")->fetch("/assets/test-page.js?v=1#x");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->content_type, "text/javascript");
  auto guide = harness.window("main")->fetch("/guide.html");
  ASSERT_TRUE(guide);
  EXPECT_THAT(guide->content_security_policy, HasSubstr(table.inline_script_hashes("/guide.html").front()));
}

}  // namespace
}  // namespace quv::fw
