// Signed updates: minisign checks, the feed's answers, newer versions only, and the package kept, never run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "framework/minisign.hpp"
#include "framework/plugins/updater.hpp"
#include "framework/testing/minisign_keys.hpp"
#include "framework/tests/harness.hpp"
#include "quv-core/encoding/base64.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using testing::MinisignKeys;
using ::testing::HasSubstr;

const std::string kPackage = "package bytes of 1.2.0";
constexpr const char* kFeed = "https://service.example/desktop/update/linux/x86_64/1.1.1";
constexpr const char* kPackageFile = "quv-desktop_1.2.0_amd64.deb";
constexpr const char* kPackageUrl = "https://downloads.example/quv-desktop_1.2.0_amd64.deb";
// An address whose last segment names no file.
constexpr const char* kUnnamedPackageUrl = "https://downloads.example/download/";

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// ---- minisign ----

TEST(Minisign, PublicKeysReadFromTheBuildSettingsForm) {
  MinisignKeys keys;
  EXPECT_EQ(keys.public_key_base64().size(), 152u);
  EXPECT_TRUE(minisign::parse_public_key(keys.public_key_base64()));
  const std::string key_line_alone = base64_encode("Ed12345678" + std::string(32, 'k'));
  for (const std::string& bad : {std::string(), std::string("not base64!"), key_line_alone,
                                 base64_encode("untrusted comment: x\n" + key_line_alone + "\nextra\n"),
                                 base64_encode("untrusted comment: x\n" + base64_encode("Ex12345678" +
                                                                                       std::string(32, 'k')) + "\n")}) {
    EXPECT_FALSE(minisign::parse_public_key(bad)) << bad;
  }
}

TEST(Minisign, OnlyTheSignersKeyOverTheSameBytesAndCommentVerifies) {
  MinisignKeys keys, other;
  auto key = *minisign::parse_public_key(keys.public_key_base64());
  const std::string good = keys.sign(kPackage);

  auto flip = [](std::string text, size_t at) {
    text[at] = static_cast<char>(text[at] ^ 1);
    return text;
  };
  auto line = [](const std::string& file, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = file.find('\n', start) + 1;
    return std::pair{start, file.find('\n', start)};
  };
  // The signature line with one bit of the Ed25519 signature changed (well inside the base64 text).
  std::string bad_signature = good;
  auto [signature_start, signature_end] = line(good, 1);
  auto decoded = *base64_decode(good.substr(signature_start, signature_end - signature_start));
  decoded[40] = static_cast<char>(decoded[40] ^ 1);
  bad_signature.replace(signature_start, signature_end - signature_start, base64_encode(decoded));
  std::string other_comment = good;
  auto [comment_start, comment_end] = line(good, 2);
  other_comment.replace(comment_start, comment_end - comment_start, "trusted comment: file:something-else");

  const struct {
    const char* what;
    std::string signature;
    std::string data;
    const char* error;  // nullptr: verifies
  } cases[] = {
      {"prehashed", good, kPackage, nullptr},
      {"legacy, over the data itself", keys.sign(kPackage, "c", true), kPackage, nullptr},
      {"windows line ends", [&] {
         std::string crlf;
         for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }(), kPackage, nullptr},
      {"one byte of the package changed", good, flip(kPackage, 3), "does not match its bytes"},
      {"a truncated package", good, kPackage.substr(0, 10), "does not match its bytes"},
      {"the signature changed", bad_signature, kPackage, "does not match its bytes"},
      {"the trusted comment changed", other_comment, kPackage, "trusted comment"},
      {"another key", other.sign(kPackage), kPackage, "another key"},
  };
  for (const auto& c : cases) {
    auto signature = minisign::parse_signature(c.signature);
    ASSERT_TRUE(signature) << c.what << ": " << signature.error().message;
    auto verified = minisign::verify(key, *signature, as_bytes(c.data));
    if (c.error == nullptr) {
      EXPECT_TRUE(verified) << c.what << ": " << verified.error().message;
    } else {
      ASSERT_FALSE(verified) << c.what;
      EXPECT_THAT(verified.error().message, HasSubstr(c.error)) << c.what;
    }
  }
}

