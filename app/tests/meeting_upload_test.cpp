// The meeting upload against the stand-in service: what goes out in which order, batching, the service's answers,
// a body replaced while it is on its way, the account changing under a request, and the loop's wake-ups and
// back-off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/meetings/meeting_queue.hpp"
#include "app/meetings/meeting_upload.hpp"
#include "app/tests/meeting_fixture.hpp"
#include "app/tracking/recording_emitter.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::testing {
namespace {

using ::testing::ElementsAre;

// Version-7 ids, as the service wants them.
std::string id7(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "0190a5b0-%04x-7000-8000-%012x", n / 65536, n % 65536);
  return text;
}

std::string meeting_body(const std::string& title = "Weekly sync") {
  return R"({"source":"desktop","platform":"teams","title":")" + title +
         R"(","language":"en","started_at":"2025-01-06T09:00:00.000Z","ended_at":null})";
}
std::string line_body(const std::string& id, int seq, const std::string& text) {
  return R"({"id":")" + id + R"(","seq":)" + std::to_string(seq) + R"(,"speaker":"Ana","text":")" + text +
         R"(","started_at":"2025-01-06T09:00:01.000Z","ended_at":"2025-01-06T09:00:02.000Z"})";
}
std::string mark_body() { return R"({"kind":"decision","line_id":null,"at":"2025-01-06T09:00:03.000Z"})"; }

class MeetingUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = service_.sign_in();
    auto tokens = host::read_auth_tokens(session.answer.dump());
    ASSERT_TRUE(tokens.has_value());
    quv::test::block_on(runtime_, client_->session().load_session());
    ASSERT_TRUE(quv::test::block_on(runtime_, client_->session().save_session(*tokens, client_->now_ms(), std::nullopt)));
    user_ = session.user_id;
    sign_in_meetings(*meeting_.state, user_);
  }

  void queue(MeetingOp op) { ASSERT_TRUE(meeting_queue(*meeting_.state, op).has_value()); }
  void queue_meeting(const std::string& id, const std::string& body) {
    MeetingOp op;
    op.kind = MeetingOp::Kind::Meeting;
    op.meeting_id = id;
    op.body = body;
    queue(op);
  }
  // Lines `from` to `from + count - 1`, each saying `text` (by default "line" and its number).
  void queue_lines(const std::string& id, int from, int count, const std::optional<std::string>& text = std::nullopt) {
    MeetingOp op;
    op.kind = MeetingOp::Kind::Lines;
    op.meeting_id = id;
    for (int i = from; i < from + count; ++i) {
      op.lines.push_back(LineIn{id7(1000 + i), line_body(id7(1000 + i), i, text.value_or("line " + std::to_string(i)))});
    }
    queue(op);
  }
  void queue_mark(const std::string& id, const std::string& mark, std::optional<std::string> body) {
    MeetingOp op;
    op.kind = MeetingOp::Kind::Mark;
    op.meeting_id = id;
    op.mark_id = mark;
    op.body = std::move(body);
    queue(op);
  }
  void queue_note(const std::string& id, const std::string& note) {
    MeetingOp op;
    op.kind = MeetingOp::Kind::Note;
    op.meeting_id = id;
    op.body = R"({"note":")" + note + R"("})";
    queue(op);
  }

  MeetingUploadContext context() {
    return MeetingUploadContext{api_, tokens_, meeting_.state, emitter_, clock_, [] { return 0.0; }};
  }
  bool pass() {
    auto ctx = context();
    return quv::test::block_on(runtime_, meeting_upload_pass(ctx, upload_));
  }

  // "METHOD path [lines]" of every meeting request the service received.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (const auto& request : service_.requests("?path_prefix=/v1/meetings")) {
      std::string line = request["method"].get<std::string>() + " " + request["path"].get<std::string>();
      if (line.ends_with("/lines")) {
        line += " " + std::to_string((*json::parse(request["body"].get<std::string>()))["lines"].size());
      }
      out.push_back(line);
    }
    return out;
  }
  json::Value service_meeting(const std::string& id) {
    // Kept whole: a range over a member of a temporary would outlive the temporary.
    const json::Value report = service_.control("GET", "/meetings").json();
    for (const auto& meeting : report["meetings"]) {
      if (meeting["id"] == id) return meeting;
    }
    return nullptr;
  }

  quv::testing::StandIn service_;
  sync::Runtime runtime_;
  std::shared_ptr<host::ServiceClient> client_ =
      *host::ServiceClient::create("1.1.1", service_.base_url(), std::make_shared<quv::test::FakeVault>(), runtime_);
  std::shared_ptr<host::HostTokenProvider> tokens_ = std::make_shared<host::HostTokenProvider>(client_);
  std::shared_ptr<host::ApiClient> api_ = host::ApiClient::create(tokens_, service_.base_url(), "1.1.1");
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(now_ms(), 0);
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  TestMeeting meeting_ = make_meeting_state();
  MeetingUploadState upload_;
  std::string user_;
};

