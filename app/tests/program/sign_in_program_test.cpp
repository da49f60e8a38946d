// Signing in with Google through the real program as a user does: the sign-in page's button opens the user's
// browser, the service's start page sends that browser to the program's sign-in link, and the system starts the
// program once more with the link, which hands it to the running program and ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "app/commands/sign_in.hpp"
#include "app/tests/program/program_fixture.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/url/url.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The user's browser, found by the program's opener as "xdg-open" on the PATH: it notes the page it was asked to
// open, follows it to the sign-in link and hands the link to the system, which starts the program with it.
class StandInBrowser {
 public:
  explicit StandInBrowser(const Home& home) : dir_(home.base() / "browser") {
    std::filesystem::create_directories(dir_);
    const std::filesystem::path opener = dir_ / "xdg-open";
    std::ofstream(opener) << "#!/usr/bin/env node\n"
                          << "const fs = require('fs');\n"
                          << "const { spawnSync } = require('child_process');\n"
                          << "const dir = " << json::Value(dir_.string()).dump() << ";\n"
                          << "const program = " << json::Value(std::string(QUV_DESKTOP_PROGRAM)).dump() << ";\n"
                          << "const page = process.argv[2];\n"
                          << "fs.appendFileSync(dir + '/opened', page + '\\n');\n"
                          << "fetch(page, { redirect: 'manual' }).then((answer) => {\n"
                          << "  const link = answer.headers.get('location') ?? '';\n"
                          << "  fs.appendFileSync(dir + '/links', link + '\\n');\n"
                          << "  const later = spawnSync(program, [link], { stdio: 'ignore' });\n"
                          << "  fs.appendFileSync(dir + '/exits', String(later.status) + '\\n');\n"
                          << "});\n";
    ::chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
  }
  ~StandInBrowser() { ::setenv("PATH", saved_path_.c_str(), 1); }

  std::vector<std::string> opened() const { return lines_of(dir_ / "opened"); }
  std::vector<std::string> links() const { return lines_of(dir_ / "links"); }
  // The exit codes of the program's starts with a link.
  std::vector<std::string> later_starts() const { return lines_of(dir_ / "exits"); }

 private:
  std::filesystem::path dir_;
  std::string saved_path_;
};

// The user's keyboard on the test's X display (the XTest extension), typing into the window of a given title.
class Keyboard {
 public:
  Keyboard() : x_(xcb_connect(nullptr, nullptr)) {}
  ~Keyboard() { xcb_disconnect(x_); }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Gives the input focus to the shown window of that title; false when there is none.
  bool focus(const std::string& title) {
    const std::optional<xcb_window_t> window = find(title);
    if (!window) return false;
    xcb_set_input_focus(x_, XCB_INPUT_FOCUS_POINTER_ROOT, *window, XCB_CURRENT_TIME);
    xcb_flush(x_);
    return true;
  }

  // Presses and releases the key of a keysym (Tab 0xff09, Return 0xff0d).
  void press(xcb_keysym_t keysym) {
    const std::optional<xcb_keycode_t> code = keycode(keysym);
    if (!code) return;
    xcb_test_fake_input(x_, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(x_);
  }

 private:
  std::optional<xcb_window_t> find(const std::string& title) {
    std::optional<xcb_window_t> found;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, screen->root), nullptr);
    if (tree == nullptr) return found;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      auto* attributes = xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, children[i]), nullptr);
      const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      if (!viewable) continue;
      auto* name = xcb_get_property_reply(
          x_, xcb_get_property(x_, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      if (name != nullptr &&
          std::string(static_cast<const char*>(xcb_get_property_value(name)),
                      static_cast<size_t>(xcb_get_property_value_length(name))) == title) {
        found = children[i];
      }
      free(name);
    }
    free(tree);
    return found;
  }

  std::optional<xcb_keycode_t> keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        x_, xcb_get_keyboard_mapping(x_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (mapping == nullptr) return std::nullopt;
    std::optional<xcb_keycode_t> found;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int code = 0; code < count && !found; ++code) {
      for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
        if (keysyms[code * mapping->keysyms_per_keycode + column] == keysym) {
          found = static_cast<xcb_keycode_t>(setup->min_keycode + code);
          break;
        }
      }
    }
    free(mapping);
    return found;
  }

  xcb_connection_t* x_;
};