TEST(Minisign, MalformedSignatureFilesAreRefusedBeforeAnyCheck) {
  MinisignKeys keys;
  const std::string good = keys.sign(kPackage);
  const std::string lines[] = {"untrusted comment: x", base64_encode("ED" + std::string(72, 's')),
                               "trusted comment: t", base64_encode(std::string(64, 'g'))};
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) out += part + "\n";
    return out;
  };
  for (const std::string& bad : {
           std::string(),
           good.substr(0, good.rfind('\n', good.size() - 2) + 1),  // the global signature missing
           join({lines[0], lines[1], lines[2], lines[3], "more"}),
           join({"comment: x", lines[1], lines[2], lines[3]}),
           join({lines[0], lines[1], "comment: t", lines[3]}),
           join({lines[0], base64_encode("EX" + std::string(72, 's')), lines[2], lines[3]}),
           join({lines[0], base64_encode("ED" + std::string(71, 's')), lines[2], lines[3]}),
           join({lines[0], "not base64", lines[2], lines[3]}),
       }) {
    EXPECT_FALSE(minisign::parse_signature(bad)) << bad;
  }
}

// ---- versions ----

TEST(UpdateVersions, OnlyALaterVersionIsNewer) {
  const struct {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"1.2.0", "1.1.1", true},     {"1.1.2", "1.1.1", true},       {"2.0.0", "1.9.9", true},
      {"1.10.0", "1.9.0", true},    {"1.1.1", "1.1.1", false},      {"1.1.0", "1.1.1", false},
      {"0.9.9", "1.1.1", false},    {"1.1.1", "1.1.1-beta.1", true}, {"1.1.1-beta.1", "1.1.1", false},
      {"1.1.1-beta.2", "1.1.1-beta.1", true}, {"1.1.1-beta.10", "1.1.1-beta.9", true},
      {"1.1.1-beta", "1.1.1-alpha", true},    {"1.1.1-1", "1.1.1-alpha", false},
      {"1.1.1-alpha.1", "1.1.1-alpha", true}, {"1.1.2+build.5", "1.1.1", true}, {"1.1.1+build.5", "1.1.1", false},
      {"v1.2.0", "1.1.1", true},    {"1.2", "1.1.1", false},        {"1.2.0.1", "1.1.1", false},
      {"01.2.0", "1.1.1", false},   {"1.2.x", "1.1.1", false},      {"", "1.1.1", false},
      {"1.2.0-", "1.1.1", false},   {"99999999999999999999.0.0", "1.1.1", false},
      {"9.0.0+a/../../x", "1.1.1", false}, {"9.0.0+a..b", "1.1.1", false}, {"9.0.0+", "1.1.1", false},
      {"9.0.0+build-5.x", "1.1.1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " over " << c.current;
  }
}

TEST(UpdateAddresses, FeedAndPackageOnlyOverHttpsOrTheLoopbackHost) {
  EXPECT_EQ(update_endpoint_url("http://127.0.0.1:4780/desktop/update/{{target}}/{{arch}}/{{current_version}}",
                                "linux", "x86_64", "1.1.1"),
            "http://127.0.0.1:4780/desktop/update/linux/x86_64/1.1.1");
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://service.example/x", true}, {"http://127.0.0.1:4780/x", true}, {"http://localhost/x", true},
      {"http://[::1]:9/x", true},          {"http://service.example/x", false}, {"http://127.0.0.2/x", false},
      {"file:///tmp/x", false},            {"ftp://service.example/x", false}, {"https://u:p@service.example/x", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_update_url_allowed(c.url), c.allowed) << c.url;
}

// ---- the plugin against a scripted feed ----

class UpdaterTest : public ::testing::Test {
 protected:
  void start(std::string pubkey, std::string endpoint = "https://service.example/desktop/update/{{target}}/"
                                                        "{{arch}}/{{current_version}}") {
    dir = std::filesystem::path(::testing::TempDir()) / ("fw-updates-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto fetch = [this](const std::string& url, uint64_t max_bytes) -> Result<FetchedAnswer> {
      fetched.push_back(url);
      auto found = answers.find(url);
      if (found == answers.end()) return fail("the update server cannot be reached");
      if (found->second.body.size() > max_bytes) return fail("the update server's answer is too large");
      return found->second;
    };
    harness.builder.data_dir(dir).plugin(std::make_unique<UpdaterPlugin>(fetch, "linux", "x86_64"));
    Context context = testing::test_context();
    context.config.version = "1.1.1";
    context.config.plugins = {{"updater", {{"endpoints", {endpoint}}, {"pubkey", pubkey}}}};
    harness.start(context);
    updater = harness.handle().plugin<UpdaterPlugin>("updater");
    ASSERT_TRUE(updater);
  }

  void offer(const std::string& version, const std::string& signature, std::string package = kPackage) {
    answers[kFeed] = FetchedAnswer{200, Json{{"version", version},
                                             {"notes", "fixes"},
                                             {"pub_date", "2024-05-01T08:00:00Z"},
                                             {"url", kPackageUrl},
                                             {"signature", base64_encode(signature)}}
                                            .dump()};
    answers[kPackageUrl] = FetchedAnswer{200, std::move(package)};
  }