TEST_F(MeetingUploadTest, OperationsReachTheServiceInQueueOrderWithLinesInBatches) {
  const std::string a = id7(1), b = id7(2), mark = id7(3);
  queue_meeting(a, meeting_body());
  queue_lines(a, 0, 3);
  queue_mark(a, mark, mark_body());
  queue_lines(a, 3, 2);
  queue_meeting(b, meeting_body("Planning"));
  queue_lines(b, 5, 1);
  queue_note(a, "follow up");
  queue_mark(a, mark, std::nullopt);  // withdrawn before it went out: the row now says DELETE
  EXPECT_TRUE(pass());

  const std::string base_a = "/v1/meetings/" + a, base_b = "/v1/meetings/" + b;
  EXPECT_THAT(requests(), ElementsAre("PUT " + base_a, "POST " + base_a + "/lines 3", "DELETE " + base_a + "/marks/" + mark,
                                      "POST " + base_a + "/lines 2", "PUT " + base_b, "POST " + base_b + "/lines 1",
                                      "PUT " + base_a + "/note"));
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  const json::Value stored = service_meeting(a);
  EXPECT_EQ(stored["transcript"].size(), 5u);
  EXPECT_EQ(stored["note"], "follow up");
  EXPECT_EQ(emitter_->events(), (std::vector<EmittedEvent>{{"meeting://upload", R"({"waiting":0,"offline":false,"gone":null,"set_aside":null})"}}));
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{0, false, std::nullopt}));
}

TEST(MeetingRequest, LineBatchesStopAtAnotherKindMeetingOrTheSizeLimit) {
  const std::string a = id7(1), b = id7(2);
  auto row = [](int64_t seq, std::string meeting, std::string kind, std::string key, std::optional<std::string> body) {
    return MeetingOpRow{seq, std::move(meeting), std::move(kind), std::move(key), std::move(body)};
  };
  auto refused = [](MeetingOpRow r, int64_t lone_refusals) {
    r.lone_refusals = lone_refusals;
    return r;
  };
  const std::string big(kMaxLineBatchBytes / 2, 'x');
  struct Case {
    std::string what;
    std::vector<MeetingOpRow> rows;
    std::vector<int64_t> seqs;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"three lines, then another meeting's",
       {row(1, a, "line", "l1", "{1}"), row(2, a, "line", "l2", "{2}"), row(3, a, "line", "l3", "{3}"),
        row(4, b, "line", "l4", "{4}")},
       {1, 2, 3}, R"({"lines":[{1},{2},{3}]})"},
      {"a mark between lines", {row(1, a, "line", "l1", "{1}"), row(2, a, "mark", id7(9), "{}"), row(3, a, "line", "l3", "{3}")},
       {1}, R"({"lines":[{1}]})"},
      {"two halves do not fit with the brackets", {row(1, a, "line", "l1", big), row(2, a, "line", "l2", big)}, {1},
       "{\"lines\":[" + big + "]}"},
      {"a single line over the limit goes alone", {row(1, a, "line", "l1", big + big), row(2, a, "line", "l2", "{}")},
       {1}, "{\"lines\":[" + big + big + "]}"},
      {"a line refused alone before goes alone",
       {refused(row(1, a, "line", "l1", "{1}"), 1), row(2, a, "line", "l2", "{2}")}, {1}, R"({"lines":[{1}]})"},
      {"the batch ends before a line refused alone",
       {row(1, a, "line", "l1", "{1}"), row(2, a, "line", "l2", "{2}"), refused(row(3, a, "line", "l3", "{3}"), 2)},
       {1, 2}, R"({"lines":[{1},{2}]})"},
  };
  for (const Case& c : cases) {
    auto request = build_meeting_request(c.rows);
    ASSERT_TRUE(request.has_value()) << c.what;
    std::vector<int64_t> seqs;
    for (const MeetingOpRow& carried : request->rows) seqs.push_back(carried.seq);
    EXPECT_EQ(seqs, c.seqs) << c.what;
    EXPECT_EQ(request->body, c.body) << c.what;
    EXPECT_EQ(request->method, host::HttpMethod::Post) << c.what;
    EXPECT_EQ(request->path, "/v1/meetings/" + a + "/lines") << c.what;
  }
  // Ids that are not ids never reach a path: such a head is dropped instead of sent.
  EXPECT_TRUE(build_meeting_request(std::vector{row(1, "../../v1/me", "note", "x", "{}")})->unusable);
  EXPECT_TRUE(build_meeting_request(std::vector{row(1, a, "mark", "a/../b", std::nullopt)})->unusable);
  EXPECT_FALSE(build_meeting_request(std::vector{row(1, a, "mark", id7(3), std::nullopt)})->unusable);
  EXPECT_FALSE(build_meeting_request(std::vector<MeetingOpRow>{}).has_value());
}

