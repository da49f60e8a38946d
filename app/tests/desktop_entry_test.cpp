// The program's application entry and the user's default handler of its links.
#include "app/shell/desktop_entry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace quv::app {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kId = "com.tallowby.quv.desktop.desktop";
const std::vector<std::string> kSchemes = {"quv"};

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ApplicationEntry, StartsTheProgramWithTheLinkAndHandlesItsSchemes) {
  const std::string text = application_entry_text({"QUV", "/opt/QUV build/quv-desktop", {"quv", "quv-dev"}});
  EXPECT_THAT(text, ::testing::StartsWith("[Desktop Entry]\nType=Application\n"));
  EXPECT_THAT(text, HasSubstr("\nName=QUV\n"));
  // A path with a blank is quoted, and the link is the program's one argument.
  EXPECT_THAT(text, HasSubstr("\nExec=\"/opt/QUV build/quv-desktop\" %u\n"));
  EXPECT_THAT(text, HasSubstr("\nMimeType=x-scheme-handler/quv;x-scheme-handler/quv-dev;\n"));
  EXPECT_THAT(text, HasSubstr("\nNoDisplay=true\n"));
  // The desktop may reach it by its name on the session bus instead (a launcher, links, a notification's click).
  EXPECT_THAT(text, HasSubstr("\nDBusActivatable=true\n"));
}

TEST(DefaultHandlers, SetOurKeyAndKeepEverythingElse) {
  const std::string line = "x-scheme-handler/quv=com.tallowby.quv.desktop.desktop";
  const struct {
    std::string_view name;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file yet", "", "[Default Applications]\n" + line + "\n"},
      {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + line + "\n"},
      {"another default handler of ours is replaced in place",
       "[Default Applications]\nx-scheme-handler/http=browser.desktop\nx-scheme-handler/quv=old.desktop\n"
       "text/html=browser.desktop\n",
       "[Default Applications]\nx-scheme-handler/http=browser.desktop\n" + line + "\ntext/html=browser.desktop\n"},
      {"a missing key joins the group after its last entry, before the next group",
       "# mine\n[Default Applications]\nx-scheme-handler/http=browser.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n",
       "# mine\n[Default Applications]\nx-scheme-handler/http=browser.desktop\n" + line +
           "\n\n[Added Associations]\nimage/png=eog.desktop;\n"},
      {"a repeated key is dropped",
       "[Default Applications]\nx-scheme-handler/quv = a.desktop\nx-scheme-handler/quv=b.desktop\n",
       "[Default Applications]\n" + line + "\n"},
      {"the same key in another group is not ours",
       "[Added Associations]\nx-scheme-handler/quv=a.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/quv=a.desktop;\n[Default Applications]\n" + line + "\n"},
      {"comments and a last line without its end", "[Default Applications]\n# x-scheme-handler/quv=no\nfoo=bar",
       "[Default Applications]\n# x-scheme-handler/quv=no\nfoo=bar\n" + line + "\n"},
      {"already so", "[Default Applications]\n" + line + "\n", "[Default Applications]\n" + line + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_default_handlers(c.before, kSchemes, kId), c.after) << c.name;
}

class LinkHandler : public ::testing::Test {
 protected:
  LinkHandler()
      : base_(std::filesystem::path(::testing::TempDir()) / ("quv-links-" + std::to_string(::getpid()) + "-" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(config_home());
  }
  ~LinkHandler() override { std::filesystem::remove_all(base_); }

  std::filesystem::path data_home() const { return base_ / "data"; }
  std::filesystem::path config_home() const { return base_ / "config"; }
  std::filesystem::path entry_path() const { return data_home() / "applications" / std::string(kId); }

  fw::Result<bool> install(const std::string& program) {
    return install_link_handler({"QUV", program, kSchemes}, "com.tallowby.quv.desktop", data_home(), config_home());
  }

  // Whether it wrote anything; none when it failed.
  std::optional<bool> wrote(const std::string& program) {
    auto installed = install(program);
    return installed ? std::optional<bool>(*installed) : std::nullopt;
  }

  // What the desktop's own tool answers as the handler of quv: links, reading the same directories.
  std::string desktop_handler() const {
    const std::string command = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME='" +
                                data_home().string() + "' XDG_CONFIG_HOME='" + config_home().string() +
                                "' xdg-mime query default x-scheme-handler/quv 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return {};
    std::string answer;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) answer += buffer;
    ::pclose(out);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  std::filesystem::path base_;
};

TEST_F(LinkHandler, WritesTheEntryAndTheDefaultOnceAndFollowsTheProgramWhenItMoves) {
  std::ofstream(config_home() / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=browser.desktop\n";
  ASSERT_EQ(wrote("/usr/bin/quv-desktop"), true);
  EXPECT_THAT(read(entry_path()), HasSubstr("\nExec=/usr/bin/quv-desktop %u\n"));
  EXPECT_EQ(read(config_home() / "mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/http=browser.desktop\n"
            "x-scheme-handler/quv=com.tallowby.quv.desktop.desktop\n");
  struct stat entry {};
  ASSERT_EQ(::stat(entry_path().c_str(), &entry), 0);
  EXPECT_EQ(entry.st_mode & 0777, 0600u);
  EXPECT_EQ(desktop_handler(), kId);

  // Unchanged: nothing is written again.
  const auto written = std::filesystem::last_write_time(entry_path());
  const ino_t inode = entry.st_ino;
  EXPECT_EQ(wrote("/usr/bin/quv-desktop"), false);
  ASSERT_EQ(::stat(entry_path().c_str(), &entry), 0);
  EXPECT_EQ(entry.st_ino, inode);
  EXPECT_EQ(std::filesystem::last_write_time(entry_path()), written);

  // The program at another path: the entry follows it.
  EXPECT_EQ(wrote("/home/me/quv/build/quv-desktop"), true);
  EXPECT_THAT(read(entry_path()), HasSubstr("\nExec=/home/me/quv/build/quv-desktop %u\n"));
}

TEST_F(LinkHandler, AUserWithoutAListOrApplicationsFolderGetsBoth) {
  std::filesystem::remove_all(base_);
  ASSERT_EQ(wrote("/usr/bin/quv-desktop"), true);
  EXPECT_EQ(read(config_home() / "mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/quv=com.tallowby.quv.desktop.desktop\n");
  EXPECT_THAT(read(entry_path()), HasSubstr("\nMimeType=x-scheme-handler/quv;\n"));
  EXPECT_EQ(desktop_handler(), kId);
}

TEST_F(LinkHandler, AListLinkedFromElsewhereKeepsItsLink) {
  const auto kept = base_ / "dotfiles" / "mimeapps.list";
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << "[Default Applications]\ntext/html=browser.desktop\n";
  std::filesystem::create_symlink(kept, config_home() / "mimeapps.list");
  ASSERT_EQ(wrote("/usr/bin/quv-desktop"), true);
  EXPECT_TRUE(std::filesystem::is_symlink(config_home() / "mimeapps.list"));
  EXPECT_THAT(read(kept), HasSubstr("text/html=browser.desktop\nx-scheme-handler/quv="));
}

TEST_F(LinkHandler, AListThatIsNoFileIsAnErrorThatNamesIt) {
  std::filesystem::create_directories(config_home() / "mimeapps.list");  // a folder where the file should be
  auto installed = install("/usr/bin/quv-desktop");
  ASSERT_FALSE(installed);
  EXPECT_THAT(installed.error().message, HasSubstr("mimeapps.list"));
  EXPECT_TRUE(std::filesystem::is_directory(config_home() / "mimeapps.list"));
}

}  // namespace
}  // namespace quv::app