constexpr xcb_keysym_t kTab = 0xff09;
constexpr xcb_keysym_t kReturn = 0xff0d;

bool carries_a_bearer_token(const json::Value& request) {
  for (const json::Value& pair : request["headers"]) {
    if (pair[0] == "authorization" && pair[1].get<std::string>().starts_with("Bearer ")) return true;
  }
  return false;
}

class ProgramSignInTest : public ::testing::Test {
 protected:
  quv::testing::StandIn service;
  Home home;
};

TEST_F(ProgramSignInTest, GoogleSignInFromThePageCompletesThroughTheLinkOfASecondStart) {
  StandInBrowser browser(home);
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.output() << program.errors();
  ASSERT_TRUE(eventually([] { return window_shown("QUV"); }));

  // A link while no Google sign-in waits is handed over and ignored.
  Program early(home, service.base_url(), {"quv://auth/verify?token=" + std::string(43, 'a')});
  EXPECT_EQ(early.wait_exit(), 0) << early.errors();
  EXPECT_TRUE(program.wait_for_output("a sign-in link came with no Google sign-in waiting; ignored", milliseconds(10'000)))
      << program.output();

  // The user tabs to "Continue with Google" on the sign-in page and presses it (the page may still be loading).
  Keyboard keyboard;
  const bool opened = eventually(
      [&] {
        if (!keyboard.focus("QUV")) return false;
        keyboard.press(kTab);
        keyboard.press(kReturn);
        return eventually([&] { return !browser.opened().empty(); }, milliseconds(2'000));
      },
      milliseconds(60'000));
  ASSERT_TRUE(opened) << program.output() << program.errors();
  ASSERT_EQ(browser.opened().size(), 1u);
  const auto start = url::parse(browser.opened()[0]);
  ASSERT_TRUE(start) << browser.opened()[0];
  EXPECT_EQ(start->origin(), url::parse(service.base_url())->origin());
  EXPECT_EQ(start->pathname(), "/v1/auth/google/start");
  const std::string challenge = url::search_params(*start).get("code_challenge").value_or("");

  // The later start handed its link over and ended; the running program verified it with the waiting verifier.
  ASSERT_TRUE(eventually([&] { return !browser.later_starts().empty(); })) << program.output();
  EXPECT_EQ(browser.later_starts(), std::vector<std::string>{"0"});
  ASSERT_EQ(browser.links().size(), 1u);
  const std::string link = browser.links()[0];
  EXPECT_TRUE(link.starts_with("quv://auth/verify?token=")) << link;
  json::Value verify;
  ASSERT_TRUE(eventually([&] {
    const json::Value verified = service.requests("?path=/v1/auth/verify");
    if (verified.empty() || verified.back()["status"] != 200) return false;
    verify = verified.back();
    return true;
  })) << program.output();
  const auto body = json::parse(verify["body"].get<std::string>());
  ASSERT_TRUE(body);
  EXPECT_EQ("quv://auth/verify?token=" + body->value("token", ""), link);
  EXPECT_EQ(pkce_challenge(body->value("code_verifier", "")), challenge);

  // From then on the program speaks to the service as the account.
  EXPECT_TRUE(eventually([&] {
    const json::Value later = service.requests("?since=" + std::to_string(verify["seq"].get<int64_t>()));
    for (const json::Value& request : later) {
      if (carries_a_bearer_token(request)) return true;
    }
    return false;
  })) << program.output();
  EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace quv::app::program
