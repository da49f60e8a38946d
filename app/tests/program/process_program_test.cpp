// The real program as one process among others: ended by the system or the user from outside (a logout, a shutdown,
// Ctrl+C, kill) it stores what it holds as "Quit QUV" does, and the processes it starts (the web engine's among
// them) never hold its connections to the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app/tests/program/program_fixture.hpp"
#include "quv-core/time/time.hpp"
#include "quv-core/url/url.hpp"
#include "quv-host/session/stored_session.hpp"
#include "quv-host/session/vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

class ProcessProgramTest : public ::testing::Test {
 protected:
  // The user signed in on an earlier run: the display's keyring holds the session the program starts with.
  void signed_in_earlier(const std::string& email) {
    const quv::testing::StandInSession session = service.sign_in(email);
    auto vault = host::open_secret_service_vault(url::parse(service.base_url())->hostname());
    ASSERT_TRUE(vault) << "no keyring on the test's session bus";
    host::StoredSession stored;
    stored.refresh_token = session.refresh_token;
    stored.refresh_expires_at = session.answer["refresh_expires_at"].get<std::string>();
    stored.user_id = session.user_id;
    stored.device_id = session.device_id;
    ASSERT_TRUE(vault->write(host::write_stored_session(stored)));
  }

  // The ids of the live connections open now.
  std::set<std::string> live_connections() {
    std::set<std::string> ids;
    const json::Value open = service.control("GET", "/live/connections").json();
    for (const auto& connection : open["connections"]) {
      ids.insert(connection["id"].dump());
    }
    return ids;
  }

  // Signed in on the desktop side once a live connection opened that was not open `before`.
  bool new_live_connection(const std::set<std::string>& before) {
    return eventually(
        [&] {
          for (const std::string& id : live_connections()) {
            if (!before.contains(id)) return true;
          }
          return false;
        },
        milliseconds(60'000));
  }

  quv::testing::StandIn service;
};

// The outbox's spans of one kind ("desktop_window", "desktop_afk"): where each starts and ends.
struct Span {
  int64_t start_ms = 0;
  int64_t end_ms = 0;
};
std::vector<Span> stored_spans(const Home& home, const std::string& source) {
  std::vector<Span> out;
  auto db = sqlite::Database::open((home.data_dir() / "outbox.sqlite3").string(), sqlite::OpenMode::ReadOnly);
  if (!db) return out;
  auto statement = db->prepare("SELECT started_at_ms, duration_ms FROM outbox_events WHERE source = ?1 ORDER BY seq");
  if (!statement || !statement->bind(1, source)) return out;
  while (statement->step().value_or(false)) {
    const int64_t start = statement->column_int64(0).value_or(0);
    out.push_back(Span{start, start + statement->column_int64(1).value_or(0)});
  }
  return out;
}

// The tray icon's folders left in the user's runtime folder.
std::vector<std::string> tray_folders(const Home& home) {
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::directory_iterator(home.base() / "runtime")) {
    if (item.path().filename().string().starts_with("quv-tray-")) out.push_back(item.path().filename());
  }
  return out;
}

// Logout and shutdown end a program with SIGTERM (SIGHUP when its terminal goes), Ctrl+C with SIGINT: each ends it
// as "Quit QUV" does: the open window span and the presence span of a user at work until then are stored up to the
// moment it was asked to end, and its tray icon's file goes with it.
TEST_F(ProcessProgramTest, EndedFromOutsideItStoresTheOpenSpansAsQuitDoes) {
  ActiveWindows windows;
  ASSERT_TRUE(windows.ok());
  fw::testing::XKeyboard keyboard;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    Home user;
    signed_in_earlier("ada@example.com");
    if (HasFatalFailure()) return;
    const std::set<std::string> before = live_connections();
    Program program(user, service.base_url());
    ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
    ASSERT_TRUE(new_live_connection(before)) << program.output();
    EXPECT_EQ(tray_folders(user).size(), 1u) << "the tray icon's file, in the runtime folder";

    // The user switches between two programs (this test and the service's node) until a span is stored: the
    // tracker runs, and the window in front now has the open span.
    const pid_t apps[] = {::getpid(), service.pid()};
    bool tracked = false;
    for (size_t turn = 0; turn < 8 && !tracked; ++turn) {
      windows.activate("Draft", apps[turn % 2]);
      tracked = eventually([&] { return !stored_spans(user, "desktop_window").empty(); }, milliseconds(6'000));
    }
    ASSERT_TRUE(tracked) << program.output();
    const size_t windows_before = stored_spans(user, "desktop_window").size();
    const size_t presence_before = stored_spans(user, "desktop_afk").size();

    // At work until the end: a key pressed just before.
    ASSERT_TRUE(keyboard.chord({fw::testing::XKeyboard::kShift}));
    const int64_t asked_ms = now_ms();
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    EXPECT_EQ(program.wait_exit(milliseconds(5'000)), 0) << program.output() << program.errors();

    const std::vector<Span> window_spans = stored_spans(user, "desktop_window");
    const std::vector<Span> presence_spans = stored_spans(user, "desktop_afk");
    ASSERT_GT(window_spans.size(), windows_before) << "the open window span is stored";
    ASSERT_GT(presence_spans.size(), presence_before) << "the open presence span is stored";
    for (const Span& last : {window_spans.back(), presence_spans.back()}) {
      EXPECT_LE(std::abs(last.end_ms - asked_ms), 1'000) << "ends " << last.end_ms - asked_ms << " ms from the signal";
    }
    EXPECT_THAT(program.output(), ::testing::HasSubstr(std::string("asked to end (SIG") + ::sigabbrev_np(signal) + ")"));
    EXPECT_TRUE(tray_folders(user).empty()) << ::testing::PrintToString(tray_folders(user));
  }
}

}  // namespace
}  // namespace quv::app::program