TEST(MeetingAnswers, ClassifiedByStatusAndErrorCode) {
  struct Case {
    uint16_t status;
    std::string body;
    ClassifiedAnswer answer;
  };
  const std::vector<Case> cases = {
      {200, "", {MeetingAnswer::Delivered, ""}},
      {204, "", {MeetingAnswer::Delivered, ""}},
      {401, "", {MeetingAnswer::Unauthorized, ""}},
      {403, R"({"error":"capture_off"})", {MeetingAnswer::Gone, "capture_off"}},
      {403, R"({"error":"forbidden"})", {MeetingAnswer::Rejected, ""}},
      {403, "not json", {MeetingAnswer::Rejected, ""}},
      {404, "", {MeetingAnswer::Gone, "deleted"}},
      {408, "", {MeetingAnswer::RetryLater, ""}},
      {429, "", {MeetingAnswer::RetryLater, ""}},
      {409, R"({"error":"meeting_deleted","message":"gone"})", {MeetingAnswer::Gone, "deleted"}},
      {409, R"({"error":7})", {MeetingAnswer::Rejected, ""}},
      {500, "", {MeetingAnswer::RetryLater, ""}},
      {599, "", {MeetingAnswer::RetryLater, ""}},
      {199, "", {MeetingAnswer::Rejected, ""}},
      {302, "", {MeetingAnswer::Rejected, ""}},
      {400, "", {MeetingAnswer::Rejected, ""}},
      {413, "", {MeetingAnswer::TooLarge, ""}},
      {600, "", {MeetingAnswer::Rejected, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_meeting_answer(c.status, c.body), c.answer) << c.status << c.body;
}

TEST_F(MeetingUploadTest, AGoneMeetingLosesAllItsRowsAndTheOthersGoOn) {
  const std::string unknown = id7(1), deleted = id7(2), live = id7(3);
  queue_lines(unknown, 0, 2);  // never recorded at the service: 404
  queue_note(unknown, "x");
  queue_meeting(deleted, meeting_body());
  queue_meeting(live, meeting_body());
  queue_lines(live, 2, 1);
  EXPECT_TRUE(pass());
  // The service has deleted the meeting meanwhile: its next write is answered 409 "meeting_deleted".
  service_.script(R"({"match":{"method":"PUT","path":"/v1/meetings/:id/note"},"status":409,"body":{"error":"meeting_deleted"}})");
  queue_note(deleted, "late");
  queue_note(live, "kept");
  EXPECT_TRUE(pass());

  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  const std::vector<std::string> payloads = emitter_->payloads("meeting://upload");
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], R"({"waiting":0,"offline":false,"gone":{"meeting_id":")" + unknown + R"(","why":"deleted"},"set_aside":null})");
  EXPECT_EQ(payloads[1], R"({"waiting":0,"offline":false,"gone":{"meeting_id":")" + deleted + R"(","why":"deleted"},"set_aside":null})");
  EXPECT_EQ(service_meeting(live)["note"], "kept");
  EXPECT_EQ(service_meeting(live)["transcript"].size(), 1u);
}

