#include "quv-host/net/proxy_body.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quv::host {
namespace {

const std::string kBoundary = "quv-0123456789abcdef01234567";

ProxyPart text_part(std::string name, std::string text) {
  ProxyPart part;
  part.name = std::move(name);
  part.text = std::move(text);
  return part;
}

ProxyPart file_part(std::string name, std::string base64, std::optional<std::string> filename = {},
                    std::optional<std::string> type = {}) {
  ProxyPart part;
  part.name = std::move(name);
  part.base64 = std::move(base64);
  part.filename = std::move(filename);
  part.content_type = std::move(type);
  return part;
}

Expected<RequestBody, IpcError> form(std::vector<ProxyPart> parts) {
  return build_request_body(ProxyMultipartBody{std::move(parts)}, kBoundary);
}

TEST(ProxyBody, JsonTextGoesAsGivenUpToFourMebibytes) {
  const std::string exact(kProxyJsonMaxBytes, 'x');
  auto sent = build_request_body(ProxyJsonBody{exact}, kBoundary);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->bytes.size(), kProxyJsonMaxBytes);
  EXPECT_EQ(sent->content_type, "application/json");

  auto over = build_request_body(ProxyJsonBody{exact + "x"}, kBoundary);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), ipc_error(IpcErrorKind::TooLarge, "The request is too large."));

  // Not checked as JSON: the service judges it.
  auto not_json = build_request_body(ProxyJsonBody{"{not json"}, kBoundary);
  ASSERT_TRUE(not_json.has_value());
  EXPECT_EQ(not_json->bytes, "{not json");
}

TEST(ProxyBody, FormsAreWrittenByteForByte) {
  const struct {
    const char* name;
    std::vector<ProxyPart> parts;
    std::string bytes;
  } cases[] = {
      {"one text part",
       {text_part("note", "hi")},
       "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--" + kBoundary + "--\r\n"},
      {"a file with its name and type, after a text part",
       {text_part("meta", R"({"id":1})"), file_part("audio", "AAEC/w==", "clip.m4a", "audio/mp4")},
       "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"meta\"\r\n\r\n{\"id\":1}\r\n" +
           "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"clip.m4a\"\r\n" +
           "Content-Type: audio/mp4\r\n\r\n" + std::string("\x00\x01\x02\xff", 4) + "\r\n--" + kBoundary + "--\r\n"},
      {"a file name without a content type gets no Content-Type line, an empty file no content",
       {file_part("photo", "", "photo_1.png")},
       "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"photo_1.png\"\r\n\r\n\r\n--" +
           kBoundary + "--\r\n"},
  };
  for (const auto& c : cases) {
    auto sent = form(c.parts);
    ASSERT_TRUE(sent.has_value()) << c.name << ": " << sent.error();
    EXPECT_EQ(sent->bytes, c.bytes) << c.name;
    EXPECT_EQ(sent->content_type, "multipart/form-data; boundary=" + kBoundary) << c.name;
  }
}

