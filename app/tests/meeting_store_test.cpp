// The meeting store and meeting_queue: the file's schema and versions, the owner rule, and what each operation
// leaves in the queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "app/meetings/meeting_queue.hpp"
#include "app/tests/meeting_fixture.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/testing/at_once.hpp"

namespace quv::app::testing::meeting_store_test {
namespace {

using ::testing::ElementsAre;

constexpr const char* kMeetingA = "0190a5b0-0000-7000-8000-00000000000a";
constexpr const char* kMeetingB = "0190a5b0-0000-7000-8000-00000000000b";
constexpr const char* kMark = "0190a5b0-0000-7000-8000-0000000000c1";
constexpr const char* kLine1 = "0190A5B0-0000-7000-8000-0000000000D1";
constexpr const char* kLine2 = "0190a5b0-0000-7000-8000-0000000000d2";

MeetingOp meeting_op(MeetingOp::Kind kind, std::string meeting_id, std::optional<std::string> body) {
  MeetingOp op;
  op.kind = kind;
  op.meeting_id = std::move(meeting_id);
  op.body = std::move(body);
  return op;
}
MeetingOp mark_op(std::string mark_id, std::optional<std::string> body) {
  MeetingOp op = meeting_op(MeetingOp::Kind::Mark, kMeetingA, std::move(body));
  op.mark_id = std::move(mark_id);
  return op;
}
MeetingOp lines_op(std::vector<LineIn> lines, std::string meeting_id = kMeetingA) {
  MeetingOp op = meeting_op(MeetingOp::Kind::Lines, std::move(meeting_id), std::nullopt);
  op.lines = std::move(lines);
  return op;
}

// A meeting id of its own for each number.
std::string id_of(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "0190a5b0-0000-7000-8000-%012x", n);
  return text;
}

int64_t user_version(const std::filesystem::path& file) {
  auto db = sqlite::Database::open(file.string());
  return *db->user_version();
}

TEST(MeetingStoreFile, CreatedMigratedAndRefusedWhenNewer) {
  const auto directory = fresh_directory() / "nested";
  {
    auto store = open_meeting_store(directory);
    ASSERT_TRUE(store.has_value()) << store.error().text();
    auto db = (*store)->lock();
    EXPECT_EQ(meeting_store_owner(*db).value(), std::nullopt);
    EXPECT_EQ(*db->pragma("journal_mode"), "wal");
    EXPECT_EQ(*db->pragma("synchronous"), "1");  // NORMAL
    EXPECT_TRUE(db->prepare("SELECT key, value FROM meta").has_value());
    EXPECT_TRUE(db->prepare("SELECT seq, owner, meeting_id, kind, key, body FROM ops").has_value());
  }
  const auto file = directory / kMeetingStoreFileName;
  EXPECT_EQ(user_version(file), kMeetingStoreVersion);
  ASSERT_TRUE(open_meeting_store(directory).has_value());  // the current version opens unchanged
  EXPECT_EQ(user_version(file), kMeetingStoreVersion);

  {
    auto db = sqlite::Database::open(file.string());
    ASSERT_TRUE(db->set_journal_mode("DELETE").has_value());
    ASSERT_TRUE(db->set_user_version(kMeetingStoreVersion + 1).has_value());
  }
  auto newer = open_meeting_store(directory);
  ASSERT_FALSE(newer.has_value());
  EXPECT_EQ(newer.error().text(), "meeting outbox: made by a newer QUV");
  EXPECT_EQ(user_version(file), kMeetingStoreVersion + 1);
  auto db = sqlite::Database::open(file.string());
  EXPECT_EQ(*db->pragma("journal_mode"), "delete");  // a newer program's file is left exactly as it was
}

// A version below 0 is no program's of ours: like the event outbox, the store refuses it rather than opening without
// its tables, which failed every write the interface queued; the file is left as it was, as a newer one is.
TEST(MeetingStoreFile, AVersionBelowZeroIsRefusedAndTheFileLeftAsItWas) {
  const struct {
    int64_t version;
    const char* text;
  } cases[] = {
      {-1, "meeting outbox: unknown meeting outbox schema version -1"},
      // The header keeps a signed 32-bit number.
      {std::numeric_limits<int32_t>::min(), "meeting outbox: unknown meeting outbox schema version -2147483648"},
      {kMeetingStoreVersion + 1, "meeting outbox: made by a newer QUV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto directory = fresh_directory() / "odd";
    std::filesystem::create_directories(directory);
    const auto file = directory / kMeetingStoreFileName;
    {
      auto db = sqlite::Database::open(file.string());
      ASSERT_TRUE(db->execute_batch("CREATE TABLE other (x TEXT); INSERT INTO other VALUES ('kept');").has_value());
      ASSERT_TRUE(db->set_user_version(c.version).has_value());
    }
    const auto contents = [&] {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents();

    auto opened = open_meeting_store(directory);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().text(), c.text);
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(std::filesystem::exists(directory / "meetings.sqlite3-wal"));

    // The store's own opening, on a connection the set-up made, refuses it the same way.
    auto refused = meeting_store_open(*sqlite::Database::open(file.string()));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(user_version(file), c.version);
  }
}

// An earlier build's file of `version` (1 or later), in write-ahead logging as the set-up left it, with one
// waiting note of its owner.
void write_old_store(const std::filesystem::path& directory, int64_t version) {
  std::filesystem::create_directories(directory);
  auto db = sqlite::Database::open((directory / kMeetingStoreFileName).string());
  ASSERT_TRUE(db->set_journal_mode("WAL").has_value());
  for (int64_t i = 0; i < version; ++i) ASSERT_TRUE(db->execute_batch(std::string(kMeetingStoreMigrations[i])).has_value());
  ASSERT_TRUE(db->execute_batch("INSERT INTO meta VALUES ('owner', 'u1');"
                                "INSERT INTO ops (owner, meeting_id, kind, key, body) "
                                "VALUES ('u1', 'm1', 'note', 'm1', '{}');")
                  .has_value());
  ASSERT_TRUE(db->set_user_version(version).has_value());
}

// What an older file written by write_old_store has become once opened: the current version, its write waiting.
void expect_migrated(const MeetingStoreResult<MeetingStore>& store) {
  ASSERT_TRUE(store.has_value()) << store.error().text();
  auto db = (*store)->lock();
  EXPECT_EQ(*db->user_version(), kMeetingStoreVersion);
  EXPECT_EQ(meeting_ops_count(*db, "u1").value(), 1u);
  EXPECT_EQ(meeting_ops_pending(*db, "u1", 500).value().size(), 1u);
}

// An earlier build's file keeps its waiting writes: they are still counted and read for upload.
TEST(MeetingStoreFile, AnOlderFileKeepsItsWaitingWrites) {
  for (int64_t version = 1; version <= kMeetingStoreVersion; ++version) {
    SCOPED_TRACE(version);
    const auto directory = fresh_directory() / "earlier";
    write_old_store(directory, version);
    expect_migrated(open_meeting_store(directory));
  }
}

// Two programs open the same old file at the same moment; the one that migrates second finds the work done rather
// than adding the same column again. Version 0 is no file at all: both make it, and the one that switches it to
// write-ahead logging second waits for the first.
TEST(MeetingStoreFile, TwoOpenersOfAnOlderFileBothSucceed) {
  for (int64_t version = 0; version < kMeetingStoreVersion; ++version) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      SCOPED_TRACE(::testing::Message() << "version " << version << ", attempt " << attempt);
      const auto directory = fresh_directory() / "earlier";
      if (version > 0) write_old_store(directory, version);
      for (const auto& store : quv::testing::at_once(2, [&] { return open_meeting_store(directory); })) {
        if (version > 0) {
          expect_migrated(store);
          continue;
        }
        ASSERT_TRUE(store.has_value()) << store.error().text();
        EXPECT_EQ(*(*store)->lock()->user_version(), kMeetingStoreVersion);
      }
    }
  }
}