TEST_F(MeetingUploadTest, CaptureOffAtTheServiceReportsTheMeetingGone) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  EXPECT_TRUE(pass());
  service_.control("PATCH", "/meetings/settings", R"({"settings":{"on":false}})");
  queue_lines(a, 0, 1);
  queue_note(a, "n");
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_EQ(meeting_upload_now(*meeting_.state).gone, (MeetingGone{a, "capture_off"}));
  EXPECT_THAT(requests(), ElementsAre("PUT /v1/meetings/" + a, "POST /v1/meetings/" + a + "/lines 1"));
  // The next pass that meets no gone meeting clears it.
  EXPECT_TRUE(pass());
  EXPECT_EQ(meeting_upload_now(*meeting_.state).gone, std::nullopt);
}

TEST_F(MeetingUploadTest, RefusedRowsAreDeletedAndLoggedWithTheirIds) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  queue_lines(a, 0, 2);
  queue_note(a, "n");
  service_.script(R"({"match":{"method":"POST","path":"/v1/meetings/:id/lines"},"status":400,"body":{"error":"bad"}})");
  log::Capture logs;
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::meeting",
                            "the service refused meeting writes (400): line " + id7(1000) + ", " + id7(1001) +
                                " of meeting " + a));
  EXPECT_EQ(service_meeting(a)["note"], "n");
}

TEST_F(MeetingUploadTest, ServerTroubleKeepsTheRowsAndMarksTheUploadOffline) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  queue_lines(a, 0, 1);
  service_.script(R"({"match":{"method":"POST","path":"/v1/meetings/:id/lines"},"status":503,"times":1})");
  EXPECT_FALSE(pass());
  ASSERT_EQ(all_rows(*meeting_.state).size(), 1u);
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{1, true, std::nullopt}));
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{0, false, std::nullopt}));
}

TEST_F(MeetingUploadTest, OneRefreshPerPassAfterA401) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  service_.control("POST", "/expire", R"({"all":true})");
  EXPECT_TRUE(pass());  // refused, refreshed, sent again
  EXPECT_EQ(service_.requests("?path_prefix=/v1/auth/refresh").size(), 1u);
  EXPECT_TRUE(all_rows(*meeting_.state).empty());

  queue_note(a, "n");
  service_.script(R"({"match":{"method":"PUT","path":"/v1/meetings/:id/note"},"status":401,"times":2})");
  EXPECT_FALSE(pass());
  EXPECT_EQ(all_rows(*meeting_.state).size(), 1u);
  EXPECT_TRUE(meeting_upload_now(*meeting_.state).offline);
}

// A body replaced while the request with the older one was under way stays queued and goes out next, in the same
// pass.
TEST_F(MeetingUploadTest, ABodyReplacedWhileOnItsWayIsSentAgain) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  EXPECT_TRUE(pass());
  queue_note(a, "first");
  service_.script(R"({"match":{"method":"PUT","path":"/v1/meetings/:id/note"},"delay_ms":400,"times":1})");
  auto ctx = context();
  auto running = runtime_.spawn(meeting_upload_pass(ctx, upload_));
  // Wait until the note's request is at the service, then replace the body.
  for (int i = 0; i < 200 && service_.requests("?path_prefix=/v1/meetings/" + a + "/note").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  queue_note(a, "second");
  auto ended = running.recv_timeout(std::chrono::seconds(10));
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(*ended);
  std::vector<std::string> notes;
  for (const auto& request : service_.requests("?path_prefix=/v1/meetings/" + a + "/note")) {
    notes.push_back((*json::parse(request["body"].get<std::string>()))["note"].get<std::string>());
  }
  EXPECT_THAT(notes, ElementsAre("first", "second"));
  EXPECT_EQ(service_meeting(a)["note"], "second");
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
}

