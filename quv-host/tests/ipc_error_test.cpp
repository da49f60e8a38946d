#include "quv-host/net/ipc_error.hpp"

#include <gtest/gtest.h>

namespace quv::host {
namespace {

TEST(ReadErrorBody, TakesCodeAndMessageOrFallsBack) {
  const struct {
    uint16_t status;
    const char* body;
    std::optional<std::string> code;
    std::string message;
  } cases[] = {
      {404, R"({"error":"not_found","message":"No such item."})", "not_found", "No such item."},
      {502, "<html>bad gateway</html>", std::nullopt, "Request failed (502)."},
      {400, R"({"error":"invalid"})", "invalid", "Request failed (400)."},
      {400, R"({"error":null,"message":null})", std::nullopt, "Request failed (400)."},
      {409, R"({"message":""})", std::nullopt, ""},
      {400, R"({"error":5,"message":"x"})", std::nullopt, "Request failed (400)."},
      {500, "", std::nullopt, "Request failed (500)."},
      {400, R"( {"error":"a","other":[1,{"x":2}]} )", "a", "Request failed (400)."},
      {400, R"({"error":"a","error":"b"})", std::nullopt, "Request failed (400)."},
      {400, R"({"error":"a"} {})", std::nullopt, "Request failed (400)."},
      {400, R"(["error"])", std::nullopt, "Request failed (400)."},
      {401, R"({"message":{"text":"x"}})", std::nullopt, "Request failed (401)."},
  };
  for (const auto& c : cases) {
    const IpcError error = read_error_body(c.status, c.body);
    EXPECT_EQ(error.kind, IpcErrorKind::Http) << c.body;
    EXPECT_EQ(error.status, c.status) << c.body;
    EXPECT_EQ(error.code, c.code) << c.body;
    EXPECT_EQ(error.message, c.message) << c.body;
  }
}

TEST(TransportError, TellsTimeOutFromTheRest) {
  EXPECT_EQ(transport_error(HttpFailure::Timeout), ipc_error(IpcErrorKind::Timeout, "The api didn't answer in time."));
  for (const auto failure : {HttpFailure::Network, HttpFailure::Cancelled}) {
    EXPECT_EQ(transport_error(failure), ipc_error(IpcErrorKind::Network, "The api can't be reached."));
  }
}

TEST(IpcErrorForms, JsonDebugAndDisplay) {
  const IpcError window = ipc_error(IpcErrorKind::Unavailable, "The window couldn't be shown.");
  // A host command's rejection goes through a JSON value: members in ascending order of their names.
  EXPECT_EQ(json::to_text(ipc_error_json_value(window)),
            R"({"code":null,"kind":"unavailable","message":"The window couldn't be shown.","status":null})");
  const IpcError http = read_error_body(400, R"({"error":"bad_code","message":"Say \"hi\"."})");
  std::string direct;
  write_ipc_error_json(direct, http);
  EXPECT_EQ(direct, R"({"kind":"http","message":"Say \"hi\".","status":400,"code":"bad_code"})");
  EXPECT_EQ(debug_form(http), R"(IpcError { kind: Http, message: "Say \"hi\".", status: Some(400), code: Some("bad_code") })");
  EXPECT_EQ(debug_form(window),
            R"(IpcError { kind: Unavailable, message: "The window couldn't be shown.", status: None, code: None })");
  EXPECT_EQ(display_form(ipc_error(IpcErrorKind::Unavailable, "The HTTP client can't start.")),
            "Unavailable: The HTTP client can't start.");
}

TEST(IpcErrorKinds, OrdinalsAndNamesAreFixed) {
  const struct {
    IpcErrorKind kind;
    int ordinal;
    const char* wire;
    const char* debug;
  } cases[] = {
      {IpcErrorKind::Refused, 0, "refused", "Refused"},       {IpcErrorKind::BadRequest, 1, "bad_request", "BadRequest"},
      {IpcErrorKind::TooLarge, 2, "too_large", "TooLarge"},   {IpcErrorKind::Network, 3, "network", "Network"},
      {IpcErrorKind::Timeout, 4, "timeout", "Timeout"},       {IpcErrorKind::SignedOut, 5, "signed_out", "SignedOut"},
      {IpcErrorKind::Http, 6, "http", "Http"},                {IpcErrorKind::Unavailable, 7, "unavailable", "Unavailable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.kind), c.ordinal);
    EXPECT_EQ(wire_name(c.kind), c.wire);
    EXPECT_EQ(debug_name(c.kind), c.debug);
  }
  EXPECT_EQ(ipc_error_refused("No.").kind, IpcErrorKind::Refused);
  EXPECT_EQ(ipc_error_bad_request("No.").kind, IpcErrorKind::BadRequest);
  EXPECT_EQ(ipc_error_refused("No.").status, std::nullopt);
}

}  // namespace
}  // namespace quv::host