// A write's lone refusals are counted with it in the file, so a program started again goes on from them; counting
// needs the body that was sent, and a new body starts the count again.
TEST(MeetingStoreFile, LoneRefusalsAreKeptWithTheWriteAcrossReopening) {
  const auto directory = fresh_directory() / "refusals";
  const std::optional<std::string> sent = R"({"note":"long"})";
  int64_t seq = 0;
  {
    auto store = open_meeting_store(directory);
    ASSERT_TRUE(store.has_value()) << store.error().text();
    auto db = (*store)->lock();
    ASSERT_TRUE(claim_meeting_ops(*db, "u1").has_value());
    ASSERT_TRUE(meeting_ops_upsert(*db, "u1", kMeetingA, "note", kMeetingA, sent).has_value());
    seq = meeting_ops_pending(*db, "u1", 1).value().front().seq;
    EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u1", sent, 1'000).value(), (LoneRefusals{1, 1'000}));
    EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u1", sent, 2'000).value(), (LoneRefusals{2, 1'000}));
  }
  auto store = open_meeting_store(directory);
  ASSERT_TRUE(store.has_value()) << store.error().text();
  auto db = (*store)->lock();
  EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u1", sent, 500).value(), (LoneRefusals{3, 500}))
      << "a first refusal in the future (the clock was set back) starts the span again";
  EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u1", R"({"note":"other"})", 600).value(), std::nullopt);
  EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u2", sent, 600).value(), std::nullopt);
  ASSERT_TRUE(meeting_ops_upsert(*db, "u1", kMeetingA, "note", kMeetingA, R"({"note":"short"})").has_value());
  EXPECT_EQ(meeting_ops_count_lone_refusal(*db, seq, "u1", R"({"note":"short"})", 700).value(),
            (LoneRefusals{1, 700}));
}