// The token a request went with belongs to another account than the pass's (the account changed meanwhile).
TEST_F(MeetingUploadTest, AnAnswerForAnotherAccountIsNotActedOn) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  *meeting_.state->signed_in_user.lock() = "someone-else";
  {
    auto db = meeting_.state->store->lock();
    ASSERT_TRUE(claim_meeting_ops(*db, "someone-else").has_value());  // deletes user_'s row: queue again for them
  }
  MeetingOp op;
  op.kind = MeetingOp::Kind::Meeting;
  op.meeting_id = a;
  op.body = meeting_body();
  ASSERT_TRUE(meeting_queue(*meeting_.state, op).has_value());
  EXPECT_FALSE(pass());
  EXPECT_EQ(all_rows(*meeting_.state).size(), 1u);
}

TEST_F(MeetingUploadTest, WithoutAUserNothingIsSentOrPublished) {
  queue_meeting(id7(1), meeting_body());
  *meeting_.state->signed_in_user.lock() = std::nullopt;
  EXPECT_TRUE(pass());
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(emitter_->events().empty());
}

// A service (or a proxy) that answers 413 to every line batch: a batch small enough for any service is not given
// up on; the pass fails and backs off, and the next one sends half as many lines, until the service takes them.
TEST_F(MeetingUploadTest, A413ToASmallLineBatchDropsNothingAndTheNextPassSendsHalf) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  queue_lines(a, 0, 300);
  service_.script(R"({"match":{"method":"POST","path":"/v1/meetings/:id/lines"},"status":413,"times":2})");
  EXPECT_FALSE(pass());
  EXPECT_EQ(all_rows(*meeting_.state).size(), 300u);
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{300, true, std::nullopt}));
  EXPECT_FALSE(pass());
  EXPECT_EQ(all_rows(*meeting_.state).size(), 300u);
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_THAT(requests(), ElementsAre("PUT /v1/meetings/" + a, "POST /v1/meetings/" + a + "/lines 300",
                                      "POST /v1/meetings/" + a + "/lines 150", "POST /v1/meetings/" + a + "/lines 75",
                                      "POST /v1/meetings/" + a + "/lines 150", "POST /v1/meetings/" + a + "/lines 75"));
  EXPECT_EQ(service_meeting(a)["transcript"].size(), 300u);
}

// A line batch over 1 MiB, which a service may refuse, is split within the pass; a single write that alone is
// larger is given up with a warning naming it, and everything else goes.
TEST_F(MeetingUploadTest, ALineBatchTooLargeForAnyServiceIsSplitAndOnlyAnOversizedLineDropped) {
  service_.configure(R"({"max_body_bytes":1048576})");
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  // 500 lines of the longest text the service takes make a body over 1 MiB.
  const std::string longest(2'000, 'w');
  queue_lines(a, 0, 500, longest);
  const std::string big = id7(5000);
  const std::string big_body = line_body(big, 600, std::string(1'100'000, 'w'));
  {
    // Longer than the queue takes today: an earlier build's row.
    auto db = meeting_.state->store->lock();
    ASSERT_TRUE(meeting_ops_insert_line(*db, user_, a, big, big_body));
  }
  queue_lines(a, 500, 2, longest);
  log::Capture logs;
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_EQ(service_meeting(a)["transcript"].size(), 502u);
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::meeting",
                            "a meeting write too large for the service was dropped (413, " +
                                std::to_string(big_body.size() + 12) + " bytes): line " + big + " of meeting " + a));
  EXPECT_EQ(upload_.backoff, Backoff{}) << "splitting is no failure";
}

