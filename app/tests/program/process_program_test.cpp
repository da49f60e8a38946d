// The real program as one process among others: ended by the system or the user from outside (a logout, a shutdown,
// Ctrl+C, kill) it stores what it holds as "Quit QUV" does, and the processes it starts (the web engine's among
// them) never hold its connections to the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app/tests/program/program_fixture.hpp"
#include "framework/backend.hpp"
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

// Spans of both kinds the outbox held before the program's end.
struct SpansBefore {
  size_t windows = 0;
  size_t presence = 0;
};

// The user switches between two programs (this test and the service's node) until a span is stored, and presses a
// key: the tracker runs, the window in front has an open span, and so has the user at work. Answers what was
// stored before.
SpansBefore at_work_with_open_spans(const Home& user, Program& program, ActiveWindows& windows,
                                    fw::testing::XKeyboard& keyboard, pid_t service_pid) {
  const pid_t apps[] = {::getpid(), service_pid};
  bool tracked = false;
  for (size_t turn = 0; turn < 8 && !tracked; ++turn) {
    windows.activate("Draft", apps[turn % 2]);
    tracked = eventually([&] { return !stored_spans(user, "desktop_window").empty(); }, milliseconds(6'000));
  }
  EXPECT_TRUE(tracked) << program.output();
  const SpansBefore before{stored_spans(user, "desktop_window").size(), stored_spans(user, "desktop_afk").size()};
  EXPECT_TRUE(keyboard.chord({fw::testing::XKeyboard::kShift}));
  return before;
}

// The open window span and the presence span are stored, each ending when the program was made to end.
void expect_open_spans_stored(const Home& user, const SpansBefore& before, int64_t ended_ms) {
  const std::vector<Span> window_spans = stored_spans(user, "desktop_window");
  const std::vector<Span> presence_spans = stored_spans(user, "desktop_afk");
  ASSERT_GT(window_spans.size(), before.windows) << "the open window span is stored";
  ASSERT_GT(presence_spans.size(), before.presence) << "the open presence span is stored";
  for (const Span& last : {window_spans.back(), presence_spans.back()}) {
    EXPECT_LE(std::abs(last.end_ms - ended_ms), 1'000) << "ends " << last.end_ms - ended_ms << " ms from the end";
  }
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
    const SpansBefore stored = at_work_with_open_spans(user, program, windows, keyboard, service.pid());
    if (HasFatalFailure()) return;

    const int64_t asked_ms = now_ms();
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    EXPECT_EQ(program.wait_exit(milliseconds(5'000)), 0) << program.output() << program.errors();

    expect_open_spans_stored(user, stored, asked_ms);
    EXPECT_THAT(program.output(), ::testing::HasSubstr(std::string("asked to end (SIG") + ::sigabbrev_np(signal) + ")"));
    EXPECT_TRUE(tray_folders(user).empty()) << ::testing::PrintToString(tray_folders(user));
  }
}

// Kills the X connection of the shown window of this title, as xkill does: the display server closes the connection
// of the client that made the window. False when no such window is shown.
bool kill_connection_of_window(const std::string& title) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  std::optional<xcb_window_t> found;
  if (!xcb_connection_has_error(x)) {
    for_each_shown_window(x, [&](xcb_window_t id, const std::string& shown) {
      if (shown == title) found = id;
    });
    if (found) {
      xcb_kill_client(x, *found);
      free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }
  }
  xcb_disconnect(x);
  return found.has_value();
}

// The display's connection killed under it, the program can no longer show anything: it says why it ends, stores
// the open spans as on a signal, and ends with the status of a lost display. Its tray icon's folder, which only the
// display's loop would have removed, goes at the next start.
TEST_F(ProcessProgramTest, ALostDisplayEndsItWithAWordAndTheOpenSpansStored) {
  ActiveWindows windows;
  ASSERT_TRUE(windows.ok());
  fw::testing::XKeyboard keyboard;
  Home user;
  signed_in_earlier("ada@example.com");
  if (HasFatalFailure()) return;
  const std::set<std::string> before = live_connections();
  std::vector<std::string> left;
  {
    Program program(user, service.base_url());
    ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
    ASSERT_TRUE(new_live_connection(before)) << program.output();
    ASSERT_TRUE(eventually([] { return window_shown("QUV"); }));
    const SpansBefore stored = at_work_with_open_spans(user, program, windows, keyboard, service.pid());
    if (HasFatalFailure()) return;

    const int64_t killed_ms = now_ms();
    ASSERT_TRUE(kill_connection_of_window("QUV"));
    EXPECT_EQ(program.wait_exit(milliseconds(10'000)), fw::kDisplayLostExit) << program.output() << program.errors();

    EXPECT_THAT(program.output(), ::testing::HasSubstr("lost the connection to the display (the X server of "));
    expect_open_spans_stored(user, stored, killed_ms);
    left = tray_folders(user);
    ASSERT_EQ(left.size(), 1u) << "the folder of the lost run's tray icon";
  }

  Program again(user, service.base_url());
  ASSERT_TRUE(again.wait_for_output("QUV desktop started")) << again.errors();
  const std::vector<std::string> now = tray_folders(user);
  ASSERT_EQ(now.size(), 1u) << ::testing::PrintToString(now);
  EXPECT_NE(now.front(), left.front()) << "the lost run's folder is gone, the new run's is there";
  ASSERT_EQ(::kill(again.pid(), SIGTERM), 0);
  EXPECT_EQ(again.wait_exit(milliseconds(5'000)), 0) << again.output() << again.errors();
}

// A process of the machine as /proc shows it: its name and parent.
struct ProcessEntry {
  std::string name;
  pid_t parent = 0;
};

std::map<pid_t, ProcessEntry> machine_processes() {
  std::map<pid_t, ProcessEntry> all;
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(item.path().filename().c_str());
    if (pid <= 0) continue;
    const std::string line = read_file(item.path() / "stat");
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (state == "Z") continue;  // ended, holding nothing
    all[pid] = ProcessEntry{line.substr(open + 1, close - open - 1), parent};
  }
  return all;
}

// Every process below `root` (the web engine's, through its sandbox, among them), by id.
std::map<pid_t, std::string> descendants(pid_t root) {
  const std::map<pid_t, ProcessEntry> all = machine_processes();
  std::map<pid_t, std::string> out;
  for (const auto& [pid, entry] : all) {
    for (pid_t at = entry.parent; at > 1;) {
      if (at == root) {
        out.emplace(pid, entry.name);
        break;
      }
      const auto found = all.find(at);
      if (found == all.end()) break;
      at = found->second.parent;
    }
  }
  return out;
}

// The sockets a process holds, by inode.
std::set<std::string> sockets_of(pid_t pid) {
  std::set<std::string> out;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(fd.path(), unreadable).string();
    if (target.starts_with("socket:[")) out.insert(target.substr(8, target.size() - 9));
  }
  return out;
}

// The inodes of the TCP connections, seen from `pid`'s network, whose far end is `port` on this machine.
std::set<std::string> connections_to(pid_t pid, uint16_t port) {
  std::set<std::string> out;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"tcp", "tcp6"}) {
    std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/net/" + table));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (remote.ends_with(wanted)) out.insert(inode);
    }
  }
  return out;
}

// What a process of the program's holds that is the program's: its sockets, by the name of the process.
struct Leak {
  std::string process;
  std::string socket;
};
void PrintTo(const Leak& leak, std::ostream* out) { *out << leak.process << " holds socket " << leak.socket; }

// The processes the web engine starts for the program (its page, its network process, the bus proxy of its sandbox)
// hold none of the program's sockets: not the connections to the service, on which the session travels, nor any
// other, whenever they start, a service call being open or the live connection up.
TEST_F(ProcessProgramTest, TheProcessesItStartsHoldNoneOfItsSockets) {
  const uint16_t port = *url::parse(service.base_url())->effective_port();
  signed_in_earlier("ada@example.com");
  if (HasFatalFailure()) return;
  // The sign-in's refresh is held open by the service while the program starts its windows.
  service.script(R"({"match":{"method":"POST","path":"/v1/auth/refresh"},"delay_ms":30000,"times":1})");
  Home home;
  const std::set<std::string> before = live_connections();
  Program program(home, service.base_url());
  ASSERT_TRUE(program.started());
  const auto refresh_open = [&] {
    const json::Value open = service.requests("?path=/v1/auth/refresh");
    return !open.empty() && open.back()["status"].is_null();
  };

  // Once while the refresh is open, once with the live connection up: the page's process is ended, as a crash
  // ends it, and the web engine starts another one for the page, with the program's connections open.
  for (const char* moment : {"a service call open", "the live connection up"}) {
    SCOPED_TRACE(moment);
    if (std::string(moment) == "a service call open") {
      ASSERT_TRUE(eventually(refresh_open)) << program.output();
    } else {
      ASSERT_TRUE(new_live_connection(before)) << program.output();
    }
    const auto web_process = [&](std::optional<pid_t> other_than) -> std::optional<pid_t> {
      for (const auto& [pid, name] : descendants(program.pid())) {
        if (name.starts_with("WebKitWebProces") && pid != other_than) return pid;
      }
      return std::nullopt;
    };
    // Ended once it runs the page, which is then on screen: ended while it starts, the web engine ends the program.
    Keyboard screen;
    ASSERT_TRUE(eventually([] { return window_shown("QUV"); }));
    ASSERT_TRUE(screen.focus("QUV"));
    ASSERT_TRUE(screen.wait_until_still());
    ASSERT_TRUE(web_process(std::nullopt).has_value());
    const pid_t ended = *web_process(std::nullopt);
    ::kill(ended, SIGKILL);
    ASSERT_TRUE(eventually([&] { return web_process(ended).has_value(); })) << program.output() << program.errors();
    // The program's own sockets, and its connections to the service (a closed one included, which a process
    // that inherited it would still hold).
    const std::set<std::string> own = sockets_of(program.pid());
    const std::set<std::string> to_service = connections_to(program.pid(), port);
    EXPECT_TRUE(std::any_of(to_service.begin(), to_service.end(), [&](const auto& inode) { return own.contains(inode); }))
        << "the program holds a connection to the service";
    if (std::string(moment) == "a service call open") {
      EXPECT_TRUE(refresh_open()) << "the call ended too early";
    }

    // The web engine hands a new process the ends of its own connections to it, and keeps a copy of them until the
    // process has started: a socket held by both for that moment is given, not leaked. One still shared once the
    // engine has let go of what it handed over is.
    std::vector<Leak> leaks;
    std::set<std::string> names;
    const auto shared_now = [&] {
      const std::set<std::string> held = sockets_of(program.pid());
      const std::set<std::string> service_now = connections_to(program.pid(), port);
      leaks.clear();
      names.clear();
      for (const auto& [pid, name] : descendants(program.pid())) {
        names.insert(name);
        for (const std::string& inode : sockets_of(pid)) {
          if (held.contains(inode) || to_service.contains(inode) || service_now.contains(inode)) {
            leaks.push_back(Leak{name, inode});
          }
        }
      }
      return leaks.empty();
    };
    eventually(shared_now, milliseconds(5'000));
    EXPECT_THAT(names, ::testing::IsSupersetOf({"WebKitWebProces", "WebKitNetworkPr"}));
    EXPECT_THAT(leaks, ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace quv::app::program