// A count no program of ours writes is counted again from the refusal at hand, with one warning, where it made every
// later count fail (the write was never set aside and the meeting writes behind it waited for good) or needed that
// many more refusals. The table is not strict, so a count of another type is damaged too.
TEST(MeetingStoreFile, ADamagedLoneRefusalCountStartsAgain) {
  const auto directory = fresh_directory() / "damaged";
  auto store = open_meeting_store(directory);
  ASSERT_TRUE(store.has_value()) << store.error().text();
  auto db = (*store)->lock();
  ASSERT_TRUE(claim_meeting_ops(*db, "u1").has_value());
  const std::optional<std::string> sent = R"({"note":"long"})";
  const int64_t first = 1'000;
  const int64_t now = 5'000;
  const struct {
    const char* stored;  // SQL for the stored count
    LoneRefusals counted;
    bool warned;
  } cases[] = {
      {"9223372036854775807", {1, now}, true},
      {"-3", {1, now}, true},
      {"1000001", {1, now}, true},  // just over the bound
      {"2.5", {1, now}, true},
      {"'many'", {1, now}, true},
      {"1000000", {kMaxLoneRefusals, first}, false},
      {"4", {5, first}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string meeting = id_of(++n);
    ASSERT_TRUE(meeting_ops_upsert(*db, "u1", meeting, "note", meeting, sent).has_value());
    const int64_t seq = meeting_ops_pending(*db, "u1", 1).value().front().seq;
    ASSERT_TRUE(db->execute("UPDATE ops SET lone_refusals = " + std::string(c.stored) +
                                ", lone_refused_at_ms = ?2 WHERE seq = ?1",
                            {seq, first})
                    .has_value());
    log::Capture capture;
    auto counted = meeting_ops_count_lone_refusal(*db, seq, "u1", sent, now);
    ASSERT_TRUE(counted.has_value()) << counted.error().text();
    EXPECT_EQ(*counted, c.counted);
    const std::string message = "a queued meeting write (seq " + std::to_string(seq) +
                                ") had a damaged count of lone refusals; counted again from 1";
    const std::vector<log::Record> warning{{log::Level::Warn, "quv_desktop_lib::meeting", message}};
    EXPECT_EQ(capture.records(), c.warned ? warning : std::vector<log::Record>{});
    auto again = meeting_ops_count_lone_refusal(*db, seq, "u1", sent, now + 1);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    EXPECT_EQ(**again, (LoneRefusals{std::min(c.counted.rounds + 1, kMaxLoneRefusals), c.counted.first_at_ms}));
    ASSERT_EQ(meeting_ops_set_aside(*db, seq, "u1", sent, now).value(), 1);  // out of the next case's way
  }
}

// Captions are private: the file, its write-ahead log and its index are the owner's alone, and so is a folder made
// for them.
TEST(MeetingStoreFile, TheFileItsLogAndANewFolderAreOwnerOnly) {
  namespace fs = std::filesystem;
  const auto directory = fresh_directory() / "made";
  auto store = open_meeting_store(directory);
  ASSERT_TRUE(store.has_value()) << store.error().text();
  EXPECT_EQ(fs::status(directory).permissions(), fs::perms::owner_all);
  for (const std::string suffix : {"", "-wal", "-shm"}) {
    const auto file = directory / (std::string(kMeetingStoreFileName) + suffix);
    ASSERT_TRUE(fs::exists(file)) << suffix;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << suffix;
  }
}

TEST(MeetingStoreFile, AFileThatIsNoDatabaseIsAnSqlError) {
  const auto directory = fresh_directory();
  std::filesystem::create_directories(directory);
  std::ofstream(directory / kMeetingStoreFileName) << "not a database, not at all, just some text of some length";
  auto store = open_meeting_store(directory);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind, MeetingStoreError::Kind::Sql);
  EXPECT_THAT(store.error().text(), ::testing::StartsWith("meeting outbox: "));
}