// A service (or a proxy in front of it) whose limit lies under one small write's size refuses that write alone in
// every pass for ever. It is set aside after five such passes over ten minutes: kept in the store, no longer sent,
// logged once and counted in the status, and every write after it goes. A new body for it brings it back.
TEST_F(MeetingUploadTest, AWriteRefusedAloneForTenMinutesIsSetAsideAndTheRestGoes) {
  service_.configure(R"({"max_body_bytes":4096})");
  const std::string a = id7(1), b = id7(2);
  queue_meeting(a, meeting_body());
  queue_note(a, std::string(5'000, 'n'));
  queue_lines(a, 0, 10);
  queue_meeting(b, meeting_body("Retro"));
  log::Capture logs;
  for (int refused = 1; refused < static_cast<int>(kLoneRefusalsBeforeSetAside); ++refused) {
    EXPECT_FALSE(pass()) << refused;
    clock_->advance_ms(180'000);
  }
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{12, true, std::nullopt, 0}));
  EXPECT_TRUE(pass());
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{0, false, std::nullopt, 1}));
  EXPECT_EQ(emitter_->payloads("meeting://upload").back(),
            R"({"waiting":0,"offline":false,"gone":null,"set_aside":{"count":1,"why":")" + std::string(kSetAsideWhy) +
                R"("}})");
  const auto kept = all_rows(*meeting_.state);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].kind, "note");
  EXPECT_EQ(service_meeting(a)["transcript"].size(), 10u);
  EXPECT_FALSE(service_meeting(b).is_null());
  const auto note_requests = [&] {
    const auto sent = requests();
    return std::count(sent.begin(), sent.end(), "PUT /v1/meetings/" + a + "/note");
  };
  EXPECT_EQ(note_requests(), static_cast<long>(kLoneRefusalsBeforeSetAside));
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::meeting",
                            "a meeting write was set aside (" + std::string(kSetAsideWhy) + "): note " + a +
                                " of meeting " + a));

  // Not sent again by later passes; a shorter note of the user's replaces it and goes.
  queue_lines(a, 10, 1);
  EXPECT_TRUE(pass());
  EXPECT_EQ(note_requests(), static_cast<long>(kLoneRefusalsBeforeSetAside));
  queue_note(a, "short");
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_EQ(service_meeting(a)["note"], "short");
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{0, false, std::nullopt, 0}));
}

