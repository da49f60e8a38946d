// A process that queues meeting writes and uploads them, killed at random points a couple of hundred times: the
// service ends with every line that was stored exactly once, and the store ends empty.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <random>
#include <set>

#include "app/meetings/meeting_queue.hpp"
#include "app/meetings/meeting_upload.hpp"
#include "app/tests/fixed_tokens.hpp"
#include "app/tests/kill_fixture.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "app/upload/store_claim.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::testing {
namespace {

constexpr int kKills = 200;
constexpr int kLinesPerOp = 7;
const std::string kMeeting = "0190a5b0-0000-7000-8000-00000000abcd";

std::string line_id(int run, int op, int line) {
  // Room for any int in each field: an op past 0xfff widens its ids instead of cutting off their last digit.
  char text[sizeof "0190a5b0-ffffffff-7ffffffff-8000-0000ffffffff"];
  std::snprintf(text, sizeof text, "0190a5b0-%04x-7%03x-8000-%012x", run, op, line);
  return text;
}

struct Uploader {
  Uploader(MeetingStore store, const std::string& base_url, const std::string& token, const std::string& user)
      : state(std::make_shared<MeetingState>(std::move(store), settings::MeetingWatch{}, CaptionSender())) {
    *state->signed_in_user.lock() = user;
    tokens = std::make_shared<FixedTokens>(token, user);
    api = host::ApiClient::create(tokens, base_url, "1.1.1");
  }
  bool pass() {
    MeetingUploadContext context{api, tokens, state, nullptr, system_clock(), [] { return 0.0; }};
    MeetingUploadState upload;
    return quv::test::block_on(runtime, meeting_upload_pass(context, upload));
  }

  sync::Runtime runtime{sync::RuntimeOptions{1, 1}};
  std::shared_ptr<MeetingState> state;
  std::shared_ptr<FixedTokens> tokens;
  std::shared_ptr<host::ApiClient> api;
};

// The child: queues the meeting record once, then ops of lines, noting each op in the journal once it is stored,
// and uploads after each; it runs until it is killed.
[[noreturn]] void queue_and_upload(const std::filesystem::path& directory, const std::string& base_url,
                                   const quv::testing::StandInSession& session, int run, int ready) {
  auto store = open_meeting_store(directory);
  if (!store) ::_exit(3);
  Uploader uploader(*store, base_url, session.access_token, session.user_id);
  const int journal = ::open((directory / "journal").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (journal < 0) ::_exit(3);
  MeetingOp record;
  record.kind = MeetingOp::Kind::Meeting;
  record.meeting_id = kMeeting;
  record.body = R"({"source":"desktop","platform":"zoom","language":"en","started_at":"2025-01-06T09:00:00.000Z"})";
  if (!meeting_queue(*uploader.state, record)) ::_exit(3);
  if (::write(ready, "r", 1) != 1) ::_exit(3);
  for (int op = 0;; ++op) {
    MeetingOp lines;
    lines.kind = MeetingOp::Kind::Lines;
    lines.meeting_id = kMeeting;
    for (int i = 0; i < kLinesPerOp; ++i) {
      const std::string id = line_id(run, op, i);
      lines.lines.push_back(LineIn{id, R"({"id":")" + id + R"(","seq":)" + std::to_string(op * kLinesPerOp + i) +
                                           R"(,"speaker":"Cy","text":"words","started_at":"2025-01-06T09:00:01.000Z",)"
                                           R"("ended_at":"2025-01-06T09:00:02.000Z"})"});
    }
    if (!meeting_queue(*uploader.state, lines)) ::_exit(3);
    const std::string noted = std::to_string(run) + " " + std::to_string(op) + "\n";
    if (::write(journal, noted.data(), noted.size()) != static_cast<ssize_t>(noted.size())) ::_exit(3);
    uploader.pass();
  }
}

TEST(MeetingUploadKill, KillingAnUploadingProcessLosesAndRepeatsNothing) {
  quv::testing::StandIn service;
  const auto session = service.sign_in();
  // The account signed in may hold meetings of its own already; the upload must add exactly one.
  const auto meeting_ids = [&] {
    std::set<std::string> ids;
    const json::Value report = service.control("GET", "/meetings").json();
    for (const auto& meeting : report["meetings"]) ids.insert(meeting["id"].get<std::string>());
    return ids;
  };
  const std::set<std::string> before = meeting_ids();
  const auto directory = fresh_directory();
  {
    auto store = open_meeting_store(directory);
    ASSERT_TRUE(store.has_value());
    auto db = (*store)->lock();
    ASSERT_TRUE(claim_meeting_ops(*db, session.user_id).has_value());
  }

  std::mt19937 random(20'250'106);
  int runs = 0;
  // For part of the time the service answers every line batch 413, then 503: nothing may be dropped for either.
  for (const auto& phase : failing_service_phases(kKills, R"({"method":"POST","path":"/v1/meetings/:id/lines"})")) {
    service.control("DELETE", "/scripts");
    if (phase.script) service.script(*phase.script);
    kill_at_random_points(phase.kills, random, std::chrono::microseconds(40'000), [&] {
      const int run = runs++;
      return fork_until_ready([&, run](int ready) { queue_and_upload(directory, service.base_url(), session, run, ready); });
    });
    if (HasFatalFailure()) return;
  }

  // What is left goes up once no one is killed any more.
  auto store = open_meeting_store(directory);
  ASSERT_TRUE(store.has_value());
  Uploader uploader(*store, service.base_url(), session.access_token, session.user_id);
  EXPECT_TRUE(uploader.pass());
  {
    auto db = (*store)->lock();
    EXPECT_EQ(meeting_ops_count(*db, session.user_id).value(), 0u);
  }

  // Every op the journal names was stored before it was noted, so its lines must all be there; an op stored but
  // not yet noted when its process died may be there too, and nothing else.
  std::set<std::string> noted, possible;
  std::ifstream journal(directory / "journal");
  std::vector<int> ops_of_run(kKills, 0);
  for (int run = 0, op = 0; journal >> run >> op;) {
    for (int i = 0; i < kLinesPerOp; ++i) noted.insert(line_id(run, op, i));
    ops_of_run[run] = std::max(ops_of_run[run], op + 1);
  }
  for (int run = 0; run < kKills; ++run) {
    for (int i = 0; i < kLinesPerOp; ++i) possible.insert(line_id(run, ops_of_run[run], i));
  }
  std::multiset<std::string> received;
  std::set<std::string> added = meeting_ids();
  std::erase_if(added, [&](const std::string& id) { return before.contains(id); });
  ASSERT_EQ(added, std::set<std::string>{kMeeting});
  const json::Value report = service.control("GET", "/meetings").json();
  for (const auto& meeting : report["meetings"]) {
    if (meeting["id"] != kMeeting) continue;
    for (const auto& line : meeting["transcript"]) received.insert(line["id"].get<std::string>());
  }
  for (const std::string& id : noted) EXPECT_EQ(received.count(id), 1u) << "lost or repeated: " << id;
  for (const std::string& id : received) {
    EXPECT_TRUE(noted.contains(id) || possible.contains(id)) << "never queued: " << id;
  }
  ASSERT_GT(noted.size(), 0u);
  size_t posted = 0;
  for (const auto& request : service.requests("?path_prefix=/v1/meetings/" + kMeeting + "/lines")) {
    posted += (*json::parse(request["body"].get<std::string>()))["lines"].size();
  }
  std::cout << "kills: " << kKills << ", lines stored: " << received.size() << ", lines posted: " << posted << "\n";
}

}  // namespace
}  // namespace quv::app::testing
