// The store claim following the session: which stores are claimed for whom, who is told, and what is logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/tests/recording_tracker.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "app/upload/store_claim.hpp"
#include "quv-core/log/log.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"

namespace quv::app::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

const std::string kAnn = "01890a5d-ac96-774b-bcce-000000000a11";
const std::string kBob = "01890a5d-ac96-774b-bcce-000000000b0b";

// A meeting side over a meeting store of its own (the two tables the claim touches), recording what it was told.
class FakeMeetingSide final : public MeetingClaimSide {
 public:
  FakeMeetingSide() {
    auto opened = sqlite::Database::open(":memory:", sqlite::OpenMode::ReadWriteCreate);
    EXPECT_TRUE(opened.has_value());
    db_ = std::move(*opened);
    EXPECT_TRUE(db_.execute_batch(
        "CREATE TABLE ops (seq INTEGER PRIMARY KEY, owner TEXT NOT NULL, meeting_id TEXT NOT NULL) STRICT;"
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT;"));
  }

  std::optional<Expected<int64_t, std::string>> claim_store(const std::string& user) override {
    std::lock_guard lock(mutex_);
    ++claims;
    if (poisoned) return std::nullopt;
    auto claimed = claim_meeting_ops(db_, user);
    if (!claimed) return unexpected("meeting outbox: " + claimed.error().text());
    return Expected<int64_t, std::string>(*claimed);
  }
  void set_signed_in_user(std::optional<std::string> user) override {
    std::lock_guard lock(mutex_);
    told.push_back(user ? "user " + *user : "user none");
  }
  void tell_captions_signed_in(bool signed_in) override {
    std::lock_guard lock(mutex_);
    told.push_back(signed_in ? "captions signed in" : "captions signed out");
  }
  void wake_meeting_upload() override {
    std::lock_guard lock(mutex_);
    told.push_back("upload woken");
  }

  void queue(const std::string& owner) {
    std::lock_guard lock(mutex_);
    ASSERT_TRUE(db_.execute("INSERT INTO ops (owner, meeting_id) VALUES (?1, 'm')", {owner}));
  }
  void run(const std::string& sql) {
    std::lock_guard lock(mutex_);
    ASSERT_TRUE(db_.execute_batch(sql));
  }
  std::vector<std::string> owners() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    auto statement = db_.prepare("SELECT owner FROM ops ORDER BY seq");
    while (statement && *statement->step()) out.push_back(*statement->column_text(0));
    return out;
  }
  std::optional<std::string> owner() {
    std::lock_guard lock(mutex_);
    auto statement = db_.prepare("SELECT value FROM meta WHERE key = 'owner'");
    if (!statement || !*statement->step()) return std::nullopt;
    return *statement->column_text(0);
  }
  std::vector<std::string> told_so_far() {
    std::lock_guard lock(mutex_);
    return told;
  }

  std::atomic<int> claims{0};
  std::atomic<bool> poisoned{false};

 private:
  std::mutex mutex_;
  sqlite::Database db_;
  std::vector<std::string> told;
};

class StoreClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>(T0, 0);
    outbox_.emplace(open_test_outbox(clock_));
  }

  void start() {
    start_owner_claim(runtime_, OwnerClaimInputs{client_->session().subscribe_status(), tracker_.sender(), *outbox_,
                                                 upload_wake_, meeting_, claim_wake_});
  }
  void sign_in(const std::string& user, const std::string& device = "d-1") {
    auto tokens = host::read_auth_tokens(R"({"access_token":"a","access_expires_at":"x","refresh_token":"r",)"
                                         R"("refresh_expires_at":"y","user":{"id":")" + user +
                                         R"("},"device_id":")" + device + R"("})");
    ASSERT_TRUE(tokens.has_value());
    quv::test::block_on(runtime_, client_->session().load_session());
    ASSERT_TRUE(quv::test::block_on(runtime_, client_->session().save_session(*tokens, T0, std::nullopt)));
  }
  void sign_out() {
    quv::test::block_on(runtime_, client_->session().sign_out_session(host::SignOutReason::SignedOut));
  }
  // Waits until the tracker has been told `count` times.
  std::vector<std::optional<std::string>> sessions(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (tracker_.sessions().size() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(20ms);  // whatever the same handling does after telling the tracker
    return tracker_.sessions();
  }

  void claim_outbox(const std::string& user) {
    auto db = outbox_->lock();
    ASSERT_TRUE(outbox_claim(*db, user));
  }
  std::vector<std::string> record(const std::string& user, size_t count) {
    std::vector<NewEvent> events(count, NewEvent{T0, 1'000, DesktopAfkData{AfkStatus::Afk}});
    auto db = outbox_->lock();
    auto ids = outbox_insert(*db, user, events);
    EXPECT_TRUE(ids.has_value());
    return *ids;
  }
  void mark_uploaded(const std::string& id) {
    auto db = outbox_->lock();
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET uploaded_at_ms = 1 WHERE id = ?1", {id}));
  }
  int64_t row_count() {
    auto db = outbox_->lock();
    auto statement = db->connection.prepare("SELECT count(*) FROM outbox_events");
    return statement && *statement->step() ? *statement->column_int64(0) : -1;
  }
  std::optional<std::string> outbox_owner_now() {
    auto db = outbox_->lock();
    auto owner = outbox_owner(db->connection);
    return owner ? *owner : std::nullopt;
  }

  sync::Runtime runtime_;
  std::shared_ptr<quv::test::FakeVault> vault_ = std::make_shared<quv::test::FakeVault>();
  std::shared_ptr<host::ServiceClient> client_ =
      *host::ServiceClient::create("1.1.1", "http://127.0.0.1:9", vault_, runtime_);
  std::shared_ptr<ManualClock> clock_;
  std::optional<Outbox> outbox_;
  RecordingTracker tracker_;
  std::shared_ptr<UploadWake> upload_wake_ = std::make_shared<UploadWake>();
  std::shared_ptr<FakeMeetingSide> meeting_ = std::make_shared<FakeMeetingSide>();
  std::shared_ptr<sync::Notify> claim_wake_ = std::make_shared<sync::Notify>();
};

TEST_F(StoreClaimTest, AFirstSignedOutStatusTellsEveryoneAndTouchesNoStore) {
  meeting_->queue(kAnn);
  start();
  EXPECT_THAT(sessions(1), ElementsAre(std::nullopt));
  EXPECT_THAT(meeting_->told_so_far(), ElementsAre("user none", "captions signed out", "upload woken"));
  EXPECT_EQ(meeting_->claims, 0);
  EXPECT_FALSE(upload_wake_->try_take());
  EXPECT_THAT(meeting_->owners(), ElementsAre(kAnn));

  // The stored session loaded later arrives as a change and is claimed.
  sign_in(kAnn);
  EXPECT_THAT(sessions(2), ElementsAre(std::nullopt, kAnn));
  EXPECT_EQ(outbox_owner_now(), kAnn);
  EXPECT_TRUE(upload_wake_->try_take());
}

TEST_F(StoreClaimTest, AnotherAccountSigningInTakesBothStoresWhole) {
  claim_outbox(kAnn);
  const auto ids = record(kAnn, 3);
  mark_uploaded(ids[0]);
  meeting_->queue(kAnn);
  meeting_->queue(kBob);
  meeting_->queue(kAnn);
  log::Capture logs;
  start();
  sign_in(kBob);
  EXPECT_THAT(sessions(2), ElementsAre(std::nullopt, kBob));
  EXPECT_EQ(row_count(), 0);
  EXPECT_EQ(outbox_owner_now(), kBob);
  EXPECT_TRUE(logs.contains(log::Level::Warn, kClaimLogTarget,
                            "another account's events deleted at sign-in: 2 not uploaded, 1 uploaded"));
  EXPECT_THAT(meeting_->owners(), ElementsAre(kBob));
  EXPECT_EQ(meeting_->owner(), kBob);
  EXPECT_TRUE(logs.contains(log::Level::Warn, kMeetingLogTarget, "another account's meeting writes deleted at sign-in: 2"));
  EXPECT_THAT(meeting_->told_so_far(), ElementsAre("user none", "captions signed out", "upload woken", "user " + kBob,
                                                   "captions signed in", "upload woken"));
  EXPECT_TRUE(upload_wake_->try_take());
}

TEST_F(StoreClaimTest, TheOwnerSigningInAgainKeepsItsRowsAndStillWakesTheUpload) {
  claim_outbox(kAnn);
  record(kAnn, 2);
  meeting_->queue(kBob);
  meeting_->queue(kAnn);
  sign_in(kAnn);
  log::Capture logs;
  start();
  EXPECT_THAT(sessions(1), ElementsAre(kAnn));
  EXPECT_EQ(row_count(), 2);
  EXPECT_TRUE(upload_wake_->try_take());
  EXPECT_FALSE(logs.contains(log::Level::Warn, kClaimLogTarget,
                             "another account's events deleted at sign-in: 0 not uploaded, 0 uploaded"));
  // The meeting store still loses other owners' rows.
  EXPECT_THAT(meeting_->owners(), ElementsAre(kAnn));

  // Signing out touches nothing; the same account again finds everything where it was.
  sign_out();
  sign_in(kAnn);
  EXPECT_THAT(sessions(3), ElementsAre(kAnn, std::nullopt, kAnn));
  EXPECT_EQ(row_count(), 2);
}

TEST_F(StoreClaimTest, AChangeOfDeviceAloneIsNoChange) {
  sign_in(kAnn, "d-1");
  start();
  EXPECT_THAT(sessions(1), ElementsAre(kAnn));
  sign_in(kAnn, "d-2");
  std::this_thread::sleep_for(200ms);
  EXPECT_THAT(tracker_.sessions(), ElementsAre(kAnn));
  EXPECT_EQ(meeting_->claims, 1);
}

TEST_F(StoreClaimTest, AFailedClaimIsTriedAgainAtTheNextWakeUpWhileTheSameAccountStaysSignedIn) {
  claim_outbox(kAnn);
  record(kAnn, 2);
  meeting_->queue(kAnn);
  {
    auto db = outbox_->lock();
    ASSERT_TRUE(db->connection.execute_batch("ALTER TABLE outbox_meta RENAME TO outbox_meta_away"));
  }
  meeting_->run("ALTER TABLE meta RENAME TO meta_away");
  log::Capture logs;
  start();
  sign_in(kBob);
  // The claims fail and are logged; the tracker and the meeting side still learn who signed in.
  EXPECT_THAT(sessions(2), ElementsAre(std::nullopt, kBob));
  EXPECT_EQ(row_count(), 2);
  EXPECT_FALSE(upload_wake_->try_take());
  EXPECT_TRUE(logs.contains(log::Level::Error, kClaimLogTarget, "outbox database: no such table: outbox_meta"));
  EXPECT_TRUE(logs.contains(log::Level::Error, kMeetingLogTarget, "meeting outbox: no such table: meta"));
  EXPECT_THAT(meeting_->owners(), ElementsAre(kAnn));

  {
    auto db = outbox_->lock();
    ASSERT_TRUE(db->connection.execute_batch("ALTER TABLE outbox_meta_away RENAME TO outbox_meta"));
  }
  meeting_->run("ALTER TABLE meta_away RENAME TO meta");
  claim_wake_->notify_one();  // as the upload round does when it finds the outbox is not the account's
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (outbox_owner_now() != kBob && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(outbox_owner_now(), kBob);
  EXPECT_EQ(row_count(), 0);
  // The claim wakes the upload just after it has written the new owner.
  EXPECT_TRUE(upload_wake_->wait_for(10s));
  std::this_thread::sleep_for(50ms);
  EXPECT_THAT(meeting_->owners(), ::testing::IsEmpty());
  // Told once: a retry is no new sign-in.
  EXPECT_THAT(tracker_.sessions(), ElementsAre(std::nullopt, kBob));
}

TEST_F(StoreClaimTest, APoisonedOutboxLockSkipsTheOutboxAlone) {
  try {
    auto guard = outbox_->lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  log::Capture logs;
  meeting_->poisoned = true;
  start();
  sign_in(kAnn);
  EXPECT_THAT(sessions(2), ElementsAre(std::nullopt, kAnn));
  EXPECT_TRUE(logs.contains(log::Level::Error, kClaimLogTarget, "outbox lock poisoned: not claimed"));
  EXPECT_FALSE(upload_wake_->try_take());
  EXPECT_THAT(meeting_->told_so_far(), ElementsAre("user none", "captions signed out", "upload woken", "user " + kAnn,
                                                   "captions signed in", "upload woken"));
}

}  // namespace
}  // namespace quv::app::testing