TEST(MeetingQueue, RefusesWithoutTheStoresOwnerSignedIn) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  const MeetingOp op = meeting_op(MeetingOp::Kind::Meeting, kMeetingA, "{}");
  EXPECT_EQ(meeting_queue(state, op).error(), kSignedOut);  // nobody signed in
  *state.signed_in_user.lock() = "user-1";
  EXPECT_EQ(meeting_queue(state, op).error(), kSignedOut);  // the store has no owner yet
  sign_in_meetings(state, "user-2");
  *state.signed_in_user.lock() = "user-1";
  EXPECT_EQ(meeting_queue(state, op).error(), kSignedOut);  // another account's store
  *state.signed_in_user.lock() = "user-2";
  EXPECT_EQ(meeting_queue(state, op).value(), 1u);
  EXPECT_TRUE(state.upload_wake->try_take());
}

// {"note":"xx...x"} of exactly `bytes` bytes.
std::string note_of(size_t bytes) { return R"({"note":")" + std::string(bytes - 11, 'x') + R"("})"; }

TEST(MeetingQueue, ContentChecksRefuseTheWholeOperation) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  sign_in_meetings(state, "user-1");
  struct Case {
    std::string what;
    MeetingOp op;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"the empty object", meeting_op(MeetingOp::Kind::Meeting, kMeetingA, " {} "), true},
      {"an array body", meeting_op(MeetingOp::Kind::Note, kMeetingA, "[]"), false},
      {"a string body", meeting_op(MeetingOp::Kind::Note, kMeetingA, "\"note\""), false},
      {"an object and more text", meeting_op(MeetingOp::Kind::Meeting, kMeetingA, "{} {}"), false},
      {"an object 129 deep", meeting_op(MeetingOp::Kind::Meeting, kMeetingA, std::string(129, '[') + "]"), false},
      {"a hyphen out of place",
       meeting_op(MeetingOp::Kind::Meeting, "0190a5b00-000-7000-8000-00000000000a", "{}"), false},
      {"an id without hyphens", meeting_op(MeetingOp::Kind::Meeting, "0190a5b000007000800000000000000a", "{}"), false},
      {"a multibyte character", meeting_op(MeetingOp::Kind::Meeting, "0190a5b0-0000-7000-8000-0000000000\xc3\xa9", "{}"),
       false},
      {"a bad mark id", mark_op("mark-1", "{}"), false},
      {"one bad line among good ones",
       lines_op({{kLine2, "{\"n\":1}"}, {"0190a5b0-0000-7000-8000-0000000000d3", "[1]"}}), false},
      {"a line in a meeting with a bad id", lines_op({{kLine2, "{}"}}, "meeting"), false},
      // A page's write is bounded: up to 256 KiB a body.
      {"a note of the longest body", meeting_op(MeetingOp::Kind::Note, kMeetingA, note_of(kMaxMeetingBodyBytes)), true},
      {"a note a byte longer", meeting_op(MeetingOp::Kind::Note, kMeetingA, note_of(kMaxMeetingBodyBytes + 1)), false},
      {"a line a byte longer", lines_op({{kLine2, note_of(kMaxMeetingBodyBytes + 1)}}), false},
  };
  size_t stored = 0;
  for (const Case& c : cases) {
    auto answer = meeting_queue(state, c.op);
    if (c.stored) {
      ++stored;
      EXPECT_TRUE(answer.has_value()) << c.what;
    } else {
      EXPECT_EQ(answer.error(), kInvalid) << c.what;
    }
    EXPECT_EQ(all_rows(state).size(), stored) << c.what;
  }
}