// The count of a write's lone refusals is the store's: a program started again in between (a new loop, its state
// new) still sets the write aside ten minutes after its first refusal, and not a pass earlier.
TEST_F(MeetingUploadTest, AWriteRefusedAloneIsSetAsideTenMinutesAfterItsFirstRefusalAcrossARestart) {
  service_.configure(R"({"max_body_bytes":4096})");
  const std::string a = id7(1);
  queue_note(a, std::string(5'000, 'n'));
  queue_meeting(a, meeting_body());
  const int64_t first = clock_->now_ms();
  const auto pass_at = [&](int64_t since_first_ms) {
    clock_->advance_ms(first + since_first_ms - clock_->now_ms());
    return pass();
  };
  EXPECT_FALSE(pass_at(0));
  EXPECT_FALSE(pass_at(180'000));
  upload_ = MeetingUploadState{};  // the program starts again
  for (int64_t since_first_ms : {int64_t{360'000}, int64_t{480'000}, kLoneRefusalSpanBeforeSetAsideMs - 1}) {
    EXPECT_FALSE(pass_at(since_first_ms)) << since_first_ms;
  }
  EXPECT_TRUE(service_meeting(a).is_null()) << "refused alone five times, but not yet for ten minutes";
  EXPECT_TRUE(pass_at(kLoneRefusalSpanBeforeSetAsideMs));
  EXPECT_FALSE(service_meeting(a).is_null());
  EXPECT_EQ(meeting_upload_now(*meeting_.state), (MeetingUploadStatus{0, false, std::nullopt, 1}));
}

// The batch size is not kept across a restart, the count of lone refusals is: a line the service refused alone
// goes alone in the first pass of a program started again, and is counted once more. Sent in a batch of 500
// instead, it took a pass and a back-off per halving to be refused alone again.
TEST_F(MeetingUploadTest, ALineRefusedAloneGoesAloneInTheFirstPassAfterARestart) {
  service_.configure(R"({"max_body_bytes":2048})");
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  queue_lines(a, 0, 1, std::string(2'000, 'w'));
  queue_lines(a, 1, 3);
  const auto lone_refusals = [&] {
    auto db = meeting_.state->store->lock();
    return meeting_ops_pending(*db, user_, 1).value().front().lone_refusals;
  };
  // The bytes of each line batch sent (a body over the service's limit is not kept, only its size).
  const auto line_batches = [&] {
    std::vector<int64_t> bytes;
    for (const auto& request : service_.requests("?path_prefix=/v1/meetings")) {
      if (request["path"].get<std::string>().ends_with("/lines")) bytes.push_back(request["body_bytes"].get<int64_t>());
    }
    return bytes;
  };
  // 4 lines, then 2, then the long one alone.
  for (int halving = 0; halving < 3; ++halving) EXPECT_FALSE(pass()) << halving;
  const auto before = line_batches();
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(lone_refusals(), 1);

  upload_ = MeetingUploadState{};  // the program starts again
  EXPECT_FALSE(pass());
  const auto after = line_batches();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after.back(), before.back()) << "sent alone at once";
  EXPECT_EQ(lone_refusals(), 2) << "and counted towards its setting aside";

  // Once the service takes it (alone again), the lines after it follow.
  service_.configure(R"({"max_body_bytes":1048576})");
  EXPECT_TRUE(pass());
  EXPECT_EQ(line_batches().size(), 6u);
  EXPECT_EQ(service_meeting(a)["transcript"].size(), 4u);
}

// One row whose text is not UTF-8 (a damaged file, another program's write) is set aside with a warning; the
// account's other writes still go.
TEST_F(MeetingUploadTest, ADamagedRowIsRemovedWithAWarningAndTheRestGoes) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  {
    auto db = meeting_.state->store->lock();
    ASSERT_TRUE(db->execute("INSERT INTO ops (owner, meeting_id, kind, key, body) VALUES (?1, ?2, 'note', ?2, ?3)",
                            {user_, a, std::string("{\"note\":\"\xC3(\"}")}));
  }
  queue_lines(a, 0, 2);
  log::Capture logs;
  EXPECT_TRUE(pass());
  EXPECT_TRUE(all_rows(*meeting_.state).empty());
  EXPECT_EQ(service_meeting(a)["transcript"].size(), 2u);
  bool warned = false;
  for (const log::Record& record : logs.records()) {
    warned |= record.level == log::Level::Warn &&
              record.message.starts_with("a queued meeting write no longer reads and was removed from the meeting outbox");
  }
  EXPECT_TRUE(warned);
}

// The loop: nothing before the first wake-up; after a failed pass no wake-up sends anything until the back-off
// (or the service's Retry-After, when longer) has passed on the steady clock, whatever the wall clock says, while
// the meeting window still learns how many writes wait. Lines queued every moment of a call cannot make a failing
// service hear from every client in it.
TEST_F(MeetingUploadTest, TheLoopHonoursItsBackOffAndRetryAfterWhateverWakesItOrTheClockSays) {
  const std::string a = id7(1);
  queue_meeting(a, meeting_body());
  (void)meeting_.state->upload_wake->try_take();
  service_.script(R"({"match":{"method":"PUT","path":"/v1/meetings/:id"},"status":503,"times":1,
                      "headers":{"retry-after":"30"}})");
  start_meeting_upload(runtime_, context());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(requests().empty());

  const auto wait_for = [&](auto condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
  };
  meeting_.state->upload_wake->notify_one();
  ASSERT_TRUE(wait_for([&] { return requests().size() == 1 && emitter_->payloads("meeting://upload").size() == 1; }));

  // A call goes on: lines are queued, each waking the loop; the wall clock is set back a day.
  clock_->set_now_ms(clock_->now_ms() - 86'400'000);
  for (int i = 0; i < 20; ++i) {
    queue_lines(a, i, 1);
    clock_->advance_ms(1'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(wait_for([&] {
    return emitter_->payloads("meeting://upload").back() == R"({"waiting":21,"offline":true,"gone":null,"set_aside":null})";
  }));
  EXPECT_EQ(requests().size(), 1u) << "no request during the 30 seconds the service asked for";

  clock_->advance_ms(10'000);
  meeting_.state->upload_wake->notify_one();
  ASSERT_TRUE(wait_for([&] { return all_rows(*meeting_.state).empty(); }));
  EXPECT_THAT(requests(), ElementsAre("PUT /v1/meetings/" + a, "PUT /v1/meetings/" + a, "POST /v1/meetings/" + a + "/lines 20"));
  runtime_.shutdown();
}

}  // namespace
}  // namespace quv::app::testing