TEST(ProxyBody, FormsThatBreakARuleAreRefusedWithTheFirstFault) {
  auto parts = [](size_t n) {
    std::vector<ProxyPart> list;
    for (size_t i = 0; i < n; ++i) list.push_back(text_part("p" + std::to_string(i), "x"));
    return list;
  };
  auto with = [](ProxyPart part) { return std::vector<ProxyPart>{std::move(part)}; };
  auto typed = [](std::string type) { return file_part("f", "aGk=", std::nullopt, std::move(type)); };
  auto named = [](std::string filename) { return file_part("f", "aGk=", std::move(filename)); };
  ProxyPart both = text_part("f", "x");
  both.base64 = "aGk=";
  ProxyPart neither;
  neither.name = "f";

  const struct {
    const char* name;
    std::vector<ProxyPart> parts;
    IpcErrorKind kind;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"no parts", parts(0), IpcErrorKind::BadRequest, "A form has one to eight parts."},
      {"nine parts", parts(9), IpcErrorKind::BadRequest, "A form has one to eight parts."},
      {"eight parts", parts(8), IpcErrorKind::BadRequest, nullptr},
      {"a name of 64 bytes", with(text_part(std::string(64, 'n'), "x")), IpcErrorKind::BadRequest, nullptr},
      {"a name of 65 bytes", with(text_part(std::string(65, 'n'), "x")), IpcErrorKind::BadRequest,
       "A form field's name is invalid."},
      {"a name with a space", with(text_part("my note", "x")), IpcErrorKind::BadRequest, "A form field's name is invalid."},
      {"a name with a non-ASCII letter", with(text_part("n\xc3\xa9", "x")), IpcErrorKind::BadRequest,
       "A form field's name is invalid."},
      {"an empty name", with(text_part("", "x")), IpcErrorKind::BadRequest, "A form field's name is invalid."},
      {"text and base64", with(both), IpcErrorKind::BadRequest, "A form field is text or a file."},
      {"neither text nor base64", with(neither), IpcErrorKind::BadRequest, "A form field is text or a file."},
      {"base64 without its padding", with(file_part("f", "aGk")), IpcErrorKind::BadRequest, "A file part isn't base64."},
      {"base64 with a line break", with(file_part("f", "aGk=\naGk=")), IpcErrorKind::BadRequest,
       "A file part isn't base64."},
      {"URL-safe base64", with(file_part("f", "-_8=")), IpcErrorKind::BadRequest, "A file part isn't base64."},
      {"base64 longer than 4 MiB decoded", with(file_part("f", std::string(kProxyBase64MaxChars + 4, 'A'))),
       IpcErrorKind::TooLarge, "The request is too large."},
      {"a text holding the boundary", with(text_part("f", "a--" + kBoundary + "b")), IpcErrorKind::BadRequest,
       "The form's boundary appears in its data."},
      {"a file name with a space", with(named("my photo.png")), IpcErrorKind::BadRequest, "A file name is invalid."},
      {"a file name of 129 bytes", with(named(std::string(129, 'f'))), IpcErrorKind::BadRequest,
       "A file name is invalid."},
      {"image/png", with(typed("image/png")), IpcErrorKind::BadRequest, nullptr},
      {"application/vnd.api+json", with(typed("application/vnd.api+json")), IpcErrorKind::BadRequest, nullptr},
      {"text/plain", with(typed("text/plain")), IpcErrorKind::BadRequest, nullptr},
      {"Image/PNG", with(typed("Image/PNG")), IpcErrorKind::BadRequest, "A part's content type is invalid."},
      {"a parameter", with(typed("text/plain; charset=utf-8")), IpcErrorKind::BadRequest,
       "A part's content type is invalid."},
      {"no subtype", with(typed("image/")), IpcErrorKind::BadRequest, "A part's content type is invalid."},
      {"two slashes", with(typed("a/b/c")), IpcErrorKind::BadRequest, "A part's content type is invalid."},
      {"a content type of 101 bytes", with(typed("a/" + std::string(99, 'b'))), IpcErrorKind::BadRequest,
       "A part's content type is invalid."},
      // The name is checked before the content, and a later faulty part is never looked at.
      {"a bad name and a bad base64", with(file_part("a b", "%%%")), IpcErrorKind::BadRequest,
       "A form field's name is invalid."},
      {"a bad part before a worse one", {text_part("a b", "x"), both}, IpcErrorKind::BadRequest,
       "A form field's name is invalid."},
  };
  for (const auto& c : cases) {
    auto sent = form(c.parts);
    if (c.message == nullptr) {
      EXPECT_TRUE(sent.has_value()) << c.name << ": " << sent.error();
      continue;
    }
    ASSERT_FALSE(sent.has_value()) << c.name;
    EXPECT_EQ(sent.error(), ipc_error(c.kind, c.message)) << c.name;
    EXPECT_FALSE(sent.error().status.has_value());
  }
}

TEST(ProxyBody, TheFormLimitCountsThePartsButNotTheClosingDelimiter) {
  // A part whose framing plus content comes to exactly the limit.
  const std::string framing = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n\r\n";
  const std::string fitting(kProxyFormMaxBytes - framing.size(), 'x');
  auto sent = form({text_part("f", fitting)});
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->bytes.size(), kProxyFormMaxBytes + 34);

  auto over = form({text_part("f", fitting + "x")});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, IpcErrorKind::TooLarge);

  // Over only with its last part.
  auto last = form({text_part("a", "x"), text_part("f", fitting)});
  ASSERT_FALSE(last.has_value());
  EXPECT_EQ(last.error().message, "The request is too large.");
}

TEST(ProxyBody, BoundariesAreFreshLowerCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string boundary = multipart_boundary();
    ASSERT_EQ(boundary.size(), 28u);
    EXPECT_TRUE(boundary.starts_with("quv-"));
    EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef", 4), std::string::npos) << boundary;
    seen.insert(boundary);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace quv::host