  // The package's signature, its trusted comment naming the package's file and `version`.
  std::string signed_release(const std::string& version = "1.2.0") const {
    return keys.sign_release(kPackage, kPackageFile, version);
  }

  MinisignKeys keys;
  Harness harness;
  std::filesystem::path dir;
  std::map<std::string, FetchedAnswer> answers;
  std::vector<std::string> fetched;
  UpdaterPlugin* updater = nullptr;
};

TEST_F(UpdaterTest, AGoodSignatureGivesTheBytesAndInstallKeepsThemWithoutRunningThem) {
  start(keys.public_key_base64());
  offer("1.2.0", signed_release());
  auto offered = updater->check();
  ASSERT_TRUE(offered) << offered.error().message;
  ASSERT_TRUE(*offered);
  EXPECT_EQ((*offered)->version, "1.2.0");
  EXPECT_EQ((*offered)->notes, "fixes");
  auto bytes = updater->download(**offered);
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kPackage);

  auto kept = updater->install(**offered, *bytes);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(*kept, dir / "updates" / "quv-desktop_1.2.0_amd64.deb");
  std::ifstream in(*kept, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPackage);
  struct stat info {};
  ASSERT_EQ(::stat(kept->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u) << "the kept package is not executable";
  EXPECT_FALSE(std::filesystem::exists(kept->string() + ".part"));
}

TEST_F(UpdaterTest, CorruptedPackagesAndForeignSignaturesAreRefusedAndNothingIsKept) {
  start(keys.public_key_base64());
  MinisignKeys other;
  const struct {
    const char* what;
    std::string signature;
    std::string package;
    const char* error;
  } cases[] = {
      {"corrupted in transit", signed_release(), "package bytes of 1.2.0 with a payload", "does not match"},
      {"signed by another key", other.sign_release(kPackage, kPackageFile, "1.2.0"), kPackage, "another key"},
      {"a signature that is no minisign file", "garbage", kPackage, "not a minisign signature file"},
  };
  for (const auto& c : cases) {
    offer("1.2.0", c.signature, c.package);
    auto offered = updater->check();
    ASSERT_TRUE(offered && *offered) << c.what;
    auto bytes = updater->download(**offered);
    ASSERT_FALSE(bytes) << c.what;
    EXPECT_THAT(bytes.error().message, HasSubstr(c.error)) << c.what;
    // Bytes that did not verify cannot be kept either.
    EXPECT_FALSE(updater->install(**offered, as_bytes(c.package))) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "updates" / "quv-desktop_1.2.0_amd64.deb"));
}

TEST_F(UpdaterTest, TheRunningOrAnOlderVersionIsNoUpdateEvenWellSigned) {
  start(keys.public_key_base64());
  for (const char* version : {"1.1.1", "1.1.0", "0.1.0", "1.1.1-rc.1"}) {
    offer(version, signed_release());
    auto offered = updater->check();
    ASSERT_TRUE(offered) << version << ": " << offered.error().message;
    EXPECT_FALSE(*offered) << version;
  }
  // Nor is one handed to download directly.
  auto bytes = updater->download(Update{"1.0.0", "1.1.1", kPackageUrl, signed_release(), "", ""});
  EXPECT_FALSE(bytes);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), kPackageUrl), 0) << "no older package is downloaded";
}

// The signature covers the package's bytes and its trusted comment, which names the file and the version: an
// older package, validly signed, cannot be passed off as a newer version, nor another file as this one.
TEST_F(UpdaterTest, ASignedPackageIsTakenOnlyAsTheVersionAndFileItsSignatureNames) {
  start(keys.public_key_base64());
  const struct {
    const char* what;
    std::string signature;
    const char* error;
  } cases[] = {
      {"an older release offered as newer", keys.sign_release(kPackage, kPackageFile, "1.0.0"),
       "signature is for version 1.0.0, not 9.9.9"},
      {"another file of the same version", keys.sign_release(kPackage, "quv-desktop_9.9.9_arm64.deb", "9.9.9"),
       "for another file"},
      {"minisign's own comment, naming no version", keys.sign(kPackage, "timestamp:1700000000\tfile:" +
                                                                            std::string(kPackageFile)),
       "does not name its file and version"},
  };
  for (const auto& c : cases) {
    fetched.clear();
    offer("9.9.9", c.signature);
    auto offered = updater->check();
    ASSERT_TRUE(offered && *offered) << c.what;
    auto bytes = updater->download(**offered);
    ASSERT_FALSE(bytes) << c.what;
    EXPECT_THAT(bytes.error().message, HasSubstr(c.error)) << c.what;
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), kPackageUrl), 0) << c.what;
    EXPECT_FALSE(updater->install(**offered, as_bytes(kPackage))) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "updates"));
  // Named rightly, the same package is taken.
  offer("9.9.9", signed_release("9.9.9"));
  auto offered = updater->check();
  ASSERT_TRUE(offered && *offered);
  EXPECT_TRUE(updater->download(**offered));
}