// While the service takes nothing, the store grows only to its bound: beyond it a write is refused (and said once
// in the log), what is queued stays, and once deliveries have made room writes are taken again.
TEST(MeetingQueue, AFullStoreRefusesNewWritesAndKeepsWhatItHolds) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  state.store_limit_bytes = 1'048'576;
  sign_in_meetings(state, "user-1");
  log::Capture logs;
  size_t stored = 0;
  for (int i = 0; i < 100 && meeting_queue(state, meeting_op(MeetingOp::Kind::Note, id_of(i), note_of(60'000))); ++i) {
    ++stored;
  }
  EXPECT_GE(stored, 10u);
  EXPECT_LT(stored, 30u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(meeting_queue(state, lines_op({{kLine2, "{}"}})).error(), kOutboxUnavailable);
  }
  EXPECT_EQ(all_rows(state).size(), stored);
  size_t said = 0;
  for (const log::Record& record : logs.records()) said += record.message.starts_with("the meeting outbox is full");
  EXPECT_EQ(said, 1u);

  {
    auto db = state.store->lock();
    ASSERT_TRUE(db->execute("DELETE FROM ops"));
  }
  EXPECT_TRUE(meeting_queue(state, lines_op({{kLine2, "{}"}})).has_value());
}

TEST(MeetingQueue, EachKindKeepsOneRowPerIdentity) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  sign_in_meetings(state, "user-1");
  ASSERT_TRUE(meeting_queue(state, meeting_op(MeetingOp::Kind::Meeting, kMeetingA, R"({"v":1})")));
  ASSERT_TRUE(meeting_queue(state, lines_op({{kLine1, R"({"t":"first"})"}, {kLine2, R"({"t":"second"})"},
                                             {kLine2, R"({"t":"again"})"}})));
  ASSERT_TRUE(meeting_queue(state, mark_op(kMark, std::nullopt)));
  ASSERT_TRUE(meeting_queue(state, meeting_op(MeetingOp::Kind::Note, kMeetingA, R"({"note":"x"})")));
  // Later writes: the record's body is replaced in place, a line id already waiting changes nothing (also in
  // lower case), the mark gets a body and loses it again.
  ASSERT_TRUE(meeting_queue(state, meeting_op(MeetingOp::Kind::Meeting, kMeetingA, R"({"v":2})")));
  ASSERT_TRUE(meeting_queue(state, lines_op({{"0190a5b0-0000-7000-8000-0000000000d1", R"({"t":"late"})"}})));
  ASSERT_TRUE(meeting_queue(state, mark_op(kMark, R"({"kind":"task"})")));
  EXPECT_EQ(all_rows(state)[3].body, R"({"kind":"task"})");
  auto waiting = meeting_queue(state, mark_op(kMark, std::nullopt));
  // Another meeting's record, and the mark id in upper case, are rows of their own.
  ASSERT_TRUE(meeting_queue(state, meeting_op(MeetingOp::Kind::Meeting, kMeetingB, R"({"v":1})")));
  auto upper = mark_op("0190A5B0-0000-7000-8000-0000000000C1", R"({"kind":"highlight"})");
  ASSERT_TRUE(meeting_queue(state, upper));
  EXPECT_EQ(waiting.value(), 5u);

  // Rows in queue order, without their seq: a replaced body keeps the row's place.
  std::vector<MeetingOpRow> rows = all_rows(state);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].seq, rows[i].seq);
  for (MeetingOpRow& row : rows) row.seq = 0;
  EXPECT_THAT(rows,
              ElementsAre(MeetingOpRow{0, kMeetingA, "meeting", kMeetingA, R"({"v":2})"},
                          MeetingOpRow{0, kMeetingA, "line", "0190a5b0-0000-7000-8000-0000000000d1", R"({"t":"first"})"},
                          MeetingOpRow{0, kMeetingA, "line", kLine2, R"({"t":"second"})"},
                          MeetingOpRow{0, kMeetingA, "mark", kMark, std::nullopt},
                          MeetingOpRow{0, kMeetingA, "note", kMeetingA, R"({"note":"x"})"},
                          MeetingOpRow{0, kMeetingB, "meeting", kMeetingB, R"({"v":1})"},
                          MeetingOpRow{0, kMeetingA, "mark", "0190A5B0-0000-7000-8000-0000000000C1",
                                       R"({"kind":"highlight"})"}));
}