// Build metadata is checked like the rest of a version, so a version never makes a path: a package address without
// a plain file name is kept under a name made of the checked version.
TEST_F(UpdaterTest, AVersionWithAPathInItsBuildMetadataIsRefused) {
  start(keys.public_key_base64());
  for (const char* version : {"9.0.0+a/../../x", "9.0.0+..", "9.0.0+a..b", "9.0.0+", "9.0.0+a b"}) {
    answers[kFeed] = FetchedAnswer{200, Json{{"version", version},
                                             {"url", kPackageUrl},
                                             {"signature", base64_encode(signed_release(version))}}
                                            .dump()};
    auto offered = updater->check();
    ASSERT_FALSE(offered) << version;
    EXPECT_THAT(offered.error().message, HasSubstr("unreadable version")) << version;
    // Handed to install directly, it makes no file either.
    Update update{version, "1.1.1", kUnnamedPackageUrl, keys.sign_release(kPackage, "", version), "", ""};
    EXPECT_FALSE(updater->install(update, as_bytes(kPackage))) << version;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "updates"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));

  const std::string version = "9.0.0+build.7";
  Update update{version, "1.1.1", kUnnamedPackageUrl, keys.sign_release(kPackage, "", version), "", ""};
  auto kept = updater->install(update, as_bytes(kPackage));
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(*kept, dir / "updates" / "quv-desktop-9.0.0+build.7.package");
}

TEST_F(UpdaterTest, TheFeedsOtherAnswersAreFailures) {
  start(keys.public_key_base64());
  answers[kFeed] = FetchedAnswer{204, ""};
  auto none = updater->check();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  const struct {
    FetchedAnswer answer;
    const char* error;
  } cases[] = {
      {{500, "oops"}, "status 500"},
      {{302, ""}, "status 302"},
      {{200, "not json"}, "not a JSON object"},
      {{200, R"({"version":"1.2.0","url":"https://downloads.example/p"})"}, "lacks"},
      {{200, R"({"version":"next","url":"https://downloads.example/p","signature":"eA=="})"}, "unreadable version"},
      {{200, R"({"version":"1.2.0","url":"http://downloads.example/p","signature":"eA=="})"}, "not https"},
      {{200, R"({"version":"1.2.0","url":"https://downloads.example/p","signature":"%%"})"}, "not base64"},
  };
  for (const auto& c : cases) {
    answers[kFeed] = c.answer;
    auto offered = updater->check();
    ASSERT_FALSE(offered) << c.error;
    EXPECT_THAT(offered.error().message, HasSubstr(c.error));
  }
  answers.erase(kFeed);
  auto unreachable = updater->check();
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().message, "the update server cannot be reached");
}

TEST_F(UpdaterTest, WithoutAKeyNothingIsFetchedOrAccepted) {
  start("");
  offer("1.2.0", signed_release());
  ASSERT_TRUE(updater->disabled_reason());
  EXPECT_EQ(*updater->disabled_reason(), "this build carries no update public key");
  EXPECT_FALSE(updater->check());
  EXPECT_FALSE(updater->download(Update{"1.2.0", "1.1.1", kPackageUrl, signed_release(), "", ""}));
  EXPECT_FALSE(updater->install(Update{"1.2.0", "1.1.1", kPackageUrl, signed_release(), "", ""}, as_bytes(kPackage)));
  EXPECT_TRUE(fetched.empty());
}

TEST_F(UpdaterTest, AMalformedKeyTurnsUpdatesOffWithItsReason) {
  start(base64_encode("untrusted comment: nothing\nnope\n"));
  ASSERT_TRUE(updater->disabled_reason());
  EXPECT_THAT(*updater->disabled_reason(), HasSubstr("not an Ed25519 minisign key"));
}

TEST_F(UpdaterTest, APlainHttpFeedIsOnlyForTheLoopbackHost) {
  start(keys.public_key_base64(), "http://service.example/desktop/update/{{target}}/{{arch}}/{{current_version}}");
  auto offered = updater->check();
  ASSERT_FALSE(offered);
  EXPECT_THAT(offered.error().message, HasSubstr("not https"));
  EXPECT_TRUE(fetched.empty());
}

}  // namespace
}  // namespace quv::fw