TEST(MeetingQueue, AnEmptyLineListStoresNothingButAnswersAndWakes) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  sign_in_meetings(state, "user-1");
  for (int i = 0; i < 10; ++i) {
    char id[37];
    std::snprintf(id, sizeof id, "0190a5b0-0000-7000-8000-%012d", i);
    ASSERT_TRUE(meeting_queue(state, lines_op({{id, "{}"}})));
  }
  (void)state.upload_wake->try_take();
  EXPECT_EQ(meeting_queue(state, lines_op({})).value(), 10u);
  EXPECT_TRUE(state.upload_wake->try_take());
  EXPECT_EQ(meeting_queue(state, lines_op({{kLine2, "{}"}})).value(), 11u);
}

TEST(MeetingQueue, APoisonedStoreIsUnavailableAndAClaimKeepsOnlyItsOwnersRows) {
  TestMeeting meeting = make_meeting_state();
  MeetingState& state = *meeting.state;
  sign_in_meetings(state, "user-1");
  ASSERT_TRUE(meeting_queue(state, lines_op({{kLine2, "{}"}})));
  {
    auto db = state.store->lock();
    ASSERT_TRUE(db->execute("INSERT INTO ops (owner, meeting_id, kind, key, body) VALUES ('user-0', ?1, 'note', ?1, '{}')",
                            {kMeetingB}).has_value());
    EXPECT_EQ(meeting_ops_count(*db, "user-1").value(), 1u);  // counts only the owner's rows
    EXPECT_EQ(claim_meeting_ops(*db, "user-1").value(), 1);   // the other owner's row goes
    EXPECT_EQ(claim_meeting_ops(*db, "user-1").value(), 0);
  }
  EXPECT_EQ(all_rows(state).size(), 1u);

  try {
    auto db = state.store->lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(meeting_queue(state, lines_op({{kLine1, "{}"}})).error(), kOutboxUnavailable);
}

TEST(MeetingOpReader, ReadsTheTaggedOperationAndNamesWhatIsWrong) {
  struct Case {
    std::string json;
    std::string error;  // empty: read
  };
  const std::vector<Case> cases = {
      {R"({"meeting_id":"m","body":"{}","kind":"note","extra":1})", ""},
      {R"({"kind":"mark","meeting_id":"m","mark_id":"k"})", ""},
      {R"({"kind":"mark","meeting_id":"m","mark_id":"k","body":null})", ""},
      {R"({"kind":"lines","meeting_id":"m","lines":[{"id":"a","body":"{}","x":2}]})", ""},
      {R"({"kind":"Meeting","meeting_id":"m","body":"{}"})",
       "unknown variant `Meeting`, expected one of `meeting`, `lines`, `mark`, `note`"},
      {R"({"kind":7})", "invalid type: number for `kind`, expected a variant name"},
      {R"({"meeting_id":"m"})", "missing field `kind`"},
      {R"({"kind":"meeting","meeting_id":"m"})", "missing field `body` of variant MeetingOp::Meeting"},
      {R"({"kind":"meeting","meeting_id":"m","body":{}})",
       "invalid type: map for `body` of variant MeetingOp::Meeting, expected a string"},
      {R"({"kind":"mark","meeting_id":"m","mark_id":"k","body":{}})",
       "invalid type: map for `body` of variant MeetingOp::Mark, expected a string or null"},
      {R"({"kind":"lines","meeting_id":"m","lines":{}})",
       "invalid type: map for `lines` of variant MeetingOp::Lines, expected a sequence"},
      {R"({"kind":"lines","meeting_id":"m","lines":["a"]})", "invalid type: string, expected struct LineIn"},
      {R"({"kind":"lines","meeting_id":"m","lines":[{"id":"a"}]})", "missing field `body` of struct LineIn"},
      {R"([])", "invalid type: sequence, expected internally tagged enum MeetingOp"},
  };
  for (const Case& c : cases) {
    auto read = read_meeting_op(*json::parse(c.json));
    if (c.error.empty()) {
      EXPECT_TRUE(read.has_value()) << c.json << ": " << (read ? "" : read.error());
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  const MeetingOp mark = *read_meeting_op(*json::parse(R"({"kind":"mark","meeting_id":"m","mark_id":"k","body":null})"));
  EXPECT_EQ(mark.body, std::nullopt);
}

}  // namespace
}  // namespace quv::app::testing::meeting_store_test
